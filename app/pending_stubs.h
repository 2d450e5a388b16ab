// Stand-ins for the message and view services until they land.
#pragma once

#include "app/view.h"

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

