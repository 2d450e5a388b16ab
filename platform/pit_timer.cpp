// Timer channel 2 from the host's monotonic clock.
#include "platform/pit_timer.h"

#include <algorithm>
#include <chrono>
#include <thread>

std::uint16_t pit_counter()
{
    using namespace std::chrono;
    static const steady_clock::time_point origin = steady_clock::now();
    auto nanoseconds = static_cast<std::uint64_t>(duration_cast<std::chrono::nanoseconds>(steady_clock::now() - origin).count());
    std::uint64_t counts = nanoseconds / 1000000000 * pit_counts_per_second
                           + nanoseconds % 1000000000 * pit_counts_per_second / 1000000000;
    return static_cast<std::uint16_t>(0xFFFF - (counts & 0xFFFF));
}

void pit_wait_microseconds(std::uint32_t microseconds)
{
    // Sleeping overshoots by tens of microseconds, so the last stretch of a
    // wait is polled on the counter; before that the wait sleeps, in slices
    // short enough for the stopwatch to see every wrap of the counter.
    const std::uint64_t margin = pit_counts_for_microseconds(80);
    const std::uint64_t slice = pit_counts_for_microseconds(20000);
    // one count more: the first one may be nearly over when the wait starts
    const std::uint64_t counts = pit_counts_for_microseconds(microseconds) + 1;
    PitStopwatch stopwatch;
    for (std::uint64_t elapsed = stopwatch.elapsed(); elapsed < counts; elapsed = stopwatch.elapsed()) {
        std::uint64_t remaining = counts - elapsed;
        if (remaining > margin) {
            std::uint64_t sleep_counts = std::min(remaining - margin, slice);
            std::this_thread::sleep_for(std::chrono::microseconds(sleep_counts * 1000000 / pit_counts_per_second));
        }
    }
}

void release_time_slice() { std::this_thread::sleep_for(std::chrono::microseconds(200)); }
