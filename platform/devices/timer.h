// The BIOS clock tick, delays and the PC speaker.
#pragma once

#include <cstdint>

// The BIOS tick counter: 18.2 ticks a second since the program started.
std::uint32_t bios_ticks();
// Milliseconds of the monotonic clock since the program started.
std::uint64_t timer_milliseconds();
// Waits the given time, sleeping (the window stays alive meanwhile).
void timer_sleep(int milliseconds);
// Sounds the speaker: a square wave of the frequency (Hz) for the duration,
// then returns. Silent, and without the wait, when headless.
void tone(int frequency, int milliseconds);
// Tones asked of the speaker since the program started, the silent headless
// ones included: a scripted run can tell that a key was refused with a beep.
std::uint64_t tones_sounded();
