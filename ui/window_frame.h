// What the library's modal windows share: placing a window on the screen,
// saving the area under it, its frame, title band and title, and closing
// it again. Internal to ui/.
#pragma once

#include "platform/devices/keyboard.h"
#include "ui/dialogs.h"
#include "ui/keys.h"

#include <string_view>

// A rectangle of the screen: a window, a field or a button.
struct ScreenRect {
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
    // The point lies inside, or no further than `margin` pixels outside.
    bool holds(int x, int y, int margin) const
    {
        return x >= left - margin && x < left + width + margin && y >= top - margin && y < top + height + margin;
    }
};

// A window's top left corner on the screen and its full size; what lies off
// the screen is clipped.
using WindowPlace = ScreenRect;

// Places a window of the size at the window record's position (centred where it
// holds -1, or always with `centred`), kept on the screen: one larger than
// the screen goes to the top left and is clipped. Saves the area, fills and
// frames it, draws the title band and the title. With the cursor hidden
// (the caller shows it again). False when the area could not be saved: the
// storage-exhausted handler has been called with the code.
[[nodiscard]] bool window_open(const WindowSpec& spec, int height, int width, bool centred, int storage_code,
                               WindowPlace& place);
// Puts back the screen under the most recent window.
void window_close();

// Characters of a text, as the windows measure their lines.
int text_length(std::string_view text);
// Draws a text in the library's font.
void window_text(int row, int column, int colour, const char* text);
void window_char(int row, int column, int colour, int code);
// Fill and outline of a rectangle, clipped to the screen by the driver.
void window_fill(int row, int column, int height, int width, int colour);
void window_frame(int row, int column, int height, int width, int colour);

// With a mouse, waits until every button is up.
void window_wait_release();

// What a modal window's loop takes in at one poll: a key (read, the window's
// close request as Esc) or else, with a mouse, a press of the left or the
// right button, or nothing yet.
struct WindowInput {
    enum Kind { nothing, key, left_press, right_press } kind = nothing;
    KeyCode code = 0;
    // Esc and the right button cancel every modal window.
    bool cancels() const { return kind == right_press || (kind == key && code == key_esc); }
};
WindowInput window_poll();
