// Scripted input for headless and automated runs. One step a line:
//   key Alt-L Enter     keys by the names the menus give them
//   type some text      typed characters
//   move 10 -4          mouse motion in screen pixels
//   moveto 320 240      motion to a screen position
//   click left          press and release (right, middle); press, release
//   wait 200            milliseconds
//   snapshot out.png    the screen as it stands (PNG or PPM)
//   drop photo.tga      a file dropped onto the window
//   close               the window's close button
// Lines starting with # are comments. Keys are handed over one at a time
// as the program reads them, a click waits until the program has seen it
// and then the button up, the step after a drop comes at the next poll,
// and a snapshot is taken when the program next asks for input. After
// motion, a click, a drop or a wait (since the last key) it waits until
// the program has taken them in (the movement handler drew the cursor
// where the motion put it, the drop was taken or left for a dialog to
// close), drawn what they caused and waits for input again; polls are
// counted for this, not time, so the same script gives the same snapshot
// however busy the machine is. A step the program does not take while it
// waits for input is given up after a bounded wait, so a script always
// runs to its end. The script named by NUVEK_SCRIPT is loaded at the first
// poll.
#pragma once

#include <string>

// 0, or -1 when the file can't be read.
[[nodiscard]] int script_load_file(const std::string& path);
// Adds the text's steps after those still to come.
void script_load_text(const std::string& text);
// Drops what is left of the script: its lines, the keys of the current
// line, a wait and a click's release still to come. The next wait for a key
// with nothing to answer it starts the close-request sequence afresh.
void script_clear();
// Writes a snapshot that still waits for the program to take in the steps
// before it; called before the display leaves its graphics mode, so that a
// program which ends at once (a click on an exit) still gets it written.
void script_take_pending_snapshot();
