// Target Colorspace and Threshold/Combine: forms drawn with the graphics
// library on a saved screen area, run on the keyboard and the mouse by one
// form runner; each form is a table of its controls and labels.
#include "app/reduction_dialogs.h"

#include "app/lifecycle.h"
#include "app/messages.h"
#include "app/options.h"
#include "app/program_state.h"
#include "graphics/font.h"
#include "graphics/save_under.h"
#include "platform/devices/keyboard.h"
#include "ui/keys.h"
#include "ui/mouse_layer.h"
#include "ui/ui.h"
#include "ui/ui_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

namespace {

constexpr int backspace_character = 8;
constexpr int bullet = 7;
constexpr int full_block = 219;
constexpr int edit_cursor = 95;
// The storage codes go to on_storage_exhausted and tell it which dialog's save_under_open failed.
constexpr int storage_target_colorspace = 2;
constexpr int storage_threshold_combine = 4;

GfxCoord coord(int value) { return static_cast<GfxCoord>(value); }

struct Rect {
    int top = 0, left = 0, height = 0, width = 0;
    // The right and bottom edges lie outside: left 10 with width 4 covers x from 10 to 13.
    bool contains(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
};

enum class ControlKind { field, check, group, button };

// A number a control shows and edits, and the setting it is kept in.
struct NumberField {
    Rect rect;
    std::int16_t OptionSet::*value = nullptr;
    int digits = 0;
    // Stores an accepted number by the option rules; false when refused.
    bool (*store)(OptionSet& options, int value) = nullptr;
};

// One control of a form, in focus order.
struct Control {
    ControlKind kind;
    Rect rect;
    const char* letters;                          // hot letters, upper case; a radio group's, one for each row
    NumberField number{};                         // a field's; a radio group's, on its last row
    std::int16_t OptionSet::*setting = nullptr;   // a check box's switch, a radio group's marked row
    bool (*toggle)(OptionSet& options) = nullptr; // a check box's rule; false when refused
    const char* text = nullptr;                   // a button's label
    int outcome = 0;                              // a button's: 1 accepts, -1 cancels
};

Control field(const NumberField& number, const char* letter)
{
    return Control{.kind = ControlKind::field, .rect = number.rect, .letters = letter, .number = number};
}
Control check(const Rect& rect, const char* letter, std::int16_t OptionSet::*setting, bool (*toggle)(OptionSet&))
{
    return Control{.kind = ControlKind::check, .rect = rect, .letters = letter, .setting = setting, .toggle = toggle};
}
Control group(const Rect& rect, const char* letters, std::int16_t OptionSet::*marked, const NumberField& number)
{
    return Control{.kind = ControlKind::group, .rect = rect, .letters = letters, .number = number, .setting = marked};
}
Control button(const Rect& rect, const char* letter, const char* text, int outcome)
{
    return Control{.kind = ControlKind::button, .rect = rect, .letters = letter, .text = text, .outcome = outcome};
}

// A text drawn once when the form opens, its letter at hot_index in the hot colour.
struct Label {
    int row, column;
    const char* text;
    int hot_index;
};

// What the dialogs share: colours, the font's cell, drawing, keys, the
// number editor.
class Form {
public:
    // Colours and cell size are copied once, while the glyphs come from program.font at each draw,
    // so the font has to stay the same for as long as a form is open.
    Form()
        : text_(program.ui_colors[ui_color_text]), fill_(program.ui_colors[ui_color_fill]),
          hot_(program.ui_colors[ui_color_hot]), frame_(program.ui_colors[ui_color_frame]),
          select_text_(program.ui_colors[ui_color_select_text]),
          select_fill_(program.ui_colors[ui_color_select_fill]), w_(program.font.glyph_width),
          h_(program.font.glyph_height)
    {
    }

    int w() const { return w_; }
    int h() const { return h_; }
    int text() const { return text_; }
    int fill() const { return fill_; }
    int hot() const { return hot_; }
    int frame() const { return frame_; }

