// Message windows with their push buttons, and choice dialogs.
#include "ui/dialogs.h"

#include "ui/keys.h"
#include "ui/mouse_layer.h"
#include "ui/ui.h"
#include "ui/ui_state.h"
#include "ui/window_frame.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Both are character codes for the cell between the parentheses of a choice. The bullet marks the
// choice, and the full block, drawn in the fill colour, covers the cell and so wipes the mark.
constexpr char bullet = 7;
constexpr int full_block = 219;

struct Button {
    ScreenRect area;
    const char* label = "";
    int letter = 0;
    int hot_index = 0; // the first letter of the label presses it
};

// The offsets leave one cell between buttons, and a button is its label plus two cells wide. Yes
// takes 5 cells, No starts at 6 and takes 4, Cancel starts at 11 and takes 8, which ends the row
// at 19, its minimum_width. A changed label needs new offsets and a new width.
struct ButtonRow {
    const char* labels[3];
    int count;
    int minimum_width; // in cells
    int offsets[3];    // in cells from the first button
};

// By window kind: Yes/No/Cancel, Proceed/Cancel, OK.
constexpr std::array<ButtonRow, 3> button_rows = {{
    {{"Yes", "No", "Cancel"}, 3, 19, {0, 6, 11}},
    {{"Proceed", "Cancel"}, 2, 18, {0, 10}},
    {{"OK"}, 1, 4, {0}},
}};

// A null `lines` counts as no lines, so a window may have a title and buttons alone.
int line_count(TextLines lines)
{
    int count = 0;
    while (lines != nullptr && lines[count] != nullptr)
        ++count;
    return count;
}

// The greatest length of the lines and of the title.
int widest_line(const WindowSpec& spec, TextLines lines)
{
    // Measured in characters, so callers multiply by the cell width to get pixels.
    int widest = text_length(spec.title);
    for (int j = 0; lines != nullptr && lines[j] != nullptr; ++j)
        widest = std::max(widest, text_length(lines[j]));
    return widest;
}

// The lines, each centred in the window's text width.
void draw_lines(const WindowSpec& spec, TextLines lines, const WindowPlace& place, int widest)
{
    const UiState& s = ui_state();
    for (int j = 0; lines != nullptr && lines[j] != nullptr; ++j) {
        // One cell of margin, then half of the unused width in pixels, so a line may start off the
        // cell grid. With 8-pixel cells, widest 20 and a line of 15, the line starts 8 + 8 * 5 / 2
        // = 28 pixels in. `widest` must not be less than a line's length, or the line would start
        // left of the margin.
        const int column = place.left + s.cell_width() + (s.cell_width() * (widest - text_length(lines[j]))) / 2;
        window_text(place.top + (j + 2) * s.cell_height() + 2, column, spec.colors.text_color, lines[j]);
    }
}

void draw_button(const WindowSpec& spec, const Button& button)
{
    const int cell = ui_state().cell_width();
    ui_hide_cursor();
    const ScreenRect& a = button.area;
    window_frame(a.top, a.left, a.height, a.width, spec.colors.text_color);
    window_text(a.top + 3, a.left + cell, spec.colors.text_color, button.label);
    // The hot letter is drawn over the finished label. The other way round, the label would paint
    // it in the text colour again.
    window_char(a.top + 3, a.left + cell + button.hot_index * cell, spec.colors.hot_color,
                static_cast<unsigned char>(button.label[button.hot_index]));
    ui_show_cursor();
}

// The frame lies 2 pixels inside the button's own frame and just above the label, which starts 3
// pixels down. Drawing it again in the fill colour therefore removes the focus and leaves the rest
// of the button as it was.
void draw_focus(const Button& button, int colour)
{
    ui_hide_cursor();
    const ScreenRect& a = button.area;
    window_frame(a.top + 2, a.left + 2, a.height - 4, a.width - 4, colour);
    ui_show_cursor();
}

void draw_pressed(const WindowSpec& spec, const Button& button)
{
    ui_hide_cursor();
    const ScreenRect& a = button.area;
    // The fill starts where the focus frame lies, so it covers that frame and the label but keeps
    // the outer frame. The label must then be drawn again, in the fill colour, to show inverted.
    window_fill(a.top + 2, a.left + 2, a.height - 4, a.width - 4, spec.colors.text_color);
    window_text(a.top + 3, a.left + ui_state().cell_width(), spec.colors.fill_color, button.label);
    ui_show_cursor();
}

bool inside(const Button& button, int x, int y)
{
    // A pixel past its right and bottom edges counts too.
    const ScreenRect& a = button.area;
    // The counted edge pixel can't belong to two buttons, because the rows in button_rows leave a
    // whole cell between neighbours.
    return a.left <= x && x <= a.left + a.width && a.top <= y && y <= a.top + a.height;
}

