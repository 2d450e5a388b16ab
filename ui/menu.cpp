// The event call and the pull-down menus: hot keys, the bar's hide and show
// keys, Alt-letters, and navigation of a pull-down by keyboard and mouse.
#include "graphics/save_under.h"
#include "ui/keys.h"
#include "ui/mouse_layer.h"
#include "ui/ui.h"
#include "ui/ui_state.h"

#include <algorithm>
#include <cstring>

namespace {

// Alt-A ... Alt-Z, indexed by letter.
constexpr KeyCode alt_letter_keys[26] = {0x1E00, 0x3000, 0x2E00, 0x2000, 0x1200, 0x2100, 0x2200, 0x2300, 0x1700,
                                         0x2400, 0x2500, 0x2600, 0x3200, 0x3100, 0x1800, 0x1900, 0x1000, 0x1300,
                                         0x1F00, 0x1400, 0x1600, 0x2F00, 0x1100, 0x2D00, 0x1500, 0x2C00};

constexpr int check_mark = 251;

// Gives the capital letter of an Alt key, or 0 for any other key, so the caller can test the
// result directly. 0x2100 stands at index 5 of the table and gives 'F'.
int alt_letter(KeyCode key)
{
    for (int i = 0; i < 26; ++i)
        if (alt_letter_keys[i] == key)
            return 'A' + i;
    return 0;
}

// A null text counts as length 0, so the checks of a hot index against the length also turn down a
// missing title or item text.
int text_length(const char* text) { return text != nullptr ? static_cast<int>(std::strlen(text)) : 0; }

// Counts up to the End entry, which the item list must have; a menu without a list has no items.
int item_count(const Menu& menu)
{
    int n = 0;
    while (menu.items != nullptr && menu.items[n].kind != MenuItemKind::End)
        ++n;
    return n;
}

// The range is tested before the item is read, so callers may pass -1 or a row past the end and
// get false.
bool selectable(const Menu& menu, int item)
{
    return item >= 0 && item < item_count(menu) && menu.items[item].kind != MenuItemKind::Separator;
}

// A toggle without a `checked` callback keeps its own state, flipped before the action runs so
// that the action sees the new value. With a callback the state is left alone, since the mark is
// drawn from the callback's answer.
void run_item(MenuItem& item)
{
    if (item.kind == MenuItemKind::Toggle && item.checked == nullptr)
        item.state = static_cast<std::int16_t>(item.state == 1 ? 0 : 1);
    if (item.action != nullptr)
        item.action();
}

// The menu whose title lies under x on the bar, or -1.
int title_under(const UiState& s, int x)
{
    for (int k = 0; k < s.menu_count; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        // Both edges count: a title at 8 of width 40 is hit from x = 8 to x = 48. Where two titles
        // share a column, the one earlier in the bar wins.
        if (s.title_x[slot] <= x && x <= s.title_x[slot] + s.title_width[slot])
            return k;
    }
    return -1;
}

void draw_title(const UiState& s, int m, bool selected)
{
    const WindowColors& colors = s.bar->colors;
    const Menu& menu = s.bar->menus[m];
    const auto slot = static_cast<std::size_t>(m);
    gfx_driver().fill_rect(0, static_cast<GfxCoord>(s.title_x[slot]), static_cast<GfxCoord>(s.cell_height()),
                        static_cast<GfxCoord>(s.title_width[slot]),
                        selected ? colors.select_fill_color : colors.fill_color);
    if (menu.title == nullptr)
        return;
    gfx_draw_text(0, s.title_x[slot], selected ? colors.select_text_color : colors.text_color, *s.font, menu.title);
    // The hot letter is drawn over the title already there, in its own colour; a selected title
    // stays in one colour. The cast keeps character codes above 127 from turning negative.
    if (!selected && menu.hot_index >= 0 && menu.hot_index < text_length(menu.title))
        gfx_draw_char(0, s.hot_x[slot], colors.hot_color, *s.font,
                      static_cast<unsigned char>(menu.title[menu.hot_index]));
}

// The items start below the bar and two pixels of margin: with cells 16 high, item 0 is at y = 18
// and item 1 at y = 34. item_under inverts this sum, so the two must change together.
int item_row(const UiState& s, int item) { return s.cell_height() + 2 + item * s.cell_height(); }

// One item of the open pull-down, highlighted or in the normal colours.
void draw_item(const UiState& s, const Menu& menu, int i, bool selected)
{
    const WindowColors& colors = s.bar->colors;
    const MenuItem& item = menu.items[i];
    const UiState::PullDown& box = s.pull_down;
    const int y = item_row(s, i);
    if (item.kind == MenuItemKind::Separator) {
        // A frame in the fill colour would make the separator invisible, so the text colour is
        // taken then.
        const int colour = colors.frame_color == colors.fill_color ? colors.text_color : colors.frame_color;
        gfx_driver().fill_span(static_cast<GfxCoord>(y + s.cell_height() / 2), static_cast<GfxCoord>(box.x),
                            static_cast<GfxCoord>(box.width), static_cast<GfxCoord>(colour));
        return;
    }
    const int text_colour = selected ? colors.select_text_color : colors.text_color;
    if (item.text != nullptr) {
        gfx_draw_text(y, box.x, text_colour, *s.font, item.text);
        if (!selected && item.hot_index >= 0 && item.hot_index < text_length(item.text))
            gfx_draw_char(y, box.x + item.hot_index * s.cell_width(), colors.hot_color, *s.font,
                          static_cast<unsigned char>(item.text[item.hot_index]));
    }
    // The callback, when there is one, decides about the mark, and `state` is not looked at. The
    // mark's cell starts two cells and a pixel before the right edge: at box.x + 63 for a box 80
    // wide with cells of 8.
    if (item.kind == MenuItemKind::Toggle && (item.checked != nullptr ? item.checked() : item.state == 1))
        gfx_draw_char(y, box.x + box.width - 2 * s.cell_width() - 1, text_colour, *s.font, check_mark);
}

// Moves the highlight from one item to another; -1 on either side means none. It only draws, so
// the caller must keep the new item itself and pass it as `previous` next time, or the old row
// stays highlighted.
void set_highlight(const UiState& s, const Menu& menu, int previous, int next)
{
    // follow_until_released calls this on every round over an item, so an unchanged item must not
    // be redrawn.
    if (previous == next)
        return;
    ui_hide_cursor();
    if (previous >= 0) {
        // draw_item paints no background, so the row is filled first. The fill stays one pixel
        // inside the box on each side.
        gfx_driver().fill_rect(static_cast<GfxCoord>(item_row(s, previous)), static_cast<GfxCoord>(s.pull_down.x + 1),
                            static_cast<GfxCoord>(s.cell_height()), static_cast<GfxCoord>(s.pull_down.width - 2),
                            s.bar->colors.fill_color);
        draw_item(s, menu, previous, false);
    }
    if (next >= 0) {
        gfx_driver().fill_rect(static_cast<GfxCoord>(item_row(s, next)), static_cast<GfxCoord>(s.pull_down.x + 1),
                            static_cast<GfxCoord>(s.cell_height()), static_cast<GfxCoord>(s.pull_down.width - 2),
                            s.bar->colors.select_fill_color);
        draw_item(s, menu, next, true);
    }
    ui_show_cursor();
}

// Draws the pull-down of menu m; false when its box could not be saved.
bool open_pull_down(UiState& s, int m)
{
    const Menu& menu = s.bar->menus[m];
    const int n = item_count(menu);
    int longest = 0;
    for (int i = 0; i < n; ++i)
        if (menu.items[i].kind != MenuItemKind::Separator)
            longest = std::max(longest, text_length(menu.items[i].text));
    UiState::PullDown& box = s.pull_down;
    box.item_count = n;
    // At least 2, because set_highlight fills rows of width - 2, which must not go negative for a
    // menu without texts.
    box.width = std::max(longest * s.cell_width(), 2);
    // Two pixels of margin above the items and two below.
    box.height = n * s.cell_height() + 4;
    box.y = s.cell_height();
    box.x = s.title_x[static_cast<std::size_t>(m)];
    if (box.x + box.width >= s.display_width())
        box.x = s.display_width() - box.width;
    // Never past the screen: a pull-down wider than it starts at the left
    // edge, and what goes past the right or bottom edge is cut off.
    box.x = std::max(box.x, 0);
    box.width = std::min(box.width, s.display_width() - box.x);
    box.height = std::max(std::min(box.height, s.display_height() - box.y), 1);

    ui_hide_cursor();
    const WindowColors& colors = s.bar->colors;
    // The box is saved before anything is drawn, so a failure leaves the bar's title unselected
    // and needs no undoing. The mouse cursor has to come back on this way out as well.
    if (save_under_open(box.y, box.x, box.height, box.width, colors.frame_color, colors.fill_color, 1) != 0) {
        ui_storage_exhausted(ui_storage_pull_down);
        ui_show_cursor();
        return false;
    }
    draw_title(s, m, true);
    for (int i = 0; i < n; ++i)
        draw_item(s, menu, i, false);
    ui_show_cursor();
    return true;
}


// The next item that is no separator, stepping by +1 or -1 and wrapping;
// -1 when the menu has none.
int step_item(const Menu& menu, int from, int step)
{
    const int n = item_count(menu);
    if (n == 0)
        return -1;
    // Up to n steps, so the last item tried is `from` itself: a menu with a single selectable item
    // returns to it.
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, hence the added n: one step up
        // from item 0 of 5 gives -1, then 4.
        const int i = ((from + step * k) % n + n) % n;
        if (selectable(menu, i))
            return i;
    }
    return -1;
}

