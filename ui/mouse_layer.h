// The mouse layer: the few questions the program asks the mouse driver.
// Each query asks the driver afresh; the layer keeps no state. A button is
// down while it is held or when it was pressed since the last query of that
// same button, so a quick click between two polls is seen once, and a query
// of one button never uses up another's click.
#pragma once

constexpr int mouse_left = 1;
constexpr int mouse_right = 2;
constexpr int mouse_middle = 4;

bool left_button_down();
bool right_button_down();
bool middle_button_down();
// Left, middle or right, asked in this order with one query each.
bool any_button_down();
// Returns once no button is down, so a click handler never sees one press
// twice.
void wait_buttons_released();