    // Saves, fills and frames the centred window and draws its title band.
    Rect open(int columns, int rows, int border, const char* title, int storage_code) const
    {
        const GfxDriver& d = gfx_driver();
        Rect window{(d.height - rows * h_) / 2, (d.width - columns * w_) / 2, rows * h_, columns * w_};
        ui_hide_cursor();
        if (save_under_open(window.top, window.left, window.height, window.width, border, fill_, 1) != 0) {
            ui_show_cursor();
            on_storage_exhausted(storage_code);
        }
        d.fill_rect(coord(window.top), coord(window.left), coord(h_ + 2), coord(window.width), coord(border));
        if (border == fill_)
            d.fill_span(coord(window.top + h_ + 2), coord(window.left), coord(window.width), coord(text_));
        const int length = static_cast<int>(std::char_traits<char>::length(title));
        draw_text(window.top + 1, window.left + (window.width - length * w_) / 2, text_, title);
        return window;
    }

    // Ends the save made in open, so nothing may be drawn in the window after it.
    void close() const
    {
        ui_hide_cursor();
        save_under_close();
        ui_show_cursor();
    }

    static void draw_text(int row, int column, int colour, const char* text)
    {
        gfx_draw_text(row, column, colour, program.font, text);
    }
    static void draw_char(int row, int column, int colour, int code)
    {
        gfx_draw_char(row, column, colour, program.font, code);
    }
    static void outline(const Rect& r, int colour)
    {
        gfx_driver().frame_rect(coord(r.top), coord(r.left), coord(r.height), coord(r.width), coord(colour));
    }
    static void paint(const Rect& r, int colour)
    {
        gfx_driver().fill_rect(coord(r.top), coord(r.left), coord(r.height), coord(r.width), coord(colour));
    }

    // A number field: outline in `border`, value right-aligned in `digits`.
    void draw_field(const Rect& r, int value, int digits, int border) const
    {
        ui_hide_cursor();
        // Old digits are wiped inside the outline only; the outline itself is then redrawn in the
        // wanted colour.
        paint(Rect{r.top + 1, r.left + 1, r.height - 2, r.width - 2}, fill_);
        outline(r, border);
        char number[8];
        // Padding keeps the last digit in a fixed column: 16 in three places becomes a blank, 1
        // and 6. The longest 16-bit value, -32768, takes seven bytes with its NUL and fits the
        // buffer.
        std::snprintf(number, sizeof number, "%*d", digits, value);
        draw_text(r.top + 2, r.left + 2, text_, number);
        ui_show_cursor();
    }

    // "( )" with the mark: the bullet when set, a block in the fill colour when clear.
    void draw_mark(int row, int column, bool set) const
    {
        ui_hide_cursor();
        // A clear mark must be drawn as well, because the block is what covers an earlier bullet.
        draw_char(row, column + w_, set ? text_ : fill_, set ? bullet : full_block);
        ui_show_cursor();
    }

    // A label whose letter at hot_index is drawn in the hot colour.
    void draw_label(int row, int column, const char* label, int hot_index) const
    {
        draw_text(row, column, text_, label);
        // The hot letter goes over the same glyph of the finished label. The cast keeps codes
        // above 127 from turning negative where char is signed.
        draw_char(row, column + hot_index * w_, hot_, static_cast<unsigned char>(label[hot_index]));
    }

    void draw_button(const Rect& r, const char* label) const
    {
        outline(r, text_);
        draw_label(r.top + 2, r.left + w_, label, 0);
    }

    void draw_pressed(const Rect& r, const char* label) const
    {
        ui_hide_cursor();
        // The button's colours are swapped inside its outline, and the label is drawn in one
        // colour without a hot letter.
        paint(Rect{r.top + 1, r.left + 1, r.height - 2, r.width - 2}, text_);
        draw_text(r.top + 2, r.left + w_, fill_, label);
        ui_show_cursor();
    }

