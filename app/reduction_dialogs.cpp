// Target Colorspace and Threshold/Combine: forms drawn with the graphics
// library on a saved screen area, run on the keyboard and the mouse.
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
#include <string>

namespace {

constexpr int backspace_character = 8;
constexpr int bullet = 7;
constexpr int full_block = 219;
constexpr int edit_cursor = 95;
constexpr int storage_target_colorspace = 2;
constexpr int storage_threshold_combine = 4;

GfxCoord coord(int value) { return static_cast<GfxCoord>(value); }

struct Rect {
    int top = 0, left = 0, height = 0, width = 0;
    bool contains(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
};

enum class ControlKind { field, check, group, button };

struct Control {
    ControlKind kind;
    Rect rect;
    int letter; // upper case
};

// What the dialogs share: colours, the font's cell, drawing, keys, the
// number editor.
class Form {
public:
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
        const GfxDriver& d = program.driver;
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
        program.driver.frame_rect(coord(r.top), coord(r.left), coord(r.height), coord(r.width), coord(colour));
    }
    static void paint(const Rect& r, int colour)
    {
        program.driver.fill_rect(coord(r.top), coord(r.left), coord(r.height), coord(r.width), coord(colour));
    }

    // A number field: outline in `border`, value right-aligned in `digits`.
    void draw_field(const Rect& r, int value, int digits, int border) const
    {
        ui_hide_cursor();
        paint(Rect{r.top + 1, r.left + 1, r.height - 2, r.width - 2}, fill_);
        outline(r, border);
        char number[8];
        std::snprintf(number, sizeof number, "%*d", digits, value);
        draw_text(r.top + 2, r.left + 2, text_, number);
        ui_show_cursor();
    }

    // "( )" with the mark: the bullet when set, a block in the fill colour when clear.
    void draw_mark(int row, int column, bool set) const
    {
        ui_hide_cursor();
        draw_char(row, column + w_, set ? text_ : fill_, set ? bullet : full_block);
        ui_show_cursor();
    }

