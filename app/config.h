// NUVEK.CFG: finding, reading and checking it and applying the display
// profile at start-up; rewriting it for Update Default Options.
#pragma once

#include "app/config_file.h"

#include <string>
#include <string_view>

// The file's name: $NUVEKCFG joined with "/" (a trailing "/" or "\" is kept)
// and NUVEK.CFG; NUVEK.CFG alone without the variable.
std::string config_path();

// Results of config_load.
constexpr int config_not_found = 1;
constexpr int config_invalid = 2;

// Reads and checks the file into program.config and applies the profile
// (options, adapter id, directories, swap drive and switches, the flags).
// 0, config_not_found or config_invalid with a line saying what is wrong
// in problem; nothing is printed.
[[nodiscard]] int config_load(bool flag_16, bool flag_2, std::string& problem);
// The start-up step: config_load, and on failure the message and exit 1.
void read_config(bool flag_16, bool flag_2);
// The line for a profile's display mode that is not one of the modes.
std::string config_mode_problem(int mode, DisplayProfile profile);
// The message for a file that can't be used, the problem's line under it,
// and exit 1.
[[noreturn]] void config_invalid_stop(const std::string& problem);

// A directory field as the program uses it: "\" read as "/", a leading
// drive letter mapped through the drive mappings (or dropped when the drive
// has none), and the current directory when it does not exist.
std::string config_directory(std::string_view field);

// Update Default Options: the options in force into the slot of the display
// in use, and the record written back over the file it came from.
// 0, or -4 when the file can't be replaced (the old one is kept).
[[nodiscard]] int config_store();
// The command: config_store, with the error window on failure.
void write_config();
