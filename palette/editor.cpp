// The Edit Palette window: its layout for the display, its drawing, and the
// loop on keys and mouse that runs the editor's changes (editor_model.cpp).
#include "palette/editor.h"

#include "graphics/save_under.h"
#include "platform/devices/timer.h"
#include "ui/keys.h"
#include "ui/mouse_layer.h"
#include "ui/ui.h"
#include "ui/ui_state.h"

#include <algorithm>
#include <cstring>

namespace {

// The held arrow of a slider steps again after this long, then this often.
constexpr std::uint64_t arrow_first_repeat_ms = 400;
constexpr std::uint64_t arrow_repeat_ms = 50;

constexpr const char* long_labels[editor_button_count] = {"Orig", "Copy", "Swap", "Spread", "Negate", " Undo", "Group", "Greys", "Exit"};
constexpr const char* short_labels[editor_button_count] = {"Orig", "Copy", "Swap", "Sprd", "Neg.", "Undo", "Grp", "Grey", "Exit"};
// The same letters pick a button from the keyboard and mark the hot character on its face, so each
// one must occur in both the long and the short label. Swap holds S and Group holds G, so Spread
// answers to P and Greys to R. ButtonIndex and the three tables share one order.
constexpr char hot_letters[editor_button_count] = {'O', 'C', 'S', 'P', 'N', 'U', 'G', 'R', 'X'};
enum ButtonIndex { orig, copy, swap, spread, negate, undo, group, greys, exit_button };
constexpr const char model_letters[] = "RGBCMYHSV";

} // namespace

// Sizes and offsets inside the window, in pixels from its top left corner.
EditorLayout editor_layout(const GfxDriver& driver, const GfxFont& font)
{
    // Fields not set here keep the header's defaults, such as square_x and the 10 x 10 cells on a
    // 12-pixel pitch. The offsets build on one another from top to bottom, so the order of the
    // assignments matters.
    EditorLayout l;
    l.cw = font.glyph_width;
    l.ch = font.glyph_height;
    const int kind = driver.adapter_id;
    l.small = kind == 5 || kind == 6;
    if (kind == 5) {
        l.cell_w = l.cell_h = 7;
        l.pitch_x = l.pitch_y = 8;
    } else if (kind == 6) {
        l.cell_w = 6;
        l.cell_h = 10;
        l.pitch_x = 7;
        l.pitch_y = 12;
    }
    // With 256 colours the grid is 8 rows of 32. With fewer, all entries stand in a single row, so
    // 16 colours give 16 columns.
    l.cols = driver.colours >= 256 ? 32 : driver.colours;
    l.rows = driver.colours >= 256 ? 8 : 1;
    const int margin = 4;
    const int title_h = l.ch + 3;
    l.square = l.small ? 4 : 5;
    l.square_y = title_h + margin;
    l.grid_x = l.square_x + l.square + margin;
    l.grid_y = title_h + margin;
    const int grid_w = l.cols * l.pitch_x;
    // The sliders start below the taller of the grid and the column of place squares. With an 8 x
    // 8 font and the default cells, 256 colours give max(15 + 96, 15 + 35) + 4 = 115; 16 colours
    // give max(27, 50) + 4 = 54, where the squares decide.
    l.slider_y = std::max(l.grid_y + l.rows * l.pitch_y, l.square_y + editor_place_count * (l.square + 2)) + margin;
    l.slider_h = l.ch + 4;
    // A bar has 64 positions, one or two pixels wide each. drag_bar divides by the same scale to
    // turn pixels back into a position.
    l.bar_scale = driver.width >= 640 ? 2 : 1;
    l.bar_w = 64 * l.bar_scale;
    l.letter_x = l.grid_x;
    l.left_arrow_x = l.letter_x + l.cw + 4;
    l.bar_x = l.left_arrow_x + l.cw + 2;
    l.right_arrow_x = l.bar_x + l.bar_w + 2;
    l.number_x = l.right_arrow_x + l.cw + 6;
    const int slider_w = l.number_x + 3 * l.cw - l.grid_x;
    // All buttons take the width of the longest label in use: six characters among the long
    // labels, so 6 * 8 + 6 = 54 pixels with an 8-pixel font.
    int label = 0;
    for (int i = 0; i < editor_button_count; ++i)
        label = std::max(label, static_cast<int>(std::strlen(l.small ? short_labels[i] : long_labels[i])));
    l.button_w = label * l.cw + 6;
    l.button_h = l.ch + 4;
    l.button_y = l.slider_y + 3 * l.slider_h + margin;
    const int buttons_w = 5 * (l.button_w + 4);
    // The widest row decides. With an 8 x 8 font and 256 colours on a display 640 wide, the grid's
    // 384 beats the sliders' 190 and the buttons' 290, so the window is 11 + 384 + 4 = 399 wide.
    l.width = l.grid_x + std::max({grid_w, slider_w, buttons_w}) + margin;
    l.height = l.button_y + 2 * (l.button_h + 4) + margin;
    return l;
}

