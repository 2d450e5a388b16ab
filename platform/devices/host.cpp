// Poll points, idle sleeping, the headless decision and the clock.
#include "platform/devices/host.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/video.h"
#include "platform/cleanup.h"
#include "platform/settings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

void screen_pump_events(); // screen.cpp
bool screen_wait_event(int milliseconds);
bool screen_window_failed();

namespace {

struct HostState {
    bool polling = false;
    std::uint64_t last_empty_poll = 0;
    std::uint64_t last_generation = 0;
    int quick_empty_polls = 0;
    bool press_arrived = false;
    int starved_keys = 0;
    // Whether the program waits for input with everything before taken in:
    // empty polls in a row with no input handed over and nothing drawn
    // since the one before.
    int quiet_polls = 0;
    std::uint64_t empty_polls = 0;
    bool input_given = false;
    std::uint64_t quiet_generation = 0;
};

HostState& state()
{
    static HostState instance;
    return instance;
}

// Empty polls closer together than this belong to a waiting loop.
constexpr std::uint64_t waiting_gap_ms = 2;
constexpr int quick_polls_before_sleep = 3;
constexpr int idle_sleep_ms = 10;

} // namespace

namespace {

std::uint64_t steady_milliseconds()
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

// The held clock, and what the clock is ahead of the steady one after a hold.
struct HeldClock {
    bool held = false;
    std::uint64_t now = 0;
    std::uint64_t ahead = 0;
};

HeldClock& held_clock()
{
    static HeldClock clock;
    return clock;
}

} // namespace

std::uint64_t host_milliseconds()
{
    const HeldClock& clock = held_clock();
    return clock.held ? clock.now : steady_milliseconds() + clock.ahead;
}

void host_clock_hold(bool held)
{
    HeldClock& clock = held_clock();
    if (held == clock.held)
        return;
    if (held) {
        clock.now = host_milliseconds();
    } else {
        const std::uint64_t steady = steady_milliseconds();
        clock.ahead = clock.now > steady ? clock.now - steady : 0;
    }
    clock.held = held;
}

bool host_headless()
{
    static const bool asked = [] {
        if (setting_number("NUVEK_HEADLESS", 0) != 0)
            return true;
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver != nullptr && *driver != '\0')
            return std::strcmp(driver, "dummy") == 0;
        // With no desktop to show it on, SDL may still open a window on a
        // console device nobody looks at, and the program would wait there
        // for a key that never comes.
        auto set = [](const char* name) {
            const char* value = std::getenv(name);
            return value != nullptr && *value != '\0';
        };
        return !set("DISPLAY") && !set("WAYLAND_DISPLAY");
    }();
    return asked || screen_window_failed();
}

void host_poll()
{
    HostState& s = state();
    // The movement handler may itself ask the driver something.
    if (s.polling)
        return;
    s.polling = true;
    if (!host_headless())
        screen_pump_events();
    script_step();
    mouse_run_handler();
    screen_update();
    s.polling = false;
}

void host_found_nothing()
{
    HostState& s = state();
    const std::uint64_t generation = video_generation();
    ++s.empty_polls;
    s.quiet_polls = s.input_given || generation != s.quiet_generation ? 0 : s.quiet_polls + 1;
    s.quiet_generation = generation;
    s.input_given = false;
}

void host_input_given()
{
    state().input_given = true;
    state().quiet_polls = 0;
}

int host_quiet_polls()
{
    // Drawing since the last empty poll: the program is at work again.
    const HostState& s = state();
    return s.input_given || video_generation() != s.quiet_generation ? 0 : s.quiet_polls;
}

std::uint64_t host_empty_polls() { return state().empty_polls; }

void host_empty_poll()
{
    host_found_nothing();
    HostState& s = state();
    const std::uint64_t now = host_milliseconds();
    // A press this poll took in is input, however quickly its release came
    // with it: the click is served at once, not after a nap. Once only, so a
    // press that nothing asks about (no mouse) can't keep the loop awake.
    if (s.press_arrived) {
        s.press_arrived = false;
        s.quick_empty_polls = 0;
        s.last_empty_poll = now;
        return;
    }
    // A program that drew since the last poll is at work, not waiting: the
    // cursor's show after each piece of a window asks the mouse, and a
    // window drawn in many pieces must not sleep between them.
    const std::uint64_t generation = video_generation();
    const bool drew = generation != s.last_generation;
    s.last_generation = generation;
    s.quick_empty_polls = !drew && now - s.last_empty_poll <= waiting_gap_ms ? s.quick_empty_polls + 1 : 0;
    s.last_empty_poll = now;
    if (s.quick_empty_polls >= quick_polls_before_sleep) {
        host_wait(idle_sleep_ms);
        s.quick_empty_polls = 0;
        s.last_empty_poll = host_milliseconds();
    }
}

void host_press_arrived() { state().press_arrived = true; }

void host_wait(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    script_program_waited(milliseconds);
    if (HeldClock& clock = held_clock(); clock.held) {
        clock.now += static_cast<std::uint64_t>(milliseconds);
        return;
    }
    if (host_headless() || !screen_wait_event(milliseconds))
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void host_starved_keys_reset() { state().starved_keys = 0; }

std::uint16_t host_starved_key()
{
    // Nothing can answer: hand back the close request, then Esc and the close
    // request in turn, and end the run if the program keeps waiting.
    HostState& s = state();
    ++s.starved_keys;
    if (s.starved_keys > 64) {
        std::fprintf(stderr, "No more input: the program is ended.\n");
        cleanup_run();
        std::exit(3);
    }
    return s.starved_keys % 2 == 1 ? key_close_request : KeyCode{0x011B};
}