    // The focus marker: an outline 2 pixels outside fields, groups and
    // buttons, the parentheses of a check box.
    void draw_focus(const Control& control, bool on) const
    {
        ui_hide_cursor();
        if (control.kind == ControlKind::check) {
            draw_char(control.rect.top, control.rect.left, on ? hot_ : text_, '(');
            draw_char(control.rect.top, control.rect.left + 2 * w_, on ? hot_ : text_, ')');
        } else {
            const Rect& r = control.rect;
            // Focus is removed by drawing the same ring in the fill colour, so the ring must cross
            // only plain window background. A field at top 100, left 50 is ringed from 98, 48,
            // hence the 4 added to height and width.
            outline(Rect{r.top - 2, r.left - 2, r.height + 4, r.width + 4}, on ? hot_ : fill_);
        }
        ui_show_cursor();
    }

    // Edits a number in the field, starting with the typed digit: the
    // number when accepted, -1 when cancelled (Esc, the right button or an
    // empty text). The field is drawn again as it was either way.
    int edit_number(const Rect& r, int first_digit, int digits) const
    {
        std::string typed(1, static_cast<char>(first_digit));
        const Rect inside{r.top + 1, r.left + 1, r.height - 2, r.width - 2};
        auto draw = [&] {
            ui_hide_cursor();
            paint(inside, select_fill_);
            draw_text(r.top + 2, r.left + 2, select_text_, typed.c_str());
            if (static_cast<int>(typed.size()) < digits)
                draw_char(r.top + 2, r.left + 2 + static_cast<int>(typed.size()) * w_, select_text_, edit_cursor);
            ui_show_cursor();
        };
        draw();
        int outcome = 0; // 1 accepted, -1 cancelled
        while (outcome == 0) {
            if (ui_key_ready()) {
                const KeyCode key = ui_read_modal_key();
                const int character = key & 0xFF;
                if (key == key_enter) {
                    outcome = 1;
                } else if (key == key_esc) {
                    outcome = -1;
                } else if (character == backspace_character) {
                    if (!typed.empty())
                        typed.pop_back();
                    draw();
                } else if (character >= '0' && character <= '9' && static_cast<int>(typed.size()) < digits) {
                    typed.push_back(static_cast<char>(character));
                    draw();
                }
            } else if (ui_has_mouse()) {
                if (left_button_down())
                    outcome = 1;
                else if (right_button_down())
                    outcome = -1;
                if (outcome != 0)
                    wait_buttons_released();
            }
        }
        if (outcome < 0 || typed.empty())
            return -1;
        return std::stoi(typed);
    }

    // With a mouse: the control under a left click (after the release),
    // the cancelling button for a right click, -1 for nothing. A press
    // made together with another button counts as neither. The click's
    // row comes back for the radio group.
    static int mouse_control(std::span<const Control> controls, int& y)
    {
        if (!ui_has_mouse())
            return -1;
        int buttons = 0, x = 0;
        if (left_button_down()) {
            ui_mouse_position(buttons, x, y);
            const bool alone = (buttons & ~mouse_left) == 0;
            wait_buttons_released();
            if (!alone)
                return -1;
            ui_mouse_position(buttons, x, y);
            for (std::size_t i = 0; i < controls.size(); ++i)
                if (controls[i].rect.contains(x, y))
                    return static_cast<int>(i);
            return -1;
        }
        if (right_button_down()) {
            ui_mouse_position(buttons, x, y);
            const bool alone = (buttons & ~mouse_right) == 0;
            wait_buttons_released();
            if (alone)
                for (std::size_t i = 0; i < controls.size(); ++i)
                    if (controls[i].outcome < 0)
                        return static_cast<int>(i);
        }
        return -1;
    }

private:
    int text_, fill_, hot_, frame_, select_text_, select_fill_;
    int w_, h_;
};

bool is_digit(KeyCode key) { return (key & 0xFF) >= '0' && (key & 0xFF) <= '9'; }

// How a form's keys and values behave beyond what every form shares.
struct FormBehaviour {
    bool arrows_move_focus = false; // Right and Down as Tab, Left and Up as Shift-Tab
    // The option rules tie the values together (a new size can move the
    // start and clear a switch), so a change draws them all again; else
    // only the changed one is drawn.
    bool values_linked = false;
};

// Runs a form on current_options until OK or Cancel: the focus moves with
// Tab and Shift-Tab, a hot letter acts like a click on its control, digits
// start the number editor, and each change is made at once; Cancel puts
// back every setting the form's controls hold. A form has at most one
// radio group.
class FormRunner {
public:
    FormRunner(const Form& form, std::span<const Control> controls, FormBehaviour behaviour)
        : form_(form), controls_(controls), behaviour_(behaviour), opened_(current_options)
    {
    }

