// Waits for a key the way the menus' event loop does: asks the keyboard,
// then the mouse, over and over, with the software cursor installed. The
// platform has to turn this into sleep. Prints the code of the key that
// ended it.
#include "graphics/cursor.h"
#include "graphics/gfx.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "ui/mouse_layer.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int adapter_id = argc > 1 ? std::atoi(argv[1]) : 8;
    if (gfx_select_driver(adapter_id) != 0)
        return 2;
    gfx_set_mode();
    const GfxDriver& driver = gfx_driver();
    driver.clear_screen(1);
    driver.fill_rect(100, 100, 200, 300, 4);
    int buttons = 0;
    KeyCode key = 0;
    if (const CursorDriver* cursor = cursor_driver_for(adapter_id); cursor && mdrv_reset(buttons) == mdrv_installed) {
        mdrv_set_ratio(8, 16);
        mdrv_swap_handler({mdrv_event_moved, cursor->motion});
        cursor->init(driver.width, driver.height);
        cursor->hide();
        cursor->show();
    }
    for (;;) {
        if (key_ready()) {
            key = read_key();
            break;
        }
        if (left_button_down() || right_button_down())
            wait_buttons_released();
    }
    gfx_text_mode();
    std::printf("key %04X\n", static_cast<unsigned>(key));
    return 0;
}
