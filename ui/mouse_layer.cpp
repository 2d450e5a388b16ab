// Button queries over the mouse driver's state call.
#include "ui/mouse_layer.h"
#include "platform/devices/mouse.h"

namespace {

int buttons_now()
{
    int buttons = 0, x = 0, y = 0;
    mdrv_state(buttons, x, y);
    return buttons;
}

} // namespace

bool left_button_down() { return (buttons_now() & mouse_left) != 0; }
bool right_button_down() { return (buttons_now() & mouse_right) != 0; }
bool middle_button_down() { return (buttons_now() & mouse_middle) != 0; }

bool any_button_down() { return left_button_down() || middle_button_down() || right_button_down(); }

void wait_buttons_released()
{
    while (any_button_down()) {
    }
}
