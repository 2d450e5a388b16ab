// The monitor, keyboard and mouse of the browser build: the picture on the
// page's <canvas id="screen"> at the mode's own size, fitted at 4:3 into the
// browser window as the desktop window is fitted; the page's events wait in
// web_host.js until the program polls, and every wait hands control back to
// the browser, which delivers those events and shows the canvas meanwhile.
#include "platform/devices/drop.h"
#include "platform/devices/frame_pixels.h"
#include "platform/devices/host.h"
#include "platform/devices/key_table.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/screen.h"
#include "platform/devices/video.h"
#include "platform/devices/web_idle.h"
#include "platform/devices/window_fit.h"
#include "platform/devices/frame_file.h"
#include "platform/ems.h"
#include "platform/settings.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// clang-format off
EM_JS(void, web_show_frame, (const std::uint32_t* pixels, int width, int height, int shown_width, int shown_height,
                             int filtered), {
    Module.nuvekHost.showFrame(pixels, width, height, shown_width, shown_height, filtered !== 0);
});
EM_JS(int, web_next_event, (double* numbers, char* text, int text_size, int take_key), {
    return Module.nuvekHost.nextEvent(numbers, text, text_size, take_key !== 0);
});
EM_JS(int, web_pointer_inside, (double* numbers), { return Module.nuvekHost.pointerInside(numbers); });
EM_JS(void, web_wait, (int milliseconds), {
    Asyncify.handleSleep(function(wake_up) { Module.nuvekHost.wait(milliseconds, wake_up); });
});
EM_JS(void, web_set_title, (const char* title), { Module.nuvekHost.setTitle(UTF8ToString(title)); });
EM_JS(void, web_set_grab, (int grab), { Module.nuvekHost.setGrab(grab !== 0); });
EM_JS(void, web_screen_area, (int* width, int* height), { Module.nuvekHost.screenArea(width, height); });
EM_JS(void, web_text_mode, (), { Module.nuvekHost.textMode(); });
// clang-format on

