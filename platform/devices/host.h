// The host side of the simulated PC's devices, shared by the keyboard, the
// mouse, the clock and the monitor. Internal to the devices.
#pragma once

#include <cstdint>

// A poll point: takes in host events (or the script's next steps), calls the
// mouse driver's movement handler when the mouse moved, and shows the screen
// when it changed (at most about 60 times a second).
void host_poll();
// Called by a poll that found nothing waiting. A program that asks again and
// again without pause is waiting for input, so it is put to sleep briefly
// (woken early by host input); polls spaced out by real work never sleep,
// nor does the first one after a mouse button went down.
void host_empty_poll();
// An input query found nothing new (host_empty_poll does this; a wait for a
// key that sleeps on its own calls it alone).
void host_found_nothing();
// The script handed the program input (a key, motion, a button, a drop).
void host_input_given();
// How often in a row the program, since the last input handed over, asked
// for input and found none, with nothing drawn since it last asked: above 0
// it has taken in and drawn all it was given and waits. Polls are counted,
// not time, so a snapshot taken then is the same however busy the machine is.
int host_quiet_polls();
// Input queries that found nothing, since the start.
std::uint64_t host_empty_polls();
// A mouse button went down (the host's event or the script's).
void host_press_arrived();
// Waits up to the given time for host input (or just sleeps headless).
void host_wait(int milliseconds);
// True when there is no window: a setting asked for none, SDL's dummy
// video driver was chosen, or no display could be opened.
bool host_headless();
// A wait for a key that nothing can ever answer (headless, the script
// finished): gives the key to hand back, and ends the program after many.
std::uint16_t host_starved_key();
// The next starved wait starts again with the close request.
void host_starved_keys_reset();
// Milliseconds of the host's monotonic clock.
std::uint64_t host_milliseconds();
// Counts a tone asked of the speaker (tones_sounded), headless ones too.
void host_count_tone(int frequency, int milliseconds);
// For tests: while held, the clock stands still and moves on only by the
// waits (host_wait, the idle sleep between empty polls, timer_sleep), each
// adding its time at once instead of sleeping. A script's waits and the
// program's double clicks and repeats then come in a fixed order however
// busy the machine is. Let go, the clock goes on from where it stood.
void host_clock_hold(bool held);
// The clock held for as long as this lives.
struct HostClockHeld {
    HostClockHeld() { host_clock_hold(true); }
    ~HostClockHeld() { host_clock_hold(false); }
    HostClockHeld(const HostClockHeld&) = delete;
    HostClockHeld& operator=(const HostClockHeld&) = delete;
};

// The monitor, run by host_poll.
void screen_update();
// Keyboard and mouse as fed by the host event loop and the script.
void mouse_host_moved(double columns, double rows); // in mode pixels
// The host pointer's place in mode pixels: the driver moves by the change
// from the last place, or is put back in step with it (see below).
void mouse_host_pointer_at(double column, double row);
// The pointer came into the window: the next place puts it back in step.
void mouse_host_pointer_entered();
// True while the driver waits for the pointer's place to get back in step.
bool mouse_host_out_of_step();
void mouse_host_position(double& column, double& row);
void mouse_host_button(int button_bit, bool down);
bool mouse_host_latched();                          // a press not yet seen
// Forgets the presses the program has not asked about.
void mouse_host_drop_presses();
// True from a change of the buttons until the program next reads them.
bool mouse_host_buttons_unseen();
void mouse_host_release_all();
void mouse_run_handler();
// The driver's own cursor: visible and where, in mode pixels.
bool mouse_driver_cursor(int& column, int& row);
bool key_queue_empty();
// Script input; false when there is no script or it has ended.
void script_step();
bool script_active();
// The program waited this long for input (or a delay) without work to do.
void script_program_waited(int milliseconds);