// Must differ from -1, which is a cancel, and from the button indexes, which start at 0.
constexpr int no_result = -2;

// The button chosen (its index), or -1 for a cancel. The focus is on the
// first button.
int run_buttons(const WindowSpec& spec, const Button* buttons, int count)
{
    int focus = 0;
    // Wipes the old focus frame before `focus` changes, because the old index is needed to find
    // it. With a single button `to` equals `focus`, and the frame is wiped and drawn again in the
    // same place.
    auto move_focus = [&](int to) {
        ui_hide_cursor();
        draw_focus(buttons[focus], spec.colors.fill_color);
        focus = to;
        draw_focus(buttons[focus], spec.colors.hot_color);
        ui_show_cursor();
    };
    for (;;) {
        int result = no_result;
        const WindowInput input = window_poll();
        const KeyCode key = input.code;
        // Cancelling is tested first and needs no buttons. In a window without buttons it is the
        // one way out, since keys are then ignored and no click can hit.
        if (input.cancels()) {
            result = -1;
        } else if (input.kind == WindowInput::key && count > 0) {
            if (key == key_tab) {
                move_focus((focus + 1) % count);
            } else if (key == key_shift_tab) {
                // Adding count before taking 1 away keeps the remainder from going negative: from
                // button 0 of 3, (0 + 3 - 1) % 3 gives 2, the last.
                move_focus((focus + count - 1) % count);
            } else if (key == key_enter || key == key_space) {
                result = focus;
            } else {
                const int letter = ui_key_letter(key);
                // The first button with the letter wins. A key without a letter gives 0 and
                // presses nothing.
                for (int i = 0; i < count && result == no_result; ++i)
                    if (letter != 0 && letter == buttons[i].letter)
                        result = i;
            }
        } else if (input.kind == WindowInput::left_press) {
            int held = 0, x = 0, y = 0;
            ui_mouse_position(held, x, y);
            for (int i = 0; i < count && result == no_result; ++i)
                if (inside(buttons[i], x, y))
                    result = i;
        }
        if (result == no_result)
            continue;
        // A cancel is shown as a press of the last button: index 2, Cancel, in a Yes/No/Cancel
        // row, and OK in an OK window. Without buttons this is -1 and nothing is drawn.
        const int pressed = result >= 0 ? result : count - 1;
        if (pressed >= 0) {
            ui_hide_cursor();
            // The focus moves before the pressed look is drawn, because the pressed fill has to
            // cover the new focus frame.
            if (pressed != focus)
                move_focus(pressed);
            draw_pressed(spec, buttons[pressed]);
            ui_show_cursor();
        }
        window_wait_release();
        return result;
    }
}

// Turns a button index, or -1 for a cancel, into the answer callers get. In a Yes/No/Cancel window
// index 0 gives 1, index 1 gives 0, and both index 2 and -1 give -1. An OK window answers 1 even
// when it is cancelled or could not be opened.
std::int16_t message_result(int kind, int button)
{
    switch (kind) {
    case window_yes_no_cancel: return static_cast<std::int16_t>(button == 0 ? 1 : button == 1 ? 0 : -1);
    case window_proceed_cancel: return static_cast<std::int16_t>(button == 0 ? 1 : -1);
    case window_ok: return 1;
    default: return -1;
    }
}

} // namespace