    void run(std::span<const Label> labels)
    {
        for (const Label& label : labels)
            form_.draw_label(label.row, label.column, label.text, label.hot_index);
        for (const Control& control : controls_)
            if (control.kind == ControlKind::button)
                form_.draw_button(control.rect, control.text);
        for (const Control& control : controls_)
            if (control.kind == ControlKind::group)
                options_.*control.setting =
                    static_cast<std::int16_t>(std::clamp<int>(options_.*control.setting, 0, rows(control) - 1));
        draw_values();
        form_.draw_focus(controls_[0], true);
        ui_show_cursor();

        int outcome = 0;
        while (outcome == 0) {
            if (ui_key_ready()) {
                outcome = on_key(ui_read_modal_key());
            } else {
                int y = 0;
                if (const int index = Form::mouse_control(controls_, y); index >= 0)
                    outcome = controls_[static_cast<std::size_t>(index)].kind == ControlKind::group
                                  ? mark_row_at(y)
                                  : act(index, 0);
            }
        }
        if (outcome < 0)
            for (const Control& control : controls_) {
                if (control.setting != nullptr)
                    options_.*control.setting = opened_.*control.setting;
                if (control.number.value != nullptr)
                    options_.*control.number.value = opened_.*control.number.value;
            }
        const Control& chosen = controls_[static_cast<std::size_t>(button_with(outcome))];
        form_.draw_pressed(chosen.rect, chosen.text);
        form_.close();
    }

private:
    const Control& focused() const { return controls_[static_cast<std::size_t>(focus_)]; }
    int count() const { return static_cast<int>(controls_.size()); }
    static int rows(const Control& group) { return static_cast<int>(std::char_traits<char>::length(group.letters)); }
    int row_top(const Control& group, int row) const { return group.rect.top + row * (form_.h() + 3); }

    int button_with(int outcome) const
    {
        for (int i = 0; i < count(); ++i)
            if (controls_[static_cast<std::size_t>(i)].outcome == outcome)
                return i;
        return 0;
    }

    // 1 accepted, -1 cancelled, 0 going on.
    int on_key(KeyCode key)
    {
        const Control& control = focused();
        const bool press = key == key_enter || key == key_space;
        if (key == key_esc)
            return -1;
        const bool arrows = behaviour_.arrows_move_focus;
        if (key == key_tab || (arrows && (key == key_right || key == key_down)))
            move_focus(focus_ + 1);
        else if (key == key_shift_tab || (arrows && (key == key_up || key == key_left)))
            move_focus(focus_ - 1);
        else if (control.kind == ControlKind::group && (key == key_up || key == key_down))
            mark(marked(control) + (key == key_up ? -1 : 1));
        else if (control.number.value != nullptr && is_digit(key))
            edit(control, key);
        else if (press && control.kind == ControlKind::check)
            toggle(control);
        else if (press && control.kind == ControlKind::button)
            return control.outcome;
        else
            return on_letter(ui_key_letter(key));
        return 0;
    }

