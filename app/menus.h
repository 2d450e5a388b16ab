// The menu bar of nuvek and its item lists, as static tables, and their
// adaptation to the display and to a capture board at start-up.
#pragma once

#include "ui/ui.h"

extern MenuBar menu_bar;

// Index of each menu in the bar and of the items the program touches.
constexpr int menu_file = 0;
constexpr int menu_options = 1;
constexpr int menu_palette = 2;
constexpr int menu_misc = 3;
constexpr int menu_capture = 4;
constexpr int misc_scrollbars_visible = 6;
constexpr int misc_mouse_cursor_visible = 7;

// The Options (and on 2 colours the Palette) list for the display's colours;
// with a capture board the Capture menu in the fifth slot.
void menus_adapt(int display_colors, bool capture_board);

MenuItem& misc_item(int index);
// The state of the Fine Colours item in the Options list in use.
bool fine_colors_item_on();