// step_item begins beside its starting item, so item 0 is tested on its own first. An empty menu
// gives -1.
int first_item(const Menu& menu) { return selectable(menu, 0) ? 0 : step_item(menu, 0, 1); }

int last_item(const Menu& menu)
{
    const int n = item_count(menu);
    return selectable(menu, n - 1) ? n - 1 : step_item(menu, n - 1, -1);
}

// The item of the pull-down under (x, y), or -1.
int item_under(const UiState& s, const Menu& menu, int x, int y)
{
    const UiState::PullDown& box = s.pull_down;
    if (x < box.x || x >= box.x + box.width || y < box.y || y >= box.y + box.height)
        return -1;
    // With cells 16 high, y = 18 to 33 gives row 0, while the margin at 16 and 17 gives -1. The
    // lower margin gives the row after the last item; selectable refuses both.
    const int row = (y - 2) / s.cell_height() - 1;
    return selectable(menu, row) ? row : -1;
}

// Unlike item_under, this also accepts the margins and separators, so that a press there can be
// ignored instead of closing the pull-down.
bool inside_box(const UiState& s, int x, int y)
{
    const UiState::PullDown& box = s.pull_down;
    return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
}

// Holds the highlight under the pointer while the buttons are down; the
// item highlighted when they come up is the one chosen.
int follow_until_released(const UiState& s, const Menu& menu, int highlighted)
{
    for (;;) {
        int buttons = 0, x = 0, y = 0;
        ui_mouse_position(buttons, x, y);
        if ((buttons & (mouse_left | mouse_right | mouse_middle)) == 0)
            break;
        const int under = item_under(s, menu, x, y);
        // Off the items the last highlight stays, so letting go outside the box or on a separator
        // still chooses that item.
        if (under >= 0) {
            set_highlight(s, menu, highlighted, under);
            highlighted = under;
        }
    }
    wait_buttons_released();
    return highlighted;
}