    int on_letter(int letter)
    {
        if (letter == 0)
            return 0;
        for (int i = 0; i < count(); ++i)
            if (const char* at = std::strchr(controls_[static_cast<std::size_t>(i)].letters, letter); at != nullptr)
                return act(i, static_cast<int>(at - controls_[static_cast<std::size_t>(i)].letters));
        return 0;
    }

    // What a click on the control does (on a radio group, on that row).
    int act(int index, int row)
    {
        const Control& control = controls_[static_cast<std::size_t>(index)];
        if (control.kind == ControlKind::group) {
            if (focus_ != index)
                move_focus(index);
            mark(row);
            return 0;
        }
        move_focus(index);
        if (control.kind == ControlKind::check)
            toggle(control);
        return control.outcome;
    }

    int mark_row_at(int y)
    {
        for (int i = 0; i < count(); ++i) {
            const Control& control = controls_[static_cast<std::size_t>(i)];
            if (control.kind == ControlKind::group)
                return act(i, std::clamp((y - control.rect.top) / (form_.h() + 3), 0, rows(control) - 1));
        }
        return 0;
    }

    int marked(const Control& group) const { return options_.*group.setting; }

    // Marks a row of the focused group, wrapping.
    void mark(int row)
    {
        const Control& group = focused();
        options_.*group.setting = static_cast<std::int16_t>((row + rows(group)) % rows(group));
        draw_value(group);
    }

    void move_focus(int to)
    {
        form_.draw_focus(focused(), false);
        focus_ = (to + count()) % count();
        form_.draw_focus(focused(), true);
        for (const Control& control : controls_)
            if (control.kind == ControlKind::group)
                draw_group_field(control);
    }

    void toggle(const Control& control)
    {
        if (!control.toggle(options_))
            error_beep();
        draw_changed(control);
    }

    // A typed digit starts the editor; a stored number moves the focus to OK.
    void edit(const Control& control, KeyCode digit)
    {
        const NumberField& number = control.number;
        const int value = form_.edit_number(number.rect, digit & 0xFF, number.digits);
        const bool stored = value >= 0 && number.store(options_, value);
        if (value >= 0 && !stored)
            error_beep();
        draw_changed(control);
        if (stored)
            move_focus(button_with(1));
    }

    // After an edit or a toggle: a group's marks stay as they were.
    void draw_changed(const Control& control) const
    {
        if (behaviour_.values_linked)
            draw_values();
        else if (control.kind == ControlKind::group)
            draw_group_field(control);
        else
            draw_value(control);
    }

    void draw_values() const
    {
        for (const Control& control : controls_)
            draw_value(control);
    }

    void draw_value(const Control& control) const
    {
        switch (control.kind) {
        case ControlKind::field:
            form_.draw_field(control.number.rect, options_.*control.number.value, control.number.digits, form_.text());
            break;
        case ControlKind::check:
            form_.draw_mark(control.rect.top, control.rect.left, options_.*control.setting != 0);
            break;
        case ControlKind::group:
            for (int i = 0; i < rows(control); ++i)
                form_.draw_mark(row_top(control, i) + 1, control.rect.left, i == marked(control));
            draw_group_field(control);
            break;
        case ControlKind::button:
            break;
        }
    }

    // The field on the group's last row is outlined in the hot colour while
    // the group has the focus and that row is marked.
    void draw_group_field(const Control& group) const
    {
        const bool hot = &focused() == &group && marked(group) == rows(group) - 1;
        form_.draw_field(group.number.rect, options_.*group.number.value, group.number.digits,
                         hot ? form_.hot() : form_.text());
    }

