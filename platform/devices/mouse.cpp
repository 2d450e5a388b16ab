// The mouse driver model: host motion becomes mickeys and a position.
#include "platform/devices/mouse.h"
#include "platform/devices/host.h"
#include "platform/devices/video.h"
#include "platform/settings.h"

#include <algorithm>
#include <cmath>

namespace {

struct MouseDriver {
    bool reset_done = false;
    int cursor_flag = -1;     // the driver's own cursor shows at 0
    double column = 0;        // host position in mode pixels
    double row = 0;
    double mickey_fraction_h = 0;
    double mickey_fraction_v = 0;
    int motion_h = 0;         // for function 0Bh
    int motion_v = 0;
    bool moved_since_handler = false;
    int ratio_h = 8;
    int ratio_v = 16;
    int buttons = 0;          // down now
    int latched = 0;          // went down since the last query
    MouseHandlerSlot handler;
};

MouseDriver& driver()
{
    static MouseDriver instance;
    return instance;
}

int range_width() { return std::max(video_mode().width, 640); }
int range_height() { return std::max(video_mode().height, 200); }

void centre()
{
    MouseDriver& d = driver();
    d.column = video_mode().width / 2.0;
    d.row = video_mode().height / 2.0;
}

} // namespace

int mdrv_reset(int& buttons)
{
    buttons = 0;
    if (setting_number("NUVEK_MOUSE", 1) == 0)
        return 0;
    MouseDriver& d = driver();
    const int held = d.buttons;
    d = MouseDriver{};
    d.buttons = held;
    d.reset_done = true;
    centre();
    buttons = 3;
    return mdrv_installed;
}

void mdrv_show()
{
    if (driver().cursor_flag < 0)
        ++driver().cursor_flag;
}

void mdrv_hide() { --driver().cursor_flag; }

void mdrv_state(int& buttons, int& x, int& y)
{
    host_poll();
    MouseDriver& d = driver();
    buttons = d.buttons | d.latched;
    d.latched = 0;
    const int width = std::max(video_mode().width, 1);
    const int height = std::max(video_mode().height, 1);
    x = std::clamp(static_cast<int>(d.column * range_width() / width), 0, range_width() - 1);
    y = std::clamp(static_cast<int>(d.row * range_height() / height), 0, range_height() - 1);
    // A held button is nothing new either: loops that wait for its release
    // sleep like loops that wait for a press.
    host_empty_poll();
}

void mdrv_read_motion(int& horizontal, int& vertical)
{
    MouseDriver& d = driver();
    horizontal = d.motion_h;
    vertical = d.motion_v;
    d.motion_h = d.motion_v = 0;
}

void mdrv_set_ratio(int horizontal, int vertical)
{
    driver().ratio_h = std::max(horizontal, 1);
    driver().ratio_v = std::max(vertical, 1);
}

MouseHandlerSlot mdrv_swap_handler(MouseHandlerSlot slot)
{
    const MouseHandlerSlot previous = driver().handler;
    driver().handler = slot;
    return previous;
}

void mouse_host_moved(double columns, double rows)
{
    MouseDriver& d = driver();
    const double width = std::max(video_mode().width, 1);
    const double height = std::max(video_mode().height, 1);
    d.column = std::clamp(d.column + columns, 0.0, width - 1);
    d.row = std::clamp(d.row + rows, 0.0, height - 1);
    // Mickeys count the hand's motion, not the cursor's: they keep coming at
    // the screen's edge.
    d.mickey_fraction_h += columns * d.ratio_h / 8.0;
    d.mickey_fraction_v += rows * d.ratio_v / 8.0;
    const double whole_h = std::trunc(d.mickey_fraction_h);
    const double whole_v = std::trunc(d.mickey_fraction_v);
    d.mickey_fraction_h -= whole_h;
    d.mickey_fraction_v -= whole_v;
    if (whole_h != 0 || whole_v != 0) {
        d.motion_h = std::clamp(d.motion_h + static_cast<int>(whole_h), -32768, 32767);
        d.motion_v = std::clamp(d.motion_v + static_cast<int>(whole_v), -32768, 32767);
        d.moved_since_handler = true;
    }
}

void mouse_host_position(double& column, double& row)
{
    column = driver().column;
    row = driver().row;
}

void mouse_host_button(int button_bit, bool down)
{
    MouseDriver& d = driver();
    if (down) {
        d.buttons |= button_bit;
        d.latched |= button_bit;
    } else {
        d.buttons &= ~button_bit;
    }
}

bool mouse_host_latched() { return driver().latched != 0; }

void mouse_host_release_all() { driver().buttons = 0; }

void mouse_run_handler()
{
    MouseDriver& d = driver();
    if (!d.moved_since_handler || d.handler.handler == nullptr || !(d.handler.mask & mdrv_event_moved))
        return;
    d.moved_since_handler = false;
    d.handler.handler();
}

bool mouse_driver_cursor(int& column, int& row)
{
    const MouseDriver& d = driver();
    column = static_cast<int>(d.column);
    row = static_cast<int>(d.row);
    return d.reset_done && d.cursor_flag >= 0;
}
