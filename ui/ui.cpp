// Set-up and shutdown of the library, the cursor bracketing, the mouse
// position, the menu bar and the helpers the windows share.
#include "ui/ui.h"
#include "graphics/cursor.h"
#include "graphics/save_under.h"
#include "platform/devices/mouse.h"
#include "platform/devices/timer.h"
#include "ui/keys.h"
#include "ui/ui_state.h"

#include <algorithm>
#include <cstring>

namespace {

// The modes whose cursor the mouse driver draws itself: show, hide and
// position by the driver.
void driver_cursor_position(int& buttons, int& x, int& y) { mdrv_state(buttons, x, y); }
void driver_cursor_show() { mdrv_show(); }
void driver_cursor_hide() { mdrv_hide(); }

// Fills in the function pointers that the show, hide, colour and position calls go through, so it
// must run before the first ui_show_cursor. It reads the display size, so the graphics mode has to
// be set by then.
void choose_cursor(UiState& s, int adapter_id)
{
    if (const CursorDriver* cursor = cursor_driver_for(adapter_id)) {
        cursor->init(s.display_width(), s.display_height());
        // The cursor starts out as visible but undrawn: hiding it first lets
        // the library's first show draw it.
        cursor->hide();
        s.cursor_show = cursor->show;
        s.cursor_hide = cursor->hide;
        s.cursor_set_color = cursor->set_colour;
        s.cursor_position = cursor->state;
        s.x_divisor = s.y_divisor = 1;
        // The handler replaced here is kept for ui_shutdown to put back; handler_installed records
        // that there is one to restore.
        s.previous_handler = mdrv_swap_handler({mdrv_event_moved, cursor->motion});
        s.handler_installed = true;
        mdrv_set_ratio(8, 16);
        return;
    }
    s.cursor_show = driver_cursor_show;
    s.cursor_hide = driver_cursor_hide;
    // With no colour routine, ui_set_cursor_color does nothing in these modes.
    s.cursor_set_color = nullptr;
    s.cursor_position = driver_cursor_position;
    // Scales the driver's coordinates down to screen pixels on small displays: a width of 320
    // gives 640 / 320 = 2, so a reported x of 638 becomes 319. The test for a size above 0
    // prevents a division by zero.
    s.x_divisor = s.display_width() > 0 && s.display_width() < 640 ? 640 / s.display_width() : 1;
    s.y_divisor = s.display_height() > 0 && s.display_height() < 200 ? 200 / s.display_height() : 1;
}

// Lays the titles side by side from x = 0 and records where each one stands. With 8-pixel cells a
// title of 6 characters takes 48 pixels, so the next starts at 48. A null title takes no width but
// still uses a slot, which keeps the slots in step with the menu indices.
void draw_titles(UiState& s)
{
    const MenuBar& bar = *s.bar;
    int x = 0;
    int i = 0;
    for (; bar.menus != nullptr && bar.menus[i].kind != MenuKind::End && i < ui_menu_limit; ++i) {
        const Menu& menu = bar.menus[i];
        const auto slot = static_cast<std::size_t>(i);
        const int length = menu.title != nullptr ? static_cast<int>(std::strlen(menu.title)) : 0;
        s.title_x[slot] = x;
        s.hot_x[slot] = x + menu.hot_index * s.cell_width();
        s.title_width[slot] = length * s.cell_width();
        // The hot letter is drawn a second time over the finished title. Its index is checked
        // against the length first, so an index outside the title leaves the title in one colour.
        if (menu.title != nullptr) {
            gfx_draw_text(0, x, bar.colors.text_color, *s.font, menu.title);
            if (menu.hot_index >= 0 && menu.hot_index < length)
                gfx_draw_char(0, s.hot_x[slot], bar.colors.hot_color, *s.font,
                              static_cast<unsigned char>(menu.title[menu.hot_index]));
        }
        x += s.title_width[slot];
    }
    s.menu_count = i;
}

} // namespace

UiState& ui_state()
{
    static UiState instance;
    return instance;
}

std::int16_t ui_init(const UiSettings& settings)
{
    UiState& s = ui_state();
    // Everything left from an earlier set-up is dropped before the new settings go in.
    s = UiState{};
    s.on_storage_exhausted = settings.on_storage_exhausted;
    save_under_init(settings.use_ems ? 1 : 0, settings.swap_drive, settings.reserve);

    gfx_set_mode();
    gfx_driver().clear_screen(static_cast<GfxCoord>(settings.clear_color));

    int buttons = 0;
    if (settings.want_mouse && mdrv_reset(buttons) == mdrv_installed) {
        s.has_mouse = true;
        // Level 0 is hidden, one show short of visible, so the ui_show_cursor below brings it to 1
        // and draws the cursor.
        s.cursor_level = 0;
        choose_cursor(s, settings.adapter_id);
    }
    ui_show_cursor();

    // Both pointers must be set before the bar is drawn, since draw_titles reads the titles and
    // the font through them.
    s.bar = settings.bar;
    s.font = settings.font;
    if (settings.draw_bar && s.bar != nullptr)
        ui_show_menu_bar();
    return static_cast<std::int16_t>(s.has_mouse ? 1 : 0);
}

bool ui_has_mouse() { return ui_state().has_mouse; }