    const Form& form_;
    std::span<const Control> controls_;
    FormBehaviour behaviour_;
    OptionSet& options_ = current_options;
    const OptionSet opened_;
    int focus_ = 0;
};

bool store_target_size(OptionSet& options, int value)
{
    return colorspace_set_target_size(options, value, display_colors());
}
bool store_begin_location(OptionSet& options, int value)
{
    colorspace_set_begin_location(options, value, display_colors());
    return true;
}
bool toggle_fill_first_16(OptionSet& options) { return colorspace_toggle_fill_first_16(options); }
bool toggle_digital_color(OptionSet& options)
{
    return colorspace_toggle_digital_color(options, display_colors(), program.adapter_id);
}
bool store_combine_range(OptionSet& options, int value)
{
    options.combine_range = static_cast<std::int16_t>(std::min(value, 31));
    return true;
}
bool store_black_threshold(OptionSet& options, int value)
{
    options.black_threshold = static_cast<std::int16_t>(std::min(value, 31));
    return true;
}

} // namespace

void target_colorspace_dialog()
{
    const Form form;
    const int w = form.w(), h = form.h();
    const Rect window = form.open(19, 12, form.hot(), "Target Colorspace", storage_target_colorspace);
    const int T = window.top, L = window.left;
    const Rect size{T + 2 * h + 2, L + 14 * w, h + 3, 3 * w + 3};
    const Rect start{size.top + h + 8, L + 14 * w, h + 3, 3 * w + 3};
    const Rect fill_first{start.top + 2 * h, L + w, h, 17 * w};
    const Rect digital{fill_first.top + h + 2, L + w, h, 17 * w};
    const Rect ok{digital.top + 2 * h + 3, L + 3 * w, h + 3, 4 * w};
    const Rect cancel{ok.top, ok.left + 5 * w, h + 3, 8 * w};
    const Control controls[] = {
        field({size, &OptionSet::target_size, 3, store_target_size}, "T"),
        field({start, &OptionSet::begin_location, 3, store_begin_location}, "S"),
        check(fill_first, "F", &OptionSet::fill_first_16, toggle_fill_first_16),
        check(digital, "D", &OptionSet::digital_color, toggle_digital_color),
        button(ok, "O", "OK", 1),
        button(cancel, "C", "Cancel", -1),
    };
    const Label labels[] = {
        {size.top + 2, L + 2 * w, "Target Size", 0},
        {start.top, L + w, "Target Start", 7},
        {fill_first.top, fill_first.left, "( ) Fill First 16", 4},
        {digital.top, digital.left, "( ) Digital Color", 4},
    };
    FormRunner(form, controls, {.arrows_move_focus = true, .values_linked = true}).run(labels);
}

void threshold_combine_dialog()
{
    const Form form;
    const int w = form.w(), h = form.h();
    const Rect window = form.open(20, 12, form.frame(), "Threshold/Combine", storage_threshold_combine);
    const int T = window.top, L = window.left;
    const Rect choices{T + 2 * h + 2, L + w, 3 * h + 9, 16 * w};
    const Rect range{choices.top + 2 * h + 5, L + 15 * w, h + 3, 2 * w + 3};
    const Rect label{choices.top + 5 * h, L + w, h, 18 * w};
    const Rect threshold{label.top - 1, L + 17 * w, h + 3, 2 * w + 3};
    const Rect ok{label.top + 2 * h + 3, L + (20 * w - 13 * w) / 2, h + 3, 4 * w};
    const Rect cancel{ok.top, ok.left + 5 * w, h + 3, 8 * w};
    const Control controls[] = {
        group(choices, "DAM", &OptionSet::combine_mode, {range, &OptionSet::combine_range, 2, store_combine_range}),
        field({threshold, &OptionSet::black_threshold, 2, store_black_threshold}, "T"),
        button(ok, "O", "OK", 1),
        button(cancel, "C", "Cancel", -1),
    };
    const int pitch = h + 3;
    const Label labels[] = {
        {choices.top + 1, choices.left, "( ) Don't Combine", 4},
        {choices.top + pitch + 1, choices.left, "( ) Auto Combine", 4},
        {choices.top + 2 * pitch + 1, choices.left, "( ) Combine \xF1", 6},
        {label.top, label.left, "Black Threshold", 6},
    };
    FormRunner(form, controls, {}).run(labels);
}