namespace {

// The browser's C library starts with a mask that takes every permission
// away from a new file (which then can't be opened again); the desktop's
// usual mask is set before the program starts.
[[maybe_unused]] const int web_file_mask = [] {
    umask(022);
    return 0;
}();

// Expanded memory made ready while the program first waits for input: the
// row stores of a 3840 x 2160 photograph (53 MB) and some to spare.
constexpr std::size_t prepared_memory_bytes = std::size_t{64} << 20;

// The page's events, as web_host.js hands them over.
enum WebEvent : int {
    event_none = 0,
    event_key = 1,         // text: the key's name; numbers[0]: modifier flags
    event_pointer_at = 2,  // numbers: column, row in mode pixels
    event_pointer_by = 3,  // numbers: motion in mode pixels (pointer locked)
    event_button = 4,      // numbers: button bit, 1 down / 0 up
    event_entered = 5,     // the pointer came onto the canvas
    event_open_file = 6,   // text: the path of a picture the page put in the working directory
    event_resized = 7,     // the browser window changed its size
};

struct WebMonitor {
    bool shown = false;
    bool grab_asked = false;
    int width = 0;
    int height = 0;
    int bios_mode = -1;
    ShownFrame shown_frame;
    std::uint64_t last_yield = 0;
    int input_waits = 0;
    std::string program = "NUVEK";
    FramePixels frame;
    void (*idle_work)() = nullptr;
};

WebMonitor& monitor()
{
    static WebMonitor instance;
    return instance;
}

const KeyTableEntry* key_named(const char* name)
{
    for (const KeyTableEntry& entry : key_table())
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

void handle(int type, const double* numbers, const char* text)
{
    WebMonitor& m = monitor();
    switch (type) {
    case event_key:
        if (const KeyTableEntry* entry = key_named(text))
            key_push(key_table_code(*entry, static_cast<int>(numbers[0])));
        break;
    case event_pointer_at:
        mouse_host_pointer_at(numbers[0], numbers[1]);
        break;
    case event_pointer_by:
        mouse_host_moved(numbers[0], numbers[1]);
        break;
    case event_button:
        mouse_host_button(static_cast<int>(numbers[0]), numbers[1] != 0);
        break;
    case event_entered:
        mouse_host_pointer_entered();
        break;
    case event_open_file:
        // Loaded by the main loop as a picture dropped on the window is.
        drop_push(text);
        break;
    case event_resized:
        m.shown_frame.generation = 0;
        break;
    default:
        break;
    }
}

// Canvas pixels are bytes R, G, B, A: in WebAssembly's little-endian
// memory, 0xAABBGGRR.
void present()
{
    WebMonitor& m = monitor();
    m.frame.red_first = true;
    if (!frame_to_show(m.frame, m.shown_frame))
        return;
    int area_width = 0, area_height = 0;
    web_screen_area(&area_width, &area_height);
    const WindowFit fit = window_fit(m.width, m.height, area_width, area_height);
    web_show_frame(m.frame.pixels.data(), m.width, m.height, fit.width, fit.height, fit.filtered ? 1 : 0);
}

// The browser paints the canvas only while the program waits, so the frame
// is put there once, as the program lets go, and not at every update between
// (a whole frame converted each time for nothing). Nor is it held back as a
// busy loop's updates are: what the program drew last is what the browser
// paints during the wait.
void show_changes()
{
    screen_update();
    WebMonitor& m = monitor();
    if (!m.shown)
        return;
    m.shown_frame.milliseconds = 0;
    if (frame_due(m.shown_frame, false))
        present();
}

} // namespace

void screen_pump_events()
{
    double numbers[2] = {};
    char text[1024] = {};
    // A key waits in the page until the program has read the one before,
    // so keys typed ahead (or sent by a test) are never lost to the BIOS
    // queue's 15 places; other events follow in their order behind it.
    for (int type = web_next_event(numbers, text, sizeof text, key_queue_empty() ? 1 : 0); type != event_none;
         type = web_next_event(numbers, text, sizeof text, key_queue_empty() ? 1 : 0))
        handle(type, numbers, text);
    // The cursor started elsewhere than the pointer (a reset, a new
    // cursor): one look at where the pointer is puts them back in step.
    if (monitor().width > 0 && mouse_host_out_of_step() && web_pointer_inside(numbers) != 0)
        mouse_host_pointer_at(numbers[0], numbers[1]);
}

bool screen_wait_event(int milliseconds)
{
    show_changes();
    // The page's memory costs a fault per 4 KiB page the first time it is
    // written (about 20 ms for the row stores of a 3840 x 2160 photograph).
    // The program's second wait for input (the first frame is shown by then)
    // makes memory for them ready, so the first picture's load finds it.
    WebMonitor& m = monitor();
    if (milliseconds > 0 && ++m.input_waits == 2) {
        ems_prepare_memory(prepared_memory_bytes);
        if (void (*work)() = m.idle_work) {
            m.idle_work = nullptr;
            work();
        }
    }
    web_wait(milliseconds);
    m.last_yield = host_milliseconds();
    return true;
}

bool screen_window_failed() { return false; }

void web_set_first_idle_work(void (*work)()) { monitor().idle_work = work; }

void screen_update()
{
    WebMonitor& m = monitor();
    const VideoMode& mode = video_mode();
    if (mode.layout == VideoLayout::text) {
        if (m.shown)
            web_text_mode();
        m.shown = false;
        m.width = m.height = 0;
        m.bios_mode = -1;
        return;
    }
    if (host_headless())
        return;
    if (!m.shown || m.width != mode.width || m.height != mode.height || m.bios_mode != mode.bios_mode) {
        m.shown = true;
        m.width = mode.width;
        m.height = mode.height;
        m.bios_mode = mode.bios_mode;
        m.shown_frame.generation = 0;
        web_set_title((m.program + " - " + mode.name).c_str());
        if (!m.grab_asked && setting_number("NUVEK_GRAB", 0) != 0)
            web_set_grab(1);
        m.grab_asked = true;
    }
}

void screen_present_now()
{
    screen_update();
    // Long work shows its progress here: the browser paints the canvas
    // (and keeps the page alive) only when the program lets go for a moment,
    // a few times a second so the work itself is barely slowed.
    WebMonitor& m = monitor();
    if (host_milliseconds() - m.last_yield >= 100)
        screen_wait_event(0);
}

int screen_snapshot(const std::string& path) { return frame_write_file(path, video_frame()); }

void screen_set_program_name(const std::string& name) { monitor().program = name; }

bool screen_headless() { return host_headless(); }
