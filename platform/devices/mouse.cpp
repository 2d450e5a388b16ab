// The mouse driver model: host motion becomes mickeys and a position.
#include "platform/devices/mouse.h"
#include "platform/devices/host.h"
#include "platform/devices/video.h"
#include "platform/settings.h"

#include <algorithm>
#include <array>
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
    bool buttons_unseen = false; // changed since the program last read them
    // Presses of each button since the last press query of that button:
    // a click between two polls is still seen, and asking about one button
    // or the position never uses up another button's press.
    std::array<int, 3> presses{};
    std::array<double, 3> press_column{};
    std::array<double, 3> press_row{};
    // The host pointer and the cursor have to be put back in step: at the
    // reset, when a movement handler comes in, when the pointer enters.
    bool out_of_step = true;
    int pointer_mickeys_h = 0; // given for the pointer's place since it was last put in step
    int pointer_mickeys_v = 0;
    MouseHandlerSlot handler;
};

MouseDriver& driver()
{
    static MouseDriver instance;
    return instance;
}

int range_width() { return std::max(video_mode().width, 640); }
int range_height() { return std::max(video_mode().height, 200); }

void add_mickeys(MouseDriver& d, int horizontal, int vertical)
{
    if (horizontal == 0 && vertical == 0)
        return;
    d.motion_h = std::clamp(d.motion_h + horizontal, -32768, 32767);
    d.motion_v = std::clamp(d.motion_v + vertical, -32768, 32767);
    d.moved_since_handler = true;
}

// Mode pixels to the driver's coordinates (at least 640 x 200).
void driver_coordinates(double column, double row, int& x, int& y)
{
    const int width = std::max(video_mode().width, 1);
    const int height = std::max(video_mode().height, 1);
    x = std::clamp(static_cast<int>(column * range_width() / width), 0, range_width() - 1);
    y = std::clamp(static_cast<int>(row * range_height() / height), 0, range_height() - 1);
}

int button_index(int button_bit) { return button_bit == 1 ? 0 : button_bit == 2 ? 1 : button_bit == 4 ? 2 : -1; }

// The 360 x 480 cursor counts 2 mickeys a pixel across, for a mouse that
// moved further than a window's pointer: the pointer's motion is doubled
// there so that crossing the window crosses the screen.
double horizontal_mickey_factor() { return video_mode().layout == VideoLayout::unchained ? 2.0 : 1.0; }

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
    buttons = d.buttons;
    d.buttons_unseen = false;
    driver_coordinates(d.column, d.row, x, y);
    // A held button is nothing new either: loops that wait for its release
    // sleep like loops that wait for a press.
    host_empty_poll();
}

void mdrv_press_data(int button, int& buttons, int& presses, int& x, int& y)
{
    host_poll();
    MouseDriver& d = driver();
    buttons = d.buttons;
    d.buttons_unseen = false;
    presses = 0;
    x = y = 0;
    if (button < 0 || button > 2) {
        host_empty_poll();
        return;
    }
    const auto slot = static_cast<std::size_t>(button);
    presses = d.presses[slot];
    d.presses[slot] = 0;
    if (presses > 0)
        driver_coordinates(d.press_column[slot], d.press_row[slot], x, y);
    else
        driver_coordinates(d.column, d.row, x, y);
    if (presses == 0)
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
    // The pointer's place is counted in mickeys of the new ratio from here.
    driver().out_of_step = true;
}

MouseHandlerSlot mdrv_swap_handler(MouseHandlerSlot slot)
{
    const MouseHandlerSlot previous = driver().handler;
    driver().handler = slot;
    // A cursor that starts to follow the motion starts from its own idea of
    // the position.
    driver().out_of_step = true;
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
    d.mickey_fraction_h += columns * horizontal_mickey_factor() * d.ratio_h / 8.0;
    d.mickey_fraction_v += rows * d.ratio_v / 8.0;
    const double whole_h = std::trunc(d.mickey_fraction_h);
    const double whole_v = std::trunc(d.mickey_fraction_v);
    d.mickey_fraction_h -= whole_h;
    d.mickey_fraction_v -= whole_v;
    add_mickeys(d, static_cast<int>(whole_h), static_cast<int>(whole_v));
}

void mouse_host_position(double& column, double& row)
{
    column = driver().column;
    row = driver().row;
}

void mouse_host_pointer_at(double column, double row)
{
    MouseDriver& d = driver();
    const double width = std::max(video_mode().width, 1);
    const double height = std::max(video_mode().height, 1);
    column = std::clamp(column, 0.0, width - 1);
    row = std::clamp(row, 0.0, height - 1);
    if (d.out_of_step) {
        // Back in step: a push far past the top left corner brings a cursor
        // that counts mickeys to (0, 0) whatever it had counted before (its
        // counts stop at that corner); from there the pointer's place is
        // counted afresh.
        d.out_of_step = false;
        add_mickeys(d, -32768, -32768);
        mouse_run_handler();
        d.motion_h = d.motion_v = 0;
        d.pointer_mickeys_h = d.pointer_mickeys_v = 0;
    }
    // The mickeys are those of the place, less those already given: the
    // cursor, which divides them, lands on the pointer's pixel with no
    // rounding carried from one motion to the next.
    const auto mickeys_h = static_cast<int>(std::floor(column * horizontal_mickey_factor() * d.ratio_h / 8.0));
    const auto mickeys_v = static_cast<int>(std::floor(row * d.ratio_v / 8.0));
    add_mickeys(d, mickeys_h - d.pointer_mickeys_h, mickeys_v - d.pointer_mickeys_v);
    d.pointer_mickeys_h = mickeys_h;
    d.pointer_mickeys_v = mickeys_v;
    d.column = column;
    d.row = row;
    d.mickey_fraction_h = d.mickey_fraction_v = 0;
}

void mouse_host_pointer_entered() { driver().out_of_step = true; }

bool mouse_host_out_of_step() { return driver().reset_done && driver().out_of_step; }

void mouse_host_button(int button_bit, bool down)
{
    MouseDriver& d = driver();
    d.buttons_unseen = true;
    if (down) {
        host_press_arrived();
        d.buttons |= button_bit;
        const int index = button_index(button_bit);
        if (index >= 0) {
            const auto slot = static_cast<std::size_t>(index);
            d.presses[slot] = std::min(d.presses[slot] + 1, 32767);
            d.press_column[slot] = d.column;
            d.press_row[slot] = d.row;
        }
    } else {
        d.buttons &= ~button_bit;
    }
}

bool mouse_host_latched()
{
    const MouseDriver& d = driver();
    return d.presses[0] != 0 || d.presses[1] != 0 || d.presses[2] != 0;
}

void mouse_host_drop_presses() { driver().presses = {}; }

bool mouse_host_buttons_unseen() { return driver().buttons_unseen; }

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
