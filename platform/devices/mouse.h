// The INT 33h mouse driver: reset, the driver's own cursor, button state and
// position, motion counters in mickeys, the mickey ratio and the movement
// handler. The handler is called at the program's poll points (keyboard and
// mouse queries), never from another thread.
#pragma once

#include <cstdint>

constexpr int mdrv_installed = 0xFFFF;
constexpr int mdrv_event_moved = 1;

// Status FFFFh when a mouse is there (the setting NUVEK_MOUSE=0 takes it
// away), and the number of buttons. Resets everything: cursor hidden and
// centred, ratio 8 and 16, no handler, motion counters cleared.
int mdrv_reset(int& buttons);
void mdrv_show();
void mdrv_hide();
// Buttons held now (bit 0 left, 1 right, 2 middle) and the position in the
// driver's coordinates (at least 640 x 200).
void mdrv_state(int& buttons, int& x, int& y);
// Function 5: the buttons held now, and how often the button (0 left,
// 1 right, 2 middle) went down since the last call for it, with the
// position of its last press (else the position now). Only that button's
// count is cleared, so a click between two polls is never lost, and asking
// about one button never uses up the press of another.
void mdrv_press_data(int button, int& buttons, int& presses, int& x, int& y);
// Mickeys moved since the last call (function 0Bh).
void mdrv_read_motion(int& horizontal, int& vertical);
// Mickeys per 8 pixels.
void mdrv_set_ratio(int horizontal, int vertical);

using MouseHandler = void (*)();
struct MouseHandlerSlot {
    int mask = 0;
    MouseHandler handler = nullptr;
};
// Installs a handler for the events of the mask; gives back the one replaced.
MouseHandlerSlot mdrv_swap_handler(MouseHandlerSlot slot);