void ui_shutdown()
{
    UiState& s = ui_state();
    // This hide stays in force: the hide and show inside ui_hide_menu_bar go from 0 to -1 and back
    // to 0, so the cursor is not drawn again.
    ui_hide_cursor();
    if (s.bar_visible)
        ui_hide_menu_bar();
    int buttons = 0;
    mdrv_reset(buttons);
    if (s.has_mouse && s.handler_installed) {
        mdrv_swap_handler(s.previous_handler);
        s.handler_installed = false;
    }
}

void ui_show_menu_bar()
{
    UiState& s = ui_state();
    if (s.bar == nullptr || s.bar_visible)
        return;
    // The cursor goes before the area is opened, so that its image is not saved as part of the
    // screen beneath the bar.
    ui_hide_cursor();
    int row = 0, column = 0, height = s.cell_height(), width = s.display_width();
    ui_fit_on_screen(row, column, height, width);
    // A result other than 0 means the strip could not be saved. If the handler returns, the cursor
    // is shown again and bar_visible stays false, so a later hide has no area to close.
    if (save_under_open(row, column, height, width, s.bar->colors.frame_color, s.bar->colors.fill_color, 0) != 0) {
        ui_storage_exhausted(ui_storage_menu_bar);
        ui_show_cursor();
        return;
    }
    draw_titles(s);
    s.bar_visible = true;
    ui_show_cursor();
}

void ui_hide_menu_bar()
{
    UiState& s = ui_state();
    s.bar_for_now = false;
    if (!s.bar_visible)
        return;
    ui_hide_cursor();
    // The call names no area, so the bar's strip must be the top of the stack here.
    save_under_close();
    s.bar_visible = false;
    ui_show_cursor();
}

bool ui_menu_bar_shown()
{
    const UiState& s = ui_state();
    return s.bar_visible && !s.bar_for_now;
}

void ui_set_menu_colors(int text, int fill, int hot, int frame, int select_text, int select_fill)
{
    UiState& s = ui_state();
    if (s.bar == nullptr)
        return;
    s.bar->colors.text_color = static_cast<std::int16_t>(text);
    s.bar->colors.fill_color = static_cast<std::int16_t>(fill);
    s.bar->colors.hot_color = static_cast<std::int16_t>(hot);
    s.bar->colors.frame_color = static_cast<std::int16_t>(frame);
    s.bar->colors.select_text_color = static_cast<std::int16_t>(select_text);
    s.bar->colors.select_fill_color = static_cast<std::int16_t>(select_fill);
    // The bar on screen still has the old colours, so it is taken down and drawn anew.
    if (s.bar_visible) {
        ui_hide_menu_bar();
        ui_show_menu_bar();
    }
}

void ui_set_cursor_color(int color)
{
    UiState& s = ui_state();
    if (s.has_mouse && s.cursor_set_color != nullptr)
        s.cursor_set_color(color);
}

void ui_hide_cursor()
{
    UiState& s = ui_state();
    if (!s.has_mouse)
        return;
    // Only the step from 1 to 0 reaches the cursor routine. Two nested hides go 1, 0, -1, and of
    // the two shows that undo them only the second, from 0 to 1, draws the cursor.
    if (s.cursor_level > 0 && s.cursor_hide != nullptr)
        s.cursor_hide();
    --s.cursor_level;
}

void ui_show_cursor()
{
    UiState& s = ui_state();
    if (!s.has_mouse)
        return;
    if (s.cursor_level == 0 && s.cursor_show != nullptr)
        s.cursor_show();
    ++s.cursor_level;
}

void ui_mouse_position(int& buttons, int& x, int& y)
{
    UiState& s = ui_state();
    // Without a cursor routine, as when no mouse was found, the caller gets zeros instead of unset
    // values.
    buttons = x = y = 0;
    if (s.cursor_position == nullptr)
        return;
    s.cursor_position(buttons, x, y);
    x /= std::max(s.x_divisor, 1);
    y /= std::max(s.y_divisor, 1);
}

void ui_storage_exhausted(int code)
{
    // A missing handler is ignored and a handler may return, so callers must still clean up after
    // this call.
    if (StorageExhaustedHandler handler = ui_state().on_storage_exhausted)
        handler(code);
}

// Nothing can answer once there is no window and the script is over: the
// keyboard's stand-in keys then end the wait instead of a spin for ever.
bool ui_key_ready() { return key_ready() || key_input_ended(); }

KeyCode ui_read_key() { return read_key(); }

// A close request reaches a dialog as Esc, which it can treat as a cancel. The request itself is
// put back, so that it is still there for a later reader once the dialog has gone.
KeyCode ui_read_modal_key()
{
    const KeyCode key = ui_read_key();
    if (key != key_close_request)
        return key;
    key_push(key);
    return key_esc;
}

// Only a to z change; other codes, accented letters included, come back as they are.
int ui_upper(int character) { return character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character; }

int ui_key_letter(KeyCode key) { return ui_upper(key & 0xFF); }

void ui_error_beep()
{
    tone(850, 40);
    tone(450, 20);
}

std::uint64_t ui_milliseconds() { return timer_milliseconds(); }

// Moves the area back onto the screen before cutting its size. With a limit of 200, start 190 and
// size 20 give start 180 with the size kept, while start 0 and size 250 give start 0 and size 200.
// A negative start becomes 0.
void ui_fit_on_screen(int& row, int& column, int& height, int& width)
{
    const UiState& s = ui_state();
    auto fit = [](int& start, int& size, int limit) {
        if (start + size > limit)
            start = limit - size;
        start = std::max(start, 0);
        size = std::max(std::min(size, limit - start), 0);
    };
    fit(row, height, s.display_height());
    fit(column, width, s.display_width());
}