std::int16_t ui_message_box(const WindowSpec& spec, TextLines lines)
{
    const UiState& s = ui_state();
    // The kind indexes button_rows, so it is checked against the table first. A kind outside it
    // gets a window without buttons.
    const bool has_buttons = spec.kind >= 0 && spec.kind < static_cast<int>(button_rows.size());
    const ButtonRow* row = has_buttons ? &button_rows[static_cast<std::size_t>(spec.kind)] : nullptr;
    const int n = line_count(lines);
    const int widest = widest_line(spec, lines);
    const int minimum_width = row != nullptr ? row->minimum_width * s.cell_width() : 0;
    // The text with a cell of margin on either side, or the button row if that is wider. With
    // 8-pixel cells and a widest line of 10, the text needs 96 pixels, but Yes/No/Cancel needs 19
    // * 8 = 152, so the window is 152 wide.
    const int width = std::max((widest + 2) * s.cell_width(), minimum_width);
    // Counted in text rows from the top: the lines start at row 2, a blank row follows, and the
    // buttons start at row n + 3. With two lines they stand in rows 2 and 3, the buttons start at
    // row 5, and the window is 8 rows high plus 2 pixels.
    const int height = (n + 6) * s.cell_height() + 2;

    WindowPlace place;
    // There is no window to close when opening fails, so the caller gets the cancel answer of this
    // kind. The cursor is shown again here just as it is after the drawing below.
    if (!window_open(spec, height, width, false, ui_storage_message_window, place)) {
        ui_show_cursor();
        return message_result(spec.kind, -1);
    }
    draw_lines(spec, lines, place, widest);

    std::array<Button, 3> buttons{};
    const int count = row != nullptr ? row->count : 0;
    for (int i = 0; i < count; ++i) {
        Button& button = buttons[static_cast<std::size_t>(i)];
        button.label = row->labels[i];
        // The labels start with capitals and run_buttons compares without changing case, so a
        // label added to the table must start with a capital too.
        button.letter = static_cast<unsigned char>(button.label[0]);
        // Half of the width the row leaves over goes to its left: a 200-pixel window with a
        // 152-pixel row puts the first button 24 pixels in. The 6 extra pixels of height are 3
        // above and 3 below the label.
        button.area = {place.top + (n + 3) * s.cell_height() + 2,
                       place.left + (width - minimum_width) / 2 + row->offsets[i] * s.cell_width(), s.cell_height() + 6,
                       (text_length(button.label) + 2) * s.cell_width()};
        draw_button(spec, button);
    }
    // run_buttons starts with the focus on button 0 but doesn't draw it, so the first frame has to
    // be drawn here.
    if (count > 0)
        draw_focus(buttons[0], spec.colors.hot_color);
    ui_show_cursor();
    const int result = run_buttons(spec, buttons.data(), count);
    window_close();
    return message_result(spec.kind, result);
}

