// The main loop: the event call over and over; keys no menu took scroll the
// view or end the program (Ctrl-X), mouse presses go to the view, and the
// bar's hiding and showing are followed.
#pragma once

#include "platform/devices/keyboard.h"
#include "ui/ui.h"

#include <cstdint>

// The picture and the screen, for the scrolling rules.
struct ScrollGeometry {
    std::int32_t screen_width = 0, screen_height = 0;
    std::int32_t image_width = 0, image_height = 0;
};

// A scroll offset one step towards the start, not below 0, or towards the
// end, not past limit; false when it was already there.
bool scroll_step_back(std::int32_t& offset, std::int32_t step);
bool scroll_step_on(std::int32_t& offset, std::int32_t step, std::int32_t limit);

// Applies a scrolling key to the offsets; false when the key does not
// scroll or the view is already at that end.
bool scroll_by_key(KeyCode key, const ScrollGeometry& geometry, std::int32_t& view_x, std::int32_t& view_y);

// One event as the main loop takes it.
void main_loop_event(const MenuEvent& event);
// The key dispatch of the main loop.
void dispatch_key(KeyCode key);
// The strip a hidden bar leaves: background and image rows again.
void repaint_bar_strip();

[[noreturn]] void main_loop();
