// The PC's programmable interval timer as the board layer uses it: channel 2
// read as a free-running 16-bit down-counter at 1193182 Hz, and waits of a
// number of microseconds measured on it. The counter follows the host's
// monotonic clock.
#pragma once

#include <cstdint>

constexpr std::uint32_t pit_counts_per_second = 1193182;

// The counter now; it counts down and wraps every 65536 counts (about 55 ms).
std::uint16_t pit_counter();

// Counts for n microseconds, as the timer's users compute them.
constexpr std::uint64_t pit_counts_for_microseconds(std::uint64_t microseconds)
{
    return microseconds * 11932 / 10000;
}

// Waits at least n microseconds. Short waits poll the counter; longer ones
// sleep for most of the time instead of spinning.
void pit_wait_microseconds(std::uint32_t microseconds);

// Gives the host processor away for about 200 microseconds, as a DOS
// program under a multitasker releases its time slice while it polls. The
// simulated boards keep a frame start that came meanwhile, so a poll of
// their bits loses nothing by it.
void release_time_slice();

// Measures elapsed counts across the counter's wraps; the counter must be
// read (through elapsed()) at least every 50 ms.
class PitStopwatch {
public:
    PitStopwatch() : last_(pit_counter()) {}
    std::uint64_t elapsed()
    {
        std::uint16_t now = pit_counter();
        total_ += static_cast<std::uint16_t>(last_ - now);
        last_ = now;
        return total_;
    }
    bool passed_microseconds(std::uint64_t microseconds) { return elapsed() >= pit_counts_for_microseconds(microseconds); }

private:
    std::uint16_t last_;
    std::uint64_t total_ = 0;
};
