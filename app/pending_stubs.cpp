// Stand-ins for the message and view services until they land.
#include "app/pending_stubs.h"

#include "platform/devices/keyboard.h"
#include "platform/devices/timer.h"


// Plays the beeps through tone and turns tick counts into timer_sleep calls; the error display,
// the about window and the critical-error installer do nothing here.
void show_error(int) {}
void error_beep() { tone(850, 40); tone(450, 20); }
void ok_beep() { tone(1250, 40); }
void delay(int ticks) { timer_sleep(ticks * 10); }
void wait_or_input(int ticks)
{
    // One round sleeps for 10 ticks, so 25 ticks take three rounds. A waiting key ends the wait
    // and is used up.
    for (int waited = 0; waited < ticks; waited += 10) {
        timer_sleep(100);
        if (key_ready()) {
            read_key();
            return;
        }
    }
}
void show_image_info() { show_error(-8); }
void show_about() {}
const char* about_title() { return "About NUVEK\xFC\xFD"; }
std::vector<std::string> about_lines() { return {"NUVEK\xFC\xFD colour reduction", "", "Version 1.0"}; }
void critical_error_install() {}
