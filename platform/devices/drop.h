// Files dropped onto the window from a file manager, or by a script's drop
// step. A drop is held until the program's main loop takes it, so one that
// arrives while a dialog is open waits for the dialog to close. A newer drop
// replaces one not yet taken: the picture loaded is the last one dropped.
#pragma once

#include <optional>
#include <string>

// A file was dropped (its host path).
void drop_push(std::string path);
// A drop is waiting; nothing is taken.
[[nodiscard]] bool drop_waiting();
// Takes the waiting drop, if any.
std::optional<std::string> drop_take();
