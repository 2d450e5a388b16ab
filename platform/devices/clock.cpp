// The BIOS clock, the delays and the count of the speaker's tones, the same
// over every host: the host's monotonic clock, waits that keep the host's
// events coming.
#include "platform/devices/host.h"
#include "platform/devices/timer.h"

#include <algorithm>

namespace {

std::uint64_t& tone_count()
{
    static std::uint64_t count = 0;
    return count;
}

} // namespace

std::uint32_t bios_ticks()
{
    return static_cast<std::uint32_t>(host_milliseconds() * 182 / 10000);
}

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

void host_count_tone(int frequency, int milliseconds)
{
    if (frequency > 0 && milliseconds > 0)
        ++tone_count();
}

std::uint64_t tones_sounded() { return tone_count(); }
