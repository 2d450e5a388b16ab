// The window and menu library: the menu bar across the top of the screen,
// the pull-down menus under it and the one event call the program's main
// loop makes over and over. The event call does the whole of menu
// navigation (keyboard and mouse), runs a chosen item's action itself and
// hands back only what the menus did not consume.
//
// The MenuBar, Menu and MenuItem tables belong to the program (static
// tables it fills); the library keeps a pointer to the bar and flips the
// state of toggle items. Screen coordinates are pixels from the top left,
// row before column, height before width; colours are palette indices.
#pragma once

#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/devices/drop.h"
#include "platform/devices/keyboard.h"
#include "ui/window_colors.h"

#include <cstdint>

enum class MenuKind : std::int16_t {
    Menu = 0,
    End = 3, // ends the array of menus
};

enum class MenuItemKind : std::int16_t {
    Action = 0,
    Toggle = 1,    // shows a check mark while its state is 1
    Separator = 2, // a line; never highlighted or chosen
    End = 3,       // ends the list of items
};

enum class MenuEventKind : std::int16_t {
    Key = 0,        // a key no menu consumed
    Mouse = 1,      // a button went down outside the menus
    MenuChoice = 2, // an item was chosen (its action has run) or a pull-down cancelled
    BarHidden = 3,
    BarShown = 4,
    FileDropped = 5, // a file was dropped onto the window: drop_take gives its path
};

using MenuAction = void (*)();

struct MenuItem {
    MenuItemKind kind = MenuItemKind::End;
    const char* text = nullptr;    // with its key hint: " Load image...      (Alt-L) "
    std::int16_t hot_index = 0;    // the letter of text drawn in the hot colour
    std::int16_t hot_letter = 0;   // chooses the item while its pull-down is open, any case
    KeyCode key = 0;               // runs the item at any time through the event call; 0 = none
    std::int16_t flag = 0;         // 1 on items, 0 on separators; not read by the library
    std::int16_t state = 0;        // toggles: 1 = on; flipped by the library when chosen
    MenuAction action = nullptr;   // required for actions, may be null for toggles
    // A toggle whose on/off another record owns: its check mark reads this
    // instead of state, and choosing it leaves state alone (the action
    // changes the record).
    bool (*checked)() = nullptr;
};

struct Menu {
    MenuKind kind = MenuKind::End;
    const char* title = nullptr;   // padded with a space on each side: " File "
    std::int16_t hot_index = 0;
    std::int16_t hot_letter = 0;   // capital letter opening the menu with Alt
    MenuItem* items = nullptr;     // ended by an item of kind End
};

constexpr int ui_menu_limit = 20;

struct MenuBar {
    WindowColors colors;
    // The same code in both: that key toggles the bar.
    KeyCode hide_key = 0;
    KeyCode show_key = 0;
    Menu* menus = nullptr;         // ended by a menu of kind End; at most 20 menus
};

// What the event call reports: a kind and three words whose meaning the
// kind gives. Made and read by name, never by word.
struct MenuEvent {
    MenuEventKind kind = MenuEventKind::Key;
    std::int16_t a = 0;
    std::int16_t b = 0;
    std::int16_t c = 0;

    static constexpr MenuEvent key_press(KeyCode code)
    {
        return {MenuEventKind::Key, static_cast<std::int16_t>(code), 0, 0};
    }
    static constexpr MenuEvent mouse_down(int x, int y, int buttons)
    {
        return {MenuEventKind::Mouse, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                static_cast<std::int16_t>(buttons)};
    }
    static constexpr MenuEvent choice(int menu, int item)
    {
        return {MenuEventKind::MenuChoice, static_cast<std::int16_t>(menu), static_cast<std::int16_t>(item), 0};
    }
    // A pull-down closed without a choice.
    static constexpr MenuEvent no_choice() { return choice(-1, 0); }
    static constexpr MenuEvent file_dropped() { return {MenuEventKind::FileDropped, 0, 0, 0}; }

    // Key; also BarHidden and BarShown when a key toggled the bar.
    KeyCode key() const { return static_cast<KeyCode>(a); }
    // Mouse: where the button went down and the buttons held (bit 0 left,
    // bit 1 right, bit 2 middle).
    int x() const { return a; }
    int y() const { return b; }
    int buttons() const { return c; }
    // MenuChoice: the menu (-1 when the pull-down was cancelled) and its item.
    int menu() const { return a; }
    int item() const { return b; }
};

// Called when a screen area can't be saved (25 areas open, or no memory for
// one); not expected to return. The code says which window it was: the
// library passes the ui_storage_ codes below.
using StorageExhaustedHandler = void (*)(int code);
constexpr int ui_storage_menu_bar = 7;
constexpr int ui_storage_pull_down = 8;

// What the library is set up with.
struct UiSettings {
    MenuBar* bar = nullptr;        // the program's table, or none
    // The caller's font, which must outlive the library's use: it is read
    // where it is, never copied; its cell sizes the bar and the windows.
    const GfxFont* font = nullptr;
    int adapter_id = 0;            // chooses the cursor for the mode
    bool draw_bar = true;
    bool want_mouse = true;
    // Where the save-under stack keeps its areas: expanded memory, the swap
    // drive ('0' none) and the bytes kept free for it.
    bool use_ems = false;
    char swap_drive = '0';
    std::int32_t reserve = 0;
    int clear_color = 0;           // the screen is cleared to it
    StorageExhaustedHandler on_storage_exhausted = nullptr;
};

// Sets the save-under stack up, enters the mode of the graphics library's
// current driver (selected before), clears the screen, finds the mouse (with
// want_mouse) and chooses the cursor for the mode, shows it, takes the font's
// cell and, with draw_bar, draws the menu bar. 1 when a mouse is present,
// else 0.
std::int16_t ui_init(const UiSettings& settings);
// True when the mouse driver answered at set-up: the one record of the
// mouse's presence, which the program reads.
bool ui_has_mouse();
// Hides the cursor, removes the bar, resets the mouse and puts back the
// movement handler that was there before.
void ui_shutdown();

// The bar is shown and hidden only while no other window is open: its strip
// is the lowest area of the save-under stack.
void ui_show_menu_bar();
void ui_hide_menu_bar();
// True while the bar is shown for good: the one record of the bar's
// visibility, which the program reads for its layout. A hidden bar drawn
// only while the menu its Alt key opened is in use does not count.
bool ui_menu_bar_shown();
void ui_set_menu_colors(int text, int fill, int hot, int frame, int select_text, int select_fill);
void ui_set_cursor_color(int color);

// Every drawing routine brackets its drawing between these two, so the
// cursor never draws over a half-drawn screen. They nest: level 1 is
// visible, each hide goes one lower and is undone by one show. Without a
// mouse both do nothing.
void ui_hide_cursor();
void ui_show_cursor();
// Buttons (bit 0 left, bit 1 right, bit 2 middle, as held now) and the
// position in screen pixels.
void ui_mouse_position(int& buttons, int& x, int& y);

// The error beep (850 Hz for 40 ms, then 450 Hz for 20 ms): a key or a
// change was refused.
void ui_error_beep();

// Waits until something happens that the program must hear of and fills
// the event. The only routine that reads the menus' hot keys. A dropped
// file is reported only here, never inside a pull-down or a dialog.
void ui_get_event(MenuEvent& event);
