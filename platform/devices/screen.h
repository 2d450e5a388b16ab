// The monitor: a window that shows the adapter's picture through the DAC,
// or nothing when headless; snapshots of the picture on request.
#pragma once

#include <string>

// Writes the picture as it stands (at the mode's own size) to a PNG file
// (name ending in ".png") or a PPM file; 0, or -1 in text mode or when the
// file can't be written.
[[nodiscard]] int screen_snapshot(const std::string& path);
// Shows the screen now if it changed (long work calls it at its status
// updates); in text mode the window goes.
void screen_present_now();
// The program named in the window title (default: the host's program name).
void screen_set_program_name(const std::string& name);
// True when the run has no window (NUVEK_HEADLESS=1, SDL_VIDEODRIVER=dummy,
// or no display could be opened).
bool screen_headless();