// Places 0 to 3 are the corners bottom right, bottom left, top left and top right; 4 is the
// centre. A window larger than the display would get a negative origin, so it is held at 0 and
// runs over the right or bottom edge instead.
EditorRect editor_window(const EditorLayout& l, const GfxDriver& driver, int place)
{
    const bool right = place == 0 || place == 3;
    const bool bottom = place == 0 || place == 1;
    int top = bottom ? driver.height - l.height : 0;
    int left = right ? driver.width - l.width : 0;
    if (place == 4) {
        top = (driver.height - l.height) / 2;
        left = (driver.width - l.width) / 2;
    }
    return EditorRect{std::max(top, 0), std::max(left, 0), l.height, l.width};
}

// Entry 0 lies at the bottom left and the rows count upwards. With 32 columns and 8 rows, entry 40
// is in column 8 of row 7 - 1 = 6, the second from the bottom. The up arrow in Editor::key adds 32
// to match.
EditorRect editor_swatch(const EditorLayout& l, int entry)
{
    const int column = entry % l.cols;
    const int row = l.rows - 1 - entry / l.cols;
    return EditorRect{l.grid_y + row * l.pitch_y, l.grid_x + column * l.pitch_x, l.cell_h, l.cell_w};
}

EditorRect editor_bar(const EditorLayout& l, int slider)
{
    return EditorRect{l.slider_y + slider * l.slider_h, l.bar_x, l.slider_h - 2, l.bar_w};
}

EditorRect editor_place_square(const EditorLayout& l, int place)
{
    return EditorRect{l.square_y + place * (l.square + 2), l.square_x, l.square, l.square};
}

EditorRect editor_button(const EditorLayout& l, int button)
{
    // Buttons 0 to 4 fill the upper row and 5 to 8 the lower one; editor_layout reserves the width
    // of five and the height of two.
    const int in_row = button < 5 ? button : button - 5;
    return EditorRect{l.button_y + (button < 5 ? 0 : l.button_h + 4), l.grid_x + in_row * (l.button_w + 4), l.button_h,
                      l.button_w};
}

namespace {

// Returns once the mouse's buttons are up, given the buttons held when the
// press was taken. One question each time round and none once they are up,
// so a click that follows at once is left for the editor's loop.
void wait_release(int buttons)
{
    // Bits 0 and 1 are the left and right buttons. Both must be up, or the loop in run would take
    // the same press a second time.
    while ((buttons & 3) != 0) {
        int x = 0, y = 0;
        ui_mouse_position(buttons, x, y);
    }
}

// One opening of the editor. The changes themselves are made by the model's functions on target_,
// and a true result from them is followed by loaded(), which shows the new palette. s_ refers to
// the state that outlives this object, while the layout, the window's origin and changed_ belong
// to this opening alone. Drawing goes through fill, frame and text, which take window coordinates;
// mouse positions arrive in screen coordinates and have top_ and left_ subtracted before a hit
// test.
class Editor {
public:
    explicit Editor(const EditorContext& context)
        : c_(context), s_(editor_state()), l_(editor_layout(gfx_driver(), *context.font))
    {
        // The model works on current_palette in place, so no result has to be copied back after a
        // change.
        target_.palette = &current_palette;
        target_.restore_palette = context.restore_palette;
        target_.undo = context.undo;
        target_.colors = gfx_driver().colours;
        target_.ega = gfx_driver().adapter_id == 3;
        target_.range_first = context.range_first;
        target_.range_last = context.range_last;
        target_.error_tone = context.error_tone;
    }