// Stay keeps run_pull_down waiting; the other three make it close the box before they are acted
// on.
enum class Step { Stay, Choose, Cancel, Switch };

struct Outcome {
    Step step = Step::Stay;
    // Read only with Choose and Switch.
    int target = 0; // the item chosen, or the menu switched to
};

// Turns one key into an outcome. Keys that only move the highlight redraw it, update `highlighted`
// for the caller and return Stay; Enter and Space without a highlighted item do nothing.
Outcome pull_down_key(const UiState& s, const Menu& menu, int m, int& highlighted, KeyCode key)
{
    switch (key) {
    case key_esc: return {Step::Cancel, 0};
    case key_enter:
    case key_space: return highlighted >= 0 ? Outcome{Step::Choose, highlighted} : Outcome{};
    case key_home: set_highlight(s, menu, highlighted, first_item(menu)); highlighted = first_item(menu); return {};
    case key_end: set_highlight(s, menu, highlighted, last_item(menu)); highlighted = last_item(menu); return {};
    case key_up:
    case key_down: {
        const int next = step_item(menu, highlighted < 0 ? 0 : highlighted, key == key_up ? -1 : 1);
        set_highlight(s, menu, highlighted, next);
        highlighted = next;
        return {};
    }
    // Adding the count less one avoids a negative remainder: left from menu 0 of 4 gives 3.
    case key_left: return {Step::Switch, (m + s.menu_count - 1) % s.menu_count};
    case key_right: return {Step::Switch, (m + 1) % s.menu_count};
    default: break;
    }
    const int letter = ui_key_letter(key);
    if (letter == 0)
        return {};
    int chosen = -1;
    // The search does not stop at a match, so of several items with the same hot letter the last
    // is chosen.
    for (int i = 0; i < item_count(menu); ++i)
        if (selectable(menu, i) && ui_upper(menu.items[i].hot_letter) == letter)
            chosen = i;
    return chosen >= 0 ? Outcome{Step::Choose, chosen} : Outcome{};
}