    // A label whose letter at hot_index is drawn in the hot colour.
    void draw_label(int row, int column, const char* label, int hot_index) const
    {
        draw_text(row, column, text_, label);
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

    // With a mouse: a left click (after the release) as the letter of the
    // control under it, 'C' for a right click, 0 for nothing. A press made
    // together with another button counts as neither. The click's position
    // comes back for the radio group.
    static int mouse_letter(const Control* controls, int count, int& x, int& y)
    {
        if (!ui_has_mouse())
            return 0;
        int buttons = 0;
        if (left_button_down()) {
            ui_mouse_position(buttons, x, y);
            const bool alone = (buttons & ~mouse_left) == 0;
            wait_buttons_released();
            if (!alone)
                return 0;
            ui_mouse_position(buttons, x, y);
            for (int i = 0; i < count; ++i)
                if (controls[i].rect.contains(x, y))
                    return controls[i].letter;
            return 0;
        }
        if (right_button_down()) {
            ui_mouse_position(buttons, x, y);
            const bool alone = (buttons & ~mouse_right) == 0;
            wait_buttons_released();
            return alone ? 'C' : 0;
        }
        return 0;
    }

private:
    int text_, fill_, hot_, frame_, select_text_, select_fill_;
    int w_, h_;
};

bool is_digit(KeyCode key) { return (key & 0xFF) >= '0' && (key & 0xFF) <= '9'; }

} // namespace

void target_colorspace_dialog()
{
    OptionSet& options = current_options;
    const OptionSet opened = options;
    const int colors = display_colors();
    Form form;
    const int w = form.w(), h = form.h();
    const Rect window = form.open(19, 12, form.hot(), "Target Colorspace", storage_target_colorspace);
    const int T = window.top, L = window.left;

    Control controls[6] = {};
    controls[0] = {ControlKind::field, {T + 2 * h + 2, L + 14 * w, h + 3, 3 * w + 3}, 'T'};
    const Rect& size_field = controls[0].rect;
    controls[1] = {ControlKind::field, {size_field.top + h + 8, L + 14 * w, h + 3, 3 * w + 3}, 'S'};
    const Rect& start_field = controls[1].rect;
    controls[2] = {ControlKind::check, {start_field.top + 2 * h, L + w, h, 17 * w}, 'F'};
    controls[3] = {ControlKind::check, {controls[2].rect.top + h + 2, L + w, h, 17 * w}, 'D'};
    controls[4] = {ControlKind::button, {controls[3].rect.top + 2 * h + 3, L + 3 * w, h + 3, 4 * w}, 'O'};
    controls[5] = {ControlKind::button, {controls[4].rect.top, controls[4].rect.left + 5 * w, h + 3, 8 * w}, 'C'};

    Form::draw_char(size_field.top + 2, L + 2 * w, form.hot(), 'T');
    Form::draw_text(size_field.top + 2, L + 3 * w, form.text(), "arget Size");
    Form::draw_text(start_field.top, L + w, form.text(), "Target");
    Form::draw_char(start_field.top, L + 8 * w, form.hot(), 'S');
    Form::draw_text(start_field.top, L + 9 * w, form.text(), "tart");
    form.draw_label(controls[2].rect.top, L + w, "( ) Fill First 16", 4);
    form.draw_label(controls[3].rect.top, L + w, "( ) Digital Color", 4);
    form.draw_button(controls[4].rect, "OK");
    form.draw_button(controls[5].rect, "Cancel");
    auto draw_values = [&] {
        form.draw_field(size_field, options.target_size, 3, form.text());
        form.draw_field(start_field, options.begin_location, 3, form.text());
        form.draw_mark(controls[2].rect.top, L + w, options.fill_first_16 != 0);
        form.draw_mark(controls[3].rect.top, L + w, options.digital_color != 0);
    };
    draw_values();
    int focus = 0;
    form.draw_focus(controls[focus], true);
    ui_show_cursor();

    auto move_focus = [&](int to) {
        form.draw_focus(controls[focus], false);
        focus = (to + 6) % 6;
        form.draw_focus(controls[focus], true);
    };
    auto toggle = [&](int control) {
        const bool done = control == 2 ? colorspace_toggle_fill_first_16(options)
                                       : colorspace_toggle_digital_color(options, colors, program.adapter_id);
        if (!done)
            error_beep();
        draw_values();
    };
    auto edit = [&](int control, KeyCode digit) {
        const int value = form.edit_number(controls[control].rect, digit & 0xFF, 3);
        bool stored = value >= 0;
        if (stored && control == 0)
            stored = colorspace_set_target_size(options, value, colors);
        else if (stored)
            colorspace_set_begin_location(options, value, colors);
        if (value >= 0 && !stored)
            error_beep();
        draw_values();
        if (stored)
            move_focus(4);
    };
    // 1 accepted, -1 cancelled, 0 going on.
    auto act_on_letter = [&](int letter) {
        switch (letter) {
        case 'T': move_focus(0); return 0;
        case 'S': move_focus(1); return 0;
        case 'F': move_focus(2); toggle(2); return 0;
        case 'D': move_focus(3); toggle(3); return 0;
        case 'O': move_focus(4); return 1;
        case 'C': move_focus(5); return -1;
        default: return 0;
        }
    };

    int outcome = 0;
    while (outcome == 0) {
        if (ui_key_ready()) {
            const KeyCode key = ui_read_modal_key();
            if (key == key_esc)
                outcome = -1;
            else if (key == key_tab || key == key_right || key == key_down)
                move_focus(focus + 1);
            else if (key == key_shift_tab || key == key_up || key == key_left)
                move_focus(focus - 1);
            else if (focus <= 1 && is_digit(key))
                edit(focus, key);
            else if ((key == key_enter || key == key_space) && (focus == 2 || focus == 3))
                toggle(focus);
            else if ((key == key_enter || key == key_space) && focus >= 4)
                outcome = focus == 4 ? 1 : -1;
            else
                outcome = act_on_letter(ui_key_letter(key));
        } else {
            int x = 0, y = 0;
            if (const int letter = Form::mouse_letter(controls, 6, x, y); letter != 0)
                outcome = act_on_letter(letter);
        }
    }
    if (outcome < 0) {
        options.target_size = opened.target_size;
        options.begin_location = opened.begin_location;
        options.fill_first_16 = opened.fill_first_16;
        options.digital_color = opened.digital_color;
    }
    form.draw_pressed(controls[outcome > 0 ? 4 : 5].rect, outcome > 0 ? "OK" : "Cancel");
    form.close();
}

void threshold_combine_dialog()
{
    OptionSet& options = current_options;
    const OptionSet opened = options;
    Form form;
    const int w = form.w(), h = form.h();
    const Rect window = form.open(20, 12, form.frame(), "Threshold/Combine", storage_threshold_combine);
    const int T = window.top, L = window.left;

    Control controls[4] = {};
    controls[0] = {ControlKind::group, {T + 2 * h + 2, L + w, 3 * h + 9, 16 * w}, 'D'};
    const Rect& group = controls[0].rect;
    const Rect range_field{group.top + 2 * h + 5, L + 15 * w, h + 3, 2 * w + 3};
    const Rect label{group.top + 5 * h, L + w, h, 18 * w};
    controls[1] = {ControlKind::field, {label.top - 1, L + 17 * w, h + 3, 2 * w + 3}, 'T'};
    controls[2] = {ControlKind::button, {label.top + 2 * h + 3, L + (20 * w - 13 * w) / 2, h + 3, 4 * w}, 'O'};
    controls[3] = {ControlKind::button, {controls[2].rect.top, controls[2].rect.left + 5 * w, h + 3, 8 * w}, 'C'};

    static constexpr const char* rows[3] = {"( ) Don't Combine", "( ) Auto Combine", "( ) Combine \xF1"};
    static constexpr int hot_indices[3] = {4, 4, 6};
    auto row_top = [&](int i) { return group.top + i * (h + 3); };
    for (int i = 0; i < 3; ++i)
        form.draw_label(row_top(i) + 1, group.left, rows[i], hot_indices[i]);
    form.draw_label(label.top, label.left, "Black Threshold", 6);
    form.draw_button(controls[2].rect, "OK");
    form.draw_button(controls[3].rect, "Cancel");

    int marked = std::clamp<int>(options.combine_mode, 0, 2);
    int focus = 0;
    auto draw_range = [&] {
        const bool hot = focus == 0 && marked == 2;
        form.draw_field(range_field, options.combine_range, 2, hot ? form.hot() : form.text());
    };
    auto draw_marks = [&] {
        for (int i = 0; i < 3; ++i)
            form.draw_mark(row_top(i) + 1, group.left, i == marked);
        draw_range();
    };
    draw_marks();
    form.draw_field(controls[1].rect, options.black_threshold, 2, form.text());
    form.draw_focus(controls[focus], true);
    ui_show_cursor();

    auto move_focus = [&](int to) {
        if (focus == 0)
            options.combine_mode = static_cast<std::int16_t>(marked);
        form.draw_focus(controls[focus], false);
        focus = (to + 4) % 4;
        form.draw_focus(controls[focus], true);
        draw_range();
    };
    auto mark = [&](int row) {
        if (focus != 0)
            move_focus(0);
        marked = (row + 3) % 3;
        draw_marks();
    };
    auto act_on_letter = [&](int letter) {
        switch (letter) {
        case 'D': mark(0); return 0;
        case 'A': mark(1); return 0;
        case 'M': mark(2); return 0;
        case 'T': move_focus(1); return 0;
        case 'O': move_focus(2); return 1;
        case 'C': move_focus(3); return -1;
        default: return 0;
        }
    };

    int outcome = 0;
    while (outcome == 0) {
        if (ui_key_ready()) {
            const KeyCode key = ui_read_modal_key();
            if (key == key_esc)
                outcome = -1;
            else if (key == key_tab)
                move_focus(focus + 1);
            else if (key == key_shift_tab)
                move_focus(focus - 1);
            else if (focus == 0 && key == key_up)
                mark(marked - 1);
            else if (focus == 0 && key == key_down)
                mark(marked + 1);
            else if (focus == 0 && is_digit(key)) {
                const int value = form.edit_number(range_field, key & 0xFF, 2);
                if (value >= 0)
                    options.combine_range = static_cast<std::int16_t>(std::min(value, 31));
                draw_range();
                if (value >= 0)
                    move_focus(2);
            } else if (focus == 1 && is_digit(key)) {
                const int value = form.edit_number(controls[1].rect, key & 0xFF, 2);
                if (value >= 0)
                    options.black_threshold = static_cast<std::int16_t>(std::min(value, 31));
                form.draw_field(controls[1].rect, options.black_threshold, 2, form.text());
                if (value >= 0)
                    move_focus(2);
            } else if (focus >= 2 && (key == key_enter || key == key_space))
                outcome = focus == 2 ? 1 : -1;
            else
                outcome = act_on_letter(ui_key_letter(key));
        } else {
            int x = 0, y = 0;
            const int letter = Form::mouse_letter(controls, 4, x, y);
            if (letter == 'D')
                mark(std::clamp((y - group.top) / (h + 3), 0, 2));
            else if (letter != 0)
                outcome = act_on_letter(letter);
        }
    }
    if (focus == 0)
        options.combine_mode = static_cast<std::int16_t>(marked);
    if (outcome < 0) {
        options.combine_mode = opened.combine_mode;
        options.combine_range = opened.combine_range;
        options.black_threshold = opened.black_threshold;
    }
    form.draw_pressed(controls[outcome > 0 ? 2 : 3].rect, outcome > 0 ? "OK" : "Cancel");
    form.close();
}
