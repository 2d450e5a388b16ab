// Stand-ins for the message and view services until they land.
#pragma once

#include <string>
#include <vector>

void show_error(int code);
void error_beep();
void ok_beep();
void delay(int ticks);
void wait_or_input(int ticks);
void show_image_info();
void show_about();
const char* about_title();
std::vector<std::string> about_lines();
void critical_error_install();

void view_place();
void view_background(int top, int left, int height, int width);
void view_clear();
void view_draw();
void scrollbars_setup();
void scrollbars_draw();
void scrollbars_toggle();
void view_mouse(int x, int y, int buttons);
int pending_yes_no_cancel(const char* title, const char* const* lines);
