// Every message of nuvek to its user: the error window for the result
// codes, the status window of long operations, the critical-error window for
// a drive that fails, Image Information and About, the two beeps and the
// waits on the clock.
#pragma once

#include "engine/status_sink.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The lines the error window shows for a result code, ended by a null
// pointer; "Unknown error occured." for a code without its own.
const char* const* error_message_lines(int code);
// The error window ("Error!", OK) for a failure, with the error beep:
// the code's own lines, or the lines given for a case the code alone does
// not tell. Nothing for 0 or -1 (cancelled by the user).
void show_error(int code, const char* const* lines = nullptr);

// The status window, one at a time: columns x rows of text under a title,
// centred, or with at_corner 5 pixels from the bottom right corner.
void status_open(int columns, int rows, bool at_corner, std::string_view title);
// Writes a line; advance moves on to the next line (steps), without it
// leaves the next text to replace this one (progress counters). Lines past
// the window's last row replace the last row; text is cut at its right edge.
void status_line(std::string_view text, bool advance);
// "n% complete" (not advancing) for done of total, n = percent_complete.
void status_percent(std::int64_t done, std::int64_t total);
// 0 ... 100, in 64 bits so that pixel counts of large pictures can't
// overflow; 100 when there is nothing to do.
int percent_complete(std::int64_t done, std::int64_t total);
// Puts the screen back; nothing when no status window is open.
void status_close();
bool status_is_open();

// The status window as the reduction pipeline's sink. Errors are not shown
// here: the command that ran the reduction shows its result once.
class StatusWindow final : public StatusSink {
public:
    void status_line(std::string_view text, bool advance) override;
    void status_close() override;
};
StatusWindow& status_window();

// 850 Hz for 40 ms, then 450 Hz for 20 ms: an action is refused.
void error_beep();
// 1250 Hz for 40 ms: a palette was pushed or popped.
void ok_beep();
// Waits n x 10 ms.
void delay(int n);
// Waits up to n x 10 ms in steps of 100 ms, ended early by a waiting key or
// a mouse button; the key is read and dropped, except the window's close
// request, which stays for the main loop to run Exit.
void wait_or_input(int n);

// "No image has been loaded yet!" before a load, else what the picture is.
void show_image_info();
// The About window; its title and lines also make the start-up splash.
void show_about();
const char* about_title();
std::vector<std::string> about_lines();

// Points the drives' critical errors at the "Fatal Error" window.
void critical_error_install();
// The window's two lines for a drive (0 = A) and a critical-error code.
std::vector<std::string> critical_error_lines(int drive, int code);
