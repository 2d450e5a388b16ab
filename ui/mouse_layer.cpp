// Button queries over the mouse driver's press data: a button counts as down
// while it is held or when it went down since the last query of that button.
#include "ui/mouse_layer.h"
#include "platform/devices/mouse.h"

namespace {

bool button_down(int button, int bit)
{
    int buttons = 0, presses = 0, x = 0, y = 0;
    mdrv_press_data(button, buttons, presses, x, y);
    return (buttons & bit) != 0 || presses > 0;
}

} // namespace

bool left_button_down() { return button_down(0, mouse_left); }
bool right_button_down() { return button_down(1, mouse_right); }
bool middle_button_down() { return button_down(2, mouse_middle); }

bool any_button_down() { return left_button_down() || middle_button_down() || right_button_down(); }

void wait_buttons_released()
{
    // All three asked every time round, so no press is left over to be
    // taken for a new click once the buttons are up.
    for (;;) {
        const bool left = left_button_down();
        const bool middle = middle_button_down();
        const bool right = right_button_down();
        if (!left && !middle && !right)
            return;
    }
}
