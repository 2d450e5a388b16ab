// The save-under stack: the screen rectangles under open windows, kept row
// by row in row stores and put back when the windows close, most recent
// first. At most 25 areas are open at once.
#pragma once

#include <cstdint>

constexpr int save_under_depth_limit = 25;

// Keeps the EMS switch, swap drive and reserve for every later area's store
// and empties the stack.
void save_under_init(int use_ems, char swap_drive, std::int32_t reserve);
// Saves the rectangle, paints it in the fill colour and, with the border
// flag, frames it in the border colour. 0, or -1 (nothing drawn) when 25
// areas are open or the store can't be made.
[[nodiscard]] int save_under_open(int row, int column, int height, int width, int border_colour, int fill_colour,
                                  int border_flag);
// Restores the most recent area and frees its store; nothing when none is open.
void save_under_close();
int save_under_depth();