namespace {

// A choice window's size: the text width holds the widest line (or the
// title) and the widest choice with its "( ) ", whichever is wider.
struct ChoiceLayout {
    int line_count = 0;
    int choice_count = 0;
    // In cells and without the "( ) " in front, which the code using it adds as 4.
    int widest_choice = 0;
    int text_width = 0; // in cells
    int width = 0;
    int height = 0;
};

ChoiceLayout choice_layout(const WindowSpec& spec, TextLines lines, const Choice* choices)
{
    const UiState& s = ui_state();
    ChoiceLayout l;
    l.line_count = line_count(lines);
    // Stops at the choice with a null text, so the array must end with one. Null `choices` gives
    // an empty column.
    while (choices != nullptr && choices[l.choice_count].text != nullptr) {
        l.widest_choice = std::max(l.widest_choice, text_length(choices[l.choice_count].text));
        ++l.choice_count;
    }
    // A widest line of 10 and a widest choice of 9 give max(10, 13) = 13 cells, and the window is
    // then 15 cells wide with its margins.
    l.text_width = std::max(widest_line(spec, lines), l.widest_choice + 4);
    l.width = (l.text_width + 2) * s.cell_width();
    // The lines start at row 2, and the choices at row line_count + 3 after a blank row. Two lines
    // and three choices fill rows 2 to 3 and 5 to 7, which leaves one row free in a height of 9.
    l.height = (l.line_count + l.choice_count + 4) * s.cell_height() + 2;
    return l;
}

// The column of choices as drawn: where it stands and each one's hot letter.
struct ChoiceColumn {
    int top = 0;
    int left = 0;
    int width = 0;
    // In the order of the choices, in upper case. Its size also tells run_choices how many choices
    // there are.
    std::vector<int> hot_letters;
};

ChoiceColumn draw_choices(const WindowSpec& spec, const ChoiceLayout& l, const WindowPlace& place,
                          const Choice* choices)
{
    const UiState& s = ui_state();
    ChoiceColumn column;
    column.top = place.top + (l.line_count + 3) * s.cell_height() + 2;
    // The column is centred as a block, so that the marks stand in one line below each other. The
    // difference can't be negative, since choice_layout made text_width at least widest_choice +
    // 4.
    column.left = place.left + s.cell_width() + (s.cell_width() * (l.text_width - l.widest_choice - 4)) / 2;
    column.width = (l.widest_choice + 4) * s.cell_width();
    column.hot_letters.resize(static_cast<std::size_t>(l.choice_count));
    for (int i = 0; i < l.choice_count; ++i) {
        const int row = column.top + i * s.cell_height();
        const Choice& choice = choices[i];
        window_text(row, column.left, spec.colors.text_color, "( ) ");
        window_text(row, column.left + 4 * s.cell_width(), spec.colors.text_color, choice.text);
        // An index outside the text is pulled back into it: 9 in a five-letter text becomes 4. An
        // empty text gives 0, which reads its closing NUL.
        const int hot = std::clamp<int>(choice.hot_index, 0, std::max(text_length(choice.text) - 1, 0));
        const int letter = static_cast<unsigned char>(choice.text[hot]);
        window_char(row, column.left + (hot + 4) * s.cell_width(), spec.colors.hot_color, letter);
        column.hot_letters[static_cast<std::size_t>(i)] = ui_upper(letter);
    }
    return column;
}

// The keys and clicks of a choice window until a choice is taken (its
// index) or the window is cancelled (-1); the mark moves as they go.
int run_choices(const WindowSpec& spec, const ChoiceColumn& column, int current)
{
    const UiState& s = ui_state();
    const int m = static_cast<int>(column.hot_letters.size());
    // The range check lets the calls below run with no choices at all, when `marked` is 0 but
    // there is no row to draw on.
    auto draw_mark = [&](int i, bool on) {
        if (i < 0 || i >= m)
            return;
        ui_hide_cursor();
        const int row = column.top + i * s.cell_height();
        window_char(row, column.left + s.cell_width(), on ? spec.colors.text_color : spec.colors.fill_color,
                    on ? bullet : full_block);
        ui_show_cursor();
    };
    // An unusable `current` marks the first choice instead. ui_choose still hands the original
    // value back on a cancel.
    int marked = current >= 0 && current < m ? current : 0;
    draw_mark(marked, true);
    // ui_choose leaves the cursor to this call, which comes after the first mark so that the
    // window is complete when the cursor appears.
    ui_show_cursor();
    auto move_mark = [&](int to) {
        ui_hide_cursor();
        draw_mark(marked, false);
        marked = to;
        draw_mark(marked, true);
        ui_show_cursor();
    };

    bool clicked_before = false;
    std::uint64_t last_click = 0;
    int taken = -1;
    bool cancelled = false;
    while (taken < 0 && !cancelled) {
        const WindowInput input = window_poll();
        const KeyCode key = input.code;
        if (input.cancels()) {
            cancelled = true;
        } else if (input.kind == WindowInput::key && m > 0) {
            if (key == key_up || key == key_shift_tab) {
                move_mark((marked + m - 1) % m);
            } else if (key == key_down || key == key_tab) {
                move_mark((marked + 1) % m);
            } else if (key == key_enter || key == key_space) {
                taken = marked;
            } else {
                const int letter = ui_key_letter(key);
                // The search runs on after a match, so of several choices with the same letter the
                // last is taken. A letter takes its choice at once, without Enter.
                for (int i = 0; i < m; ++i)
                    if (letter != 0 && column.hot_letters[static_cast<std::size_t>(i)] == letter)
                        taken = i;
            }
        } else if (input.kind == WindowInput::left_press) {
            // The position is read after the release, so the row that counts is the one under the
            // mouse when the button is let go.
            window_wait_release();
            int held = 0, x = 0, y = 0;
            ui_mouse_position(held, x, y);
            // The right and bottom edges are outside here, which keeps the row below between 0 and
            // m - 1. With no choices the area is empty.
            if (x < column.left || x >= column.left + column.width || y < column.top
                || y >= column.top + m * s.cell_height())
                continue;
            const int r = (y - column.top) / s.cell_height();
            const std::uint64_t now = ui_milliseconds();
            // A second click takes the choice if it lands on the marked row in time. The first
            // click on a row that was already marked starts the timing and takes nothing, because
            // clicked_before is still false.
            if (r == marked && clicked_before && now - last_click <= ui_double_click_ms) {
                taken = r;
            } else {
                move_mark(r);
                clicked_before = true;
                last_click = now;
            }
        }
    }
    // A letter can take a choice that isn't marked, so the mark is moved there before the window
    // closes.
    if (!cancelled && taken != marked)
        move_mark(taken);
    return cancelled ? -1 : taken;
}

} // namespace

std::int16_t ui_choose(const WindowSpec& spec, TextLines lines, const Choice* choices, int current)
{
    const ChoiceLayout layout = choice_layout(spec, lines, choices);
    WindowPlace place;
    // Without a window the answer is the same as for a cancel: `current` unchanged, even when it
    // is no valid index.
    if (!window_open(spec, layout.height, layout.width, false, ui_storage_message_window, place)) {
        ui_show_cursor();
        return static_cast<std::int16_t>(current);
    }
    draw_lines(spec, lines, place, layout.text_width);
    const ChoiceColumn column = draw_choices(spec, layout, place, choices);
    const int taken = run_choices(spec, column, current);
    window_close();
    return static_cast<std::int16_t>(taken < 0 ? current : taken);
}