    bool run();

private:
    // Maps an index into the interface colours to the driver's colour. The swatches and the slider
    // bars skip this step, since they are painted with palette entries directly.
    int colour(int index) const { return c_.colors[index]; }
    void fill(int row, int column, int height, int width, int colour_index) const;
    void frame(int row, int column, int height, int width, int colour_index) const;
    void text(int row, int column, int colour_index, const char* line) const;

    void place_window();
    EditorRect window_rect() const { return EditorRect{top_, left_, l_.height, l_.width}; }
    bool open_window();
    void draw_all();
    void draw_squares();
    EditorRect swatch(int entry) const;
    void draw_marks(bool erase);
    void draw_focus();
    EditorRect slider_part(int slider, int x, int width) const;
    void draw_sliders();
    EditorRect button_rect(int b) const;
    void draw_button(int b);
    void loaded();

    bool key(KeyCode key);
    bool press(int b);
    void left_click(int x, int y, int held);
    void right_click(int x, int y, int held);
    void hold_arrow(int slider, bool raise, int held);
    void drag_bar(int slider, int x, int held);
    int image_index(int x, int y) const;
    void select(int entry, bool a);
    void move_window(int place);

    const EditorContext& c_;
    EditorState& s_;
    EditorLayout l_;
    EditorPalette target_;
    int top_ = 0, left_ = 0;
    bool changed_ = false;
};

void Editor::fill(int row, int column, int height, int width, int colour_index) const
{
    // Adding the window's origin here is what lets the layout stay the same wherever the window
    // lies; place_window must have run first.
    gfx_driver().fill_rect(static_cast<GfxCoord>(top_ + row), static_cast<GfxCoord>(left_ + column),
                           static_cast<GfxCoord>(height), static_cast<GfxCoord>(width), static_cast<GfxCoord>(colour_index));
}

void Editor::frame(int row, int column, int height, int width, int colour_index) const
{
    gfx_driver().frame_rect(static_cast<GfxCoord>(top_ + row), static_cast<GfxCoord>(left_ + column),
                            static_cast<GfxCoord>(height), static_cast<GfxCoord>(width), static_cast<GfxCoord>(colour_index));
}

void Editor::text(int row, int column, int colour_index, const char* line) const
{
    gfx_draw_text(top_ + row, left_ + column, colour_index, *c_.font, line);
}

void Editor::place_window()
{
    const EditorRect window = editor_window(l_, gfx_driver(), s_.window_place);
    top_ = window.top;
    left_ = window.left;
}

bool Editor::open_window()
{
    place_window();
    // The cursor is hidden before the area is saved, or its picture would be kept with the pixels
    // and come back when the window closes. Both ways out show it again.
    ui_hide_cursor();
    if (save_under_open(top_, left_, l_.height, l_.width, colour(3), colour(1), 1) != 0) {
        ui_show_cursor();
        return false;
    }
    draw_all();
    ui_show_cursor();
    return true;
}

void Editor::draw_all()
{
    const char* title = "Edit Palette";
    text(2, (l_.width - static_cast<int>(std::strlen(title)) * l_.cw) / 2, colour(0), title);
    gfx_driver().fill_span(static_cast<GfxCoord>(top_ + l_.ch + 3), static_cast<GfxCoord>(left_),
                           static_cast<GfxCoord>(l_.width), static_cast<GfxCoord>(colour(3)));
    draw_squares();
    for (int i = 0; i < target_.colors; ++i) {
        const EditorRect r = swatch(i);
        fill(r.top, r.left, r.height, r.width, i);
    }
    // The marks lie in the gaps between the cells, one pixel outside a swatch, so painting the
    // swatches does not touch them and moving a mark needs no swatch redrawn.
    draw_marks(false);
    draw_focus();
    draw_sliders();
    for (int b = 0; b < editor_button_count; ++b)
        draw_button(b);
}

// Five places, laid out as they lie on the screen would be too small to hit:
// a column, bottom-right first.
void Editor::draw_squares()
{
    for (int i = 0; i < editor_place_count; ++i) {
        const EditorRect r = editor_place_square(l_, i);
        fill(r.top, r.left, r.height, r.width, colour(i == s_.window_place ? 2 : 1));
        frame(r.top, r.left, r.height, r.width, colour(3));
    }
}

EditorRect Editor::swatch(int entry) const { return editor_swatch(l_, entry); }

// A frame just outside the swatch: entry_b in the hot colour, entry_a in the
// text colour over it.
void Editor::draw_marks(bool erase)
{
    // Erasing paints the same two frames in the fill colour. It has to happen while entry_a and
    // entry_b still hold the old entries, because the frames' positions are taken from them.
    for (int which = 1; which >= 0; --which) {
        const EditorRect r = swatch(which == 0 ? s_.entry_a : s_.entry_b);
        frame(r.top - 1, r.left - 1, r.height + 2, r.width + 2, colour(erase ? 1 : which == 0 ? 0 : 2));
    }
}

// The focus: the grid's outline, or the slider's letters in the hot colour.
void Editor::draw_focus()
{
    // The outline lies one pixel beyond the outermost marks, so the two never overwrite each
    // other. Without the focus it is painted in the fill colour, which removes it.
    frame(l_.grid_y - 2, l_.grid_x - 2, l_.rows * l_.pitch_y + 3, l_.cols * l_.pitch_x + 3,
          colour(s_.focus == focus_grid ? 2 : 1));
}

// A part of the slider's row: its letter, an arrow, or (editor_bar) its bar.
EditorRect Editor::slider_part(int slider, int x, int width) const
{
    EditorRect part = editor_bar(l_, slider);
    part.left = x;
    part.width = width;
    return part;
}

void Editor::draw_sliders()
{
    for (int i = 0; i < 3; ++i) {
        const int row = l_.slider_y + i * l_.slider_h;
        // Three letters per model: color_model 1 and slider 2 give index 5, the Y of CMY.
        const char letter[2] = {model_letters[s_.color_model * 3 + i], 0};
        fill(row, l_.letter_x, l_.slider_h - 2, l_.cw, colour(1));
        // Focus values 10, 11 and 12 stand for the three sliders; key subtracts the same 10 to get
        // the slider's number.
        text(row + 1, l_.letter_x, colour(s_.focus == 10 + i ? 2 : 0), letter);
        for (int x : {l_.left_arrow_x, l_.right_arrow_x}) {
            fill(row, x, l_.slider_h - 2, l_.cw, colour(1));
            frame(row, x, l_.slider_h - 2, l_.cw, colour(3));
        }
        const char left_arrow[2] = {17, 0}, right_arrow[2] = {16, 0};
        text(row + 1, l_.left_arrow_x, colour(0), left_arrow);
        text(row + 1, l_.right_arrow_x, colour(0), right_arrow);
        const int bar = slider_bar(s_, current_palette, i);
        fill(row, l_.bar_x, l_.slider_h - 2, l_.bar_w, colour(1));
        // A bar at 0 has nothing to fill. At 63 it is 63 * bar_scale pixels long, which stays
        // inside bar_w, and the frame is drawn last so that it covers the bar's ends.
        if (bar > 0)
            fill(row + 1, l_.bar_x, l_.slider_h - 4, bar * l_.bar_scale, slider_bar_color(current_palette, target_.colors, i));
        frame(row, l_.bar_x, l_.slider_h - 2, l_.bar_w, colour(3));
        // The size is the one slider_number writes within. The field is painted over first, so a
        // shorter number leaves nothing of a longer one behind.
        char number[8];
        slider_number(s_, current_palette, i, number);
        fill(row, l_.number_x, l_.slider_h - 2, 3 * l_.cw, colour(1));
        text(row + 1, l_.number_x, colour(0), number);
    }
}

EditorRect Editor::button_rect(int b) const { return editor_button(l_, b); }

// The Group button's face shows group mode: the selection colours when on.
void Editor::draw_button(int b)
{
    const EditorRect r = button_rect(b);
    const bool lit = b == group && s_.group_mode;
    fill(r.top, r.left, r.height, r.width, colour(lit ? 5 : 1));
    frame(r.top, r.left, r.height, r.width, colour(3));
    const char* label = l_.small ? short_labels[b] : long_labels[b];
    const int x = r.left + 3;
    text(r.top + 2, x, colour(lit ? 4 : 0), label);
    // Only the first match is coloured, by drawing that one character again in its own cell: for
    // Spread the P at i = 1, one glyph width in. This relies on a font of fixed width.
    for (int i = 0; label[i] != 0; ++i)
        if (ui_upper(label[i]) == hot_letters[b]) {
            const char hot[2] = {label[i], 0};
            text(r.top + 2, x + i * l_.cw, colour(2), hot);
            break;
        }
}

// Must follow each change to the palette. The swatches need no redrawing, because they are painted
// with their own entry numbers and change colour as soon as the display has the new palette; only
// the sliders show values that must be drawn again.
void Editor::loaded()
{
    gfx_set_palette(current_palette);
    changed_ = true;
    ui_hide_cursor();
    draw_sliders();
    ui_show_cursor();
}

// The old marks are erased before the entry changes, since draw_marks finds them through the
// state. The sliders show entry_a, so choosing entry_b leaves them as they are.
void Editor::select(int entry, bool a)
{
    ui_hide_cursor();
    draw_marks(true);
    (a ? s_.entry_a : s_.entry_b) = static_cast<std::int16_t>(entry);
    draw_marks(false);
    if (a)
        draw_sliders();
    ui_show_cursor();
}

void Editor::move_window(int place)
{
    if (place == s_.window_place)
        return;
    ui_hide_cursor();
    // The old window goes before the new one is saved: the stack gives areas back most recent
    // first, and the new area would otherwise hold a piece of the old window.
    save_under_close();
    ui_show_cursor();
    s_.window_place = static_cast<std::int16_t>(place);
    if (!open_window()) {
        // The old place's area was given back; with none to be had here, the
        // centre is tried, which the screen always holds.
        s_.window_place = 4;
        static_cast<void>(open_window());
    }
}

// True when the editor is to close.
bool Editor::press(int b)
{
    bool changed = false;
    switch (b) {
    case orig: changed = button_orig(s_, target_); break;
    case copy: changed = button_copy(s_, target_); break;
    case spread: changed = button_spread(s_, target_); break;
    case negate: changed = button_negate(s_, target_); break;
    case undo: changed = button_undo(s_, target_); break;
    case greys: changed = button_greys(s_, target_); break;
    case group:
        // Group mode changes no colours, so only the button's own face is drawn again and loaded()
        // is not called.
        s_.group_mode = !s_.group_mode;
        ui_hide_cursor();
        draw_button(group);
        ui_show_cursor();
        return false;
    case swap: {
        // Colours and pixels are exchanged together, so the picture looks the same afterwards.
        // With entries 3 and 7, a pixel of 3 becomes 7, and entry 7 now has the colour that 3 had.
        swap_colors(s_, target_);
        if (c_.image != nullptr) {
            if (c_.wait_open != nullptr)
                c_.wait_open("Wait", " Remapping Palette");
            const int result = swap_pixels(*c_.image, c_.image_width, c_.image_height, s_.entry_a, s_.entry_b);
            if (c_.wait_close != nullptr)
                c_.wait_close();
            if (result != 0) {
                // swap_pixels has put its finished rows back, and a second swap_colors undoes the
                // first. The display was never given the swapped palette, so nothing has to be
                // reloaded.
                swap_colors(s_, target_);
                if (c_.show_error != nullptr)
                    c_.show_error(result);
                return false;
            }
            s_.pixels_swapped = true;
            // The palettes kept so far belong to the old pixel numbers. Bringing one back after
            // the exchange would give the two entries' pixels each other's colours.
            if (c_.undo != nullptr)
                stack_clear(*c_.undo);
        }
        changed = true;
        break;
    }
    // Only Exit is left for this case.
    default: return true;
    }
    if (changed)
        loaded();
    return false;
}

bool Editor::key(KeyCode code)
{
    if (code == key_esc)
        return true;
    if (code == key_tab || code == key_shift_tab) {
        // Going back is three steps forward in a ring of four, which keeps the remainder from
        // turning negative: from the grid, (0 + 3) % 4 = 3 is the last slider.
        const int by = code == key_tab ? 1 : 3;
        s_.focus = static_cast<std::int16_t>(focus_grid + (s_.focus - focus_grid + by) % 4);
        ui_hide_cursor();
        draw_focus();
        draw_sliders();
        ui_show_cursor();
        return false;
    }
    if (code == key_space) {
        if (s_.focus == focus_grid) {
            // In the grid, space chooses which of the two marks the arrow keys move: 0 for
            // entry_a, 1 for entry_b.
            s_.moving_end = static_cast<std::int16_t>(1 - s_.moving_end);
        } else {
            cycle_model(s_, current_palette, target_.colors);
            ui_hide_cursor();
            draw_sliders();
            ui_show_cursor();
        }
        return false;
    }
    const bool left = code == key_left, right = code == key_right;
    if (s_.focus == focus_grid && (left || right || code == key_up || code == key_down)) {
        // Up adds 32 because the rows count upwards from the bottom. With 16 colours, 32 wraps
        // round to the same entry, so up and down leave the mark where it is in the single row.
        const int by = left ? -1 : right ? 1 : code == key_up ? 32 : -32;
        ui_hide_cursor();
        draw_marks(true);
        move_end(s_, target_.colors, by);
        draw_marks(false);
        if (s_.moving_end == 0)
            draw_sliders();
        ui_show_cursor();
        return false;
    }
    if (s_.focus != focus_grid && (left || right)) {
        if (step_channel(s_, target_, s_.focus - 10, right))
            loaded();
        return false;
    }
    const int letter = ui_key_letter(code);
    for (int b = 0; b < editor_button_count; ++b)
        if (letter != 0 && letter == hot_letters[b])
            return press(b);
    return false;
}

void Editor::hold_arrow(int slider, bool raise, int held)
{
    // A refused step has already sounded the tone. Waiting for the release keeps the same press
    // from being taken again and sounding it over and over.
    if (!step_channel(s_, target_, slider, raise)) {
        wait_release(held);
        return;
    }
    loaded();
    // The first step was made at once; the next comes 400 ms after it and then one every 50 ms.
    // Each step puts its own palette on the undo stack, whereas a whole drag puts one.
    std::uint64_t next = timer_milliseconds() + arrow_first_repeat_ms;
    for (int buttons = held; (buttons & 1) != 0;) {
        int x = 0, y = 0;
        ui_mouse_position(buttons, x, y); // sleeps briefly when nothing changed
        if ((buttons & 1) == 0)
            return;
        const std::uint64_t now = timer_milliseconds();
        // The sleep is cut to 10 ms at most, so a release is noticed soon even during the long
        // first wait.
        if (now < next) {
            timer_sleep(static_cast<int>(std::min<std::uint64_t>(next - now, 10)));
            continue;
        }
        // Counted from now and not from the moment that was due, so a slow redraw is not followed
        // by a burst of steps to catch up.
        next = now + arrow_repeat_ms;
        if (!step_channel(s_, target_, slider, raise))
            return;
        loaded();
    }
}

void Editor::drag_bar(int slider, int x, int held)
{
    // Each position is worked out from the palette as it was at the press, not from the last
    // position, so entries that hit a limit on the way return to their values when the mouse comes
    // back.
    DragStart start;
    if (!drag_begin(s_, target_, start)) {
        wait_release(held);
        return;
    }
    int last = -1;
    for (int buttons = held;;) {
        // With two pixels to a position, an offset of 51 gives position 25. The clamp lets the
        // mouse leave the bar on either side during the drag. Since last starts at -1, the press
        // itself already sets a position.
        const int position = std::clamp((x - left_ - l_.bar_x) / l_.bar_scale, 0, 63);
        if (position != last) {
            drag_to(s_, target_, start, slider, position);
            loaded();
            last = position;
        }
        // Tested after the position is applied, so the place where the button was let go still
        // counts.
        if ((buttons & 1) == 0)
            return;
        int y = 0;
        ui_mouse_position(buttons, x, y);
    }
}

int Editor::image_index(int x, int y) const
{
    if (c_.image == nullptr)
        return -1;
    const std::int64_t column = std::int64_t{x} - c_.image_left + c_.view_x;
    const std::int64_t row = std::int64_t{y} - c_.image_top + c_.view_y;
    // The left and top edges need their own test. With the picture at column 100 and view_x 50, a
    // click at 80 gives column 30, which is inside the image but not under the mouse.
    if (x < c_.image_left || y < c_.image_top || column >= c_.image_width || row >= c_.image_height)
        return -1;
    const std::uint8_t* pixels = vm_read_row(*c_.image, static_cast<std::int32_t>(row));
    if (pixels == nullptr)
        return -1;
    const int index = pixels[column];
    // A pixel beyond the display's colours has no swatch to select.
    return index < target_.colors ? index : -1;
}

void Editor::left_click(int x, int y, int held)
{
    // Outside the window a click picks the entry under the mouse from the picture. Each way out of
    // this function has waited for the release, or the loop in run would handle one press many
    // times.
    if (!window_rect().holds(x, y)) {
        if (const int index = image_index(x, y); index >= 0)
            select(index, true);
        wait_release(held);
        return;
    }
    const int wx = x - left_, wy = y - top_;
    for (int i = 0; i < target_.colors; ++i)
        if (swatch(i).holds(wx, wy)) {
            select(i, true);
            wait_release(held);
            return;
        }
    for (int i = 0; i < 3; ++i) {
        if (slider_part(i, l_.left_arrow_x, l_.cw).holds(wx, wy))
            return hold_arrow(i, false, held);
        if (slider_part(i, l_.right_arrow_x, l_.cw).holds(wx, wy))
            return hold_arrow(i, true, held);
        // drag_bar gets the screen column x and not wx, because it subtracts left_ itself.
        if (editor_bar(l_, i).holds(wx, wy))
            return drag_bar(i, x, held);
        if (slider_part(i, l_.letter_x, l_.cw).holds(wx, wy)) {
            cycle_model(s_, current_palette, target_.colors);
            ui_hide_cursor();
            draw_sliders();
            ui_show_cursor();
            wait_release(held);
            return;
        }
    }
    for (int i = 0; i < editor_place_count; ++i)
        if (editor_place_square(l_, i).holds(wx, wy)) {
            wait_release(held);
            move_window(i);
            return;
        }
    wait_release(held);
}

void Editor::right_click(int x, int y, int held)
{
    // The right button sets entry_b, from a swatch or from the picture; on the rest of the window
    // it does nothing.
    int index = -1;
    if (!window_rect().holds(x, y)) {
        index = image_index(x, y);
    } else {
        for (int i = 0; i < target_.colors && index < 0; ++i)
            if (swatch(i).holds(x - left_, y - top_))
                index = i;
    }
    if (index >= 0)
        select(index, false);
    wait_release(held);
}

bool Editor::run()
{
    // Undo reaches back to this opening of the window and no further.
    if (c_.undo != nullptr)
        stack_clear(*c_.undo);
    // Only the first opening starts from the defaults. Later ones find the entries, model, group
    // mode and window place as they were left.
    if (!s_.opened_before) {
        s_ = EditorState{};
        s_.opened_before = true;
    }
    // The entries may come from a display with more colours: entry 200 becomes 15 on one with 16.
    s_.entry_a = static_cast<std::int16_t>(std::min<int>(s_.entry_a, target_.colors - 1));
    s_.entry_b = static_cast<std::int16_t>(std::min<int>(s_.entry_b, target_.colors - 1));
    s_.pixels_swapped = false;
    // The palette may have changed since the last closing, and in this model the sliders read the
    // table and not the palette.
    if (s_.color_model == model_hsv)
        recompute_hsv(s_, current_palette, 0, target_.colors - 1);
    if (!open_window()) {
        if (target_.error_tone != nullptr)
            target_.error_tone();
        return false;
    }
    const bool has_mouse = ui_has_mouse();
    for (bool done = false; !done;) {
        // Waiting keys are all handled before the mouse is looked at.
        if (ui_key_ready()) {
            done = key(ui_read_modal_key());
            continue;
        }
        if (!has_mouse)
            continue;
        int buttons = 0, x = 0, y = 0;
        if (left_button_down()) {
            ui_mouse_position(buttons, x, y);
            const EditorRect window = window_rect();
            int pressed = -1;
            // b runs through the buttons only while the press lies inside the window; a press
            // elsewhere goes to left_click.
            for (int b = 0; b < editor_button_count && window.holds(x, y); ++b)
                if (button_rect(b).holds(x - left_, y - top_))
                    pressed = b;
            // A button acts once the mouse is released, wherever the pointer is by then; the
            // choice was made at the press.
            if (pressed >= 0) {
                wait_release(buttons);
                done = press(pressed);
            } else {
                left_click(x, y, buttons);
            }
        } else if (right_button_down()) {
            ui_mouse_position(buttons, x, y);
            right_click(x, y, buttons);
        }
    }
    // The area under the window goes back first. After a Swap it still holds the old pixel
    // numbers, so the picture has to be drawn again on top of it.
    ui_hide_cursor();
    save_under_close();
    ui_show_cursor();
    if (s_.pixels_swapped && c_.redraw_image != nullptr)
        c_.redraw_image();
    if (c_.closed != nullptr)
        c_.closed();
    return changed_;
}

} // namespace