// A left press on an item follows the pointer until release and then chooses; a right press
// cancels.
Outcome pull_down_mouse(const UiState& s, const Menu& menu, int m, int& highlighted)
{
    if (left_button_down()) {
        int buttons = 0, x = 0, y = 0;
        ui_mouse_position(buttons, x, y);
        if (!inside_box(s, x, y)) {
            // title_under looks at x alone, so presses below the bar must be sorted out first. On
            // the bar, another menu's title switches to it, while the open menu's own title or a
            // gap changes nothing.
            if (y >= s.cell_height())
                return {Step::Cancel, 0};
            const int k = s.bar_visible ? title_under(s, x) : -1;
            return k >= 0 && k != m ? Outcome{Step::Switch, k} : Outcome{};
        }
        const int under = item_under(s, menu, x, y);
        if (under < 0)
            return {};
        set_highlight(s, menu, highlighted, under);
        highlighted = follow_until_released(s, menu, under);
        return {Step::Choose, highlighted};
    }
    if (right_button_down())
        return {Step::Cancel, 0};
    return {};
}

// Runs the pull-down of menu m until an item is chosen or it is cancelled,
// then runs the chosen item.
void run_pull_down(UiState& s, int m, MenuEvent& event)
{
    // Stays the answer when the user cancels or when a box cannot be drawn, be it the first or one
    // switched to.
    event = MenuEvent::no_choice();
    for (;;) {
        Menu& menu = s.bar->menus[m];
        if (!ui_draw_pull_down(m))
            return;
        // Must be the item ui_draw_pull_down has just highlighted, as the next set_highlight
        // restores the row named here.
        int highlighted = first_item(menu);
        Outcome outcome;
        while (outcome.step == Step::Stay) {
            // The window's close request closes the pull-down and stays
            // waiting, so that the event call then runs Exit.
            if (ui_key_ready())
                outcome = pull_down_key(s, menu, m, highlighted, ui_read_modal_key());
            else if (s.has_mouse)
                outcome = pull_down_mouse(s, menu, m, highlighted);
        }
        // Closed before the action runs, so that the action finds the screen as it was without the
        // pull-down.
        ui_close_pull_down(m);
        if (outcome.step == Step::Switch) {
            m = outcome.target;
            continue;
        }
        if (outcome.step == Step::Choose) {
            event = MenuEvent::choice(m, outcome.target);
            run_item(menu.items[outcome.target]);
        }
        return;
    }
}

// Changes only the event's kind. The result is true in both cases, so key_event can return it as a
// handled key.
bool toggle_bar(UiState& s, MenuEvent& event)
{
    if (s.bar_visible) {
        ui_hide_menu_bar();
        event.kind = MenuEventKind::BarHidden;
    } else {
        ui_show_menu_bar();
        // A bar that could not be saved is not there (should the program's
        // handler for that return).
        event.kind = s.bar_visible ? MenuEventKind::BarShown : MenuEventKind::BarHidden;
    }
    return true;
}

