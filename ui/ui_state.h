// The library's one state record and the helpers its windows share (menus,
// message windows, the file selector): keys, the clock, the screen's size
// and the handler for a screen area that can't be saved. Internal to ui/.
#pragma once

#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "ui/ui.h"

#include <array>
#include <cstdint>

struct UiState {
    bool has_mouse = false; // the mouse driver answered the reset at set-up
    int cursor_level = 0;   // 1 = cursor visible; see ui_hide_cursor
    bool bar_visible = false;
    bool bar_for_now = false; // drawn only while a menu its Alt key opened is in use
    int menu_count = 0;     // menus counted when the bar was last drawn
    std::array<int, ui_menu_limit> title_x{};
    std::array<int, ui_menu_limit> hot_x{};
    std::array<int, ui_menu_limit> title_width{};

    struct PullDown {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int item_count = 0;
    } pull_down;

    int x_divisor = 1;      // mouse coordinates to screen pixels
    int y_divisor = 1;

    // The cursor chosen at set-up: the software cursor's routines, or the
    // mouse driver's own cursor (no colour setting).
    void (*cursor_show)() = nullptr;
    void (*cursor_hide)() = nullptr;
    void (*cursor_set_color)(int color) = nullptr;
    void (*cursor_position)(int& buttons, int& x, int& y) = nullptr;
    bool handler_installed = false;
    MouseHandlerSlot previous_handler; // put back at shutdown

    StorageExhaustedHandler on_storage_exhausted = nullptr;
    MenuBar* bar = nullptr;
    // The caller's font, read where it is: a font the program changes is the
    // one the windows are drawn with. The driver is the graphics library's
    // current one (gfx_driver()), read the same way.
    const GfxFont* font = nullptr;

    // The font's character cell (8 x 8 before set-up) and the screen's size
    // (none before a driver is selected).
    [[nodiscard]] int cell_height() const { return font != nullptr ? font->glyph_height : 8; }
    [[nodiscard]] int cell_width() const { return font != nullptr ? font->glyph_width : 8; }
    [[nodiscard]] int display_width() const { return gfx_driver().width; }
    [[nodiscard]] int display_height() const { return gfx_driver().height; }
};

UiState& ui_state();

// Calls the program's handler for a screen area that could not be saved.
// Should the handler return, the caller gives the window up.
void ui_storage_exhausted(int code);

// The keyboard as the windows read it: a key is waiting (nothing removed),
// and wait for and remove the next key. When no key can ever come (no
// window, the script over) a key counts as waiting and ui_read_key gives the
// keyboard's stand-ins (the close request, Esc), so no wait spins for ever.
[[nodiscard]] bool ui_key_ready();
KeyCode ui_read_key();
// ui_read_key for a modal window (message, choice, file selector): the
// window's close request is answered as Esc there and stays waiting, so
// that each window round it closes in turn and the main loop then runs Exit.
KeyCode ui_read_modal_key();
// A key's character (low byte) in upper case, for comparing hot letters.
int ui_key_letter(KeyCode key);
// Upper case of a character code (ASCII letters only).
int ui_upper(int character);

// Milliseconds of the platform clock, for double clicks.
std::uint64_t ui_milliseconds();
// Two clicks no further apart than this are a double click.
constexpr std::uint64_t ui_double_click_ms = 500;

// The drawing of menu m's pull-down (its box and items, its title and first
// item highlighted) and the closing that puts the screen back; the event
// call runs them, and the benchmark measures them alone. false when the box
// could not be saved (the program's handler was called).
bool ui_draw_pull_down(int menu);
void ui_close_pull_down(int menu);

// Clips a window to the screen: one larger than the screen is placed at
// the top left; what is left past the right or bottom edge is cut off.
void ui_fit_on_screen(int& row, int& column, int& height, int& width);