bool edit_palette(const EditorContext& context)
{
    // The editor keeps a reference to the context, which is enough because it does not outlive
    // this call.
    Editor editor(context);
    return editor.run();
}

int swap_pixels(VmStore& image, std::int32_t width, std::int32_t height, int a, int b)
{
    const auto ia = static_cast<std::uint8_t>(a), ib = static_cast<std::uint8_t>(b);
    auto exchange_row = [&](std::int32_t row) {
        if (vm_read_row(image, row) == nullptr)
            return vm_row_out_of_range;
        // The row is changed in the store's own row buffer, where the read has left it, and then
        // written back from there.
        std::uint8_t* pixels = image.row_buffer;
        // Each pixel is tested once on its old value, so none is exchanged twice: with 3 and 7,
        // the row 3 7 5 becomes 7 3 5. Equal indices leave the row as it was.
        for (std::int32_t x = 0; x < width; ++x)
            pixels[x] = pixels[x] == ia ? ib : pixels[x] == ib ? ia : pixels[x];
        return vm_put_row(image, row);
    };
    for (std::int32_t row = 0; row < height; ++row) {
        const int result = exchange_row(row);
        if (result == 0)
            continue;
        // The exchange is its own inverse: the rows done go back as they were.
        for (std::int32_t done = 0; done < row; ++done)
            static_cast<void>(exchange_row(done));
        return result;
    }
    return 0;
}
