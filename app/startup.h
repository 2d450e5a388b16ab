// nuvek from its command line to the main loop.
#pragma once

#include "app/command_line.h"

// The start-up steps in their order; returns when the main loop is due.
void start_up(const CommandLine& line);
// The interface colours for the display (2 colours or more), into
// ui_colors and the menu bar.
void set_default_ui_colors();
// The About window shown while the program starts: it stays two seconds or
// until a key or a mouse button.
void show_about_splash();
// The banner printed in text mode when the program ends.
void print_banner();