// Handles one key; false when it was dropped and the call goes on waiting.
bool key_event(UiState& s, KeyCode key, MenuEvent& event)
{
    const MenuBar& bar = *s.bar;
    // The answer unless something below replaces it, so a key that no menu takes reaches the
    // program as a plain key press.
    event = MenuEvent::key_press(key);
    // One key for both purposes must be tested first, or the hide test below would drop it
    // whenever the bar is hidden.
    if (key == bar.hide_key && bar.hide_key == bar.show_key)
        return toggle_bar(s, event);
    if (key == bar.hide_key) {
        if (!s.bar_visible)
            return false;
        return toggle_bar(s, event);
    }
    if (key == bar.show_key) {
        if (s.bar_visible)
            return false;
        return toggle_bar(s, event);
    }
    // Has to come before the hot key search, where an item whose key is 0 would match it.
    if (key == 0)
        return true;
    for (int m = 0; m < s.menu_count; ++m) {
        Menu& menu = bar.menus[m];
        for (int i = 0; menu.items != nullptr && menu.items[i].kind != MenuItemKind::End; ++i) {
            // Hot keys work whether or not the bar is shown, and the first item with the key wins.
            if (menu.items[i].key != key)
                continue;
            event = MenuEvent::choice(m, i);
            run_item(menu.items[i]);
            return true;
        }
    }
    if (const int letter = alt_letter(key)) {
        // A hidden bar is drawn afresh, which counts the menus again.
        const int limit = s.bar_visible ? s.menu_count : ui_menu_limit;
        for (int m = 0; m < limit && bar.menus != nullptr && bar.menus[m].kind != MenuKind::End; ++m) {
            if (ui_upper(bar.menus[m].hot_letter) != letter)
                continue;
            const bool shown_for_now = !s.bar_visible;
            if (shown_for_now) {
                ui_show_menu_bar();
                // Set only when the bar really came up, since showing it can fail.
                s.bar_for_now = s.bar_visible;
            }
            // Checked again because showing the bar may have failed or counted fewer menus than
            // the limit searched. The pull-down is then skipped and the event remains the key
            // press.
            if (s.bar_visible && m < s.menu_count)
                run_pull_down(s, m, event);
            if (shown_for_now)
                ui_hide_menu_bar();
            return true;
        }
    }
    return true;
}

} // namespace

bool ui_draw_pull_down(int menu)
{
    UiState& s = ui_state();
    if (!open_pull_down(s, menu))
        return false;
    // open_pull_down drew every item in the normal colours, so there is no previous row to
    // restore.
    set_highlight(s, s.bar->menus[menu], -1, first_item(s.bar->menus[menu]));
    return true;
}

// Belongs to a ui_draw_pull_down that returned true: it closes the save-under opened there and
// draws the title unselected again.
void ui_close_pull_down(int menu)
{
    const UiState& s = ui_state();
    ui_hide_cursor();
    save_under_close();
    draw_title(s, menu, false);
    ui_show_cursor();
}

// Waits until there is something to report, looking at drops first, then keys, then the mouse.
// Menu actions run inside this call, before it returns their choice.
void ui_get_event(MenuEvent& event)
{
    UiState& s = ui_state();
    for (;;) {
        if (drop_waiting()) {
            event = MenuEvent::file_dropped();
            return;
        }
        if (ui_key_ready()) {
            if (s.bar == nullptr) {
                event = MenuEvent::key_press(ui_read_key());
                return;
            }
            // False means a hide or show key that had nothing to do; the wait goes on without an
            // event.
            if (key_event(s, ui_read_key(), event))
                return;
            continue;
        }
        // A drop taken in by this poll is reported before the mouse's poll
        // could take in more.
        if (drop_waiting())
            continue;
        if (!s.has_mouse)
            continue;
        int held = 0, x = 0, y = 0;
        ui_mouse_position(held, x, y);
        // Two buttons held at once, not two quick clicks one after the other.
        if ((held & (mouse_left | mouse_right)) == (mouse_left | mouse_right)) {
            // The bar changes only after both buttons are up, and without a bar the double press
            // is ignored.
            wait_buttons_released();
            if (s.bar != nullptr) {
                toggle_bar(s, event);
                return;
            }
            continue;
        }
        if (left_button_down()) {
            ui_mouse_position(held, x, y);
            const int m = s.bar != nullptr && s.bar_visible && y <= s.cell_height() ? title_under(s, x) : -1;
            if (m >= 0) {
                run_pull_down(s, m, event);
                return;
            }
            // The button may be up again by the time the position is read, so the one pressed is
            // added to those still held.
            event = MenuEvent::mouse_down(x, y, held | mouse_left);
            return;
        }
        if (right_button_down()) {
            ui_mouse_position(held, x, y);
            event = MenuEvent::mouse_down(x, y, held | mouse_right);
            return;
        }
    }
}
