// The clock and the speaker of the browser build: the host's monotonic clock,
// waits handed back to the browser, the square wave through WebAudio.
#include "platform/devices/host.h"
#include "platform/devices/timer.h"

#include <emscripten.h>

#include <algorithm>

// clang-format off
EM_JS(void, web_tone, (int frequency, int milliseconds), { Module.nuvekHost.tone(frequency, milliseconds); });
// clang-format on

std::uint32_t bios_ticks() { return static_cast<std::uint32_t>(host_milliseconds() * 182 / 10000); }

std::uint64_t timer_milliseconds() { return host_milliseconds(); }

void timer_sleep(int milliseconds)
{
    const std::uint64_t end = host_milliseconds() + static_cast<std::uint64_t>(std::max(milliseconds, 0));
    for (;;) {
        host_poll();
        const std::uint64_t now = host_milliseconds();
        if (now >= end)
            return;
        host_wait(static_cast<int>(std::min<std::uint64_t>(end - now, 10)));
    }
}

void tone(int frequency, int milliseconds)
{
    if (host_headless() || frequency <= 0 || milliseconds <= 0)
        return;
    web_tone(frequency, milliseconds);
    timer_sleep(milliseconds);
}
