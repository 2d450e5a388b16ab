// Directories of the simulated PC for the file selector: reading a
// directory, testing that one exists, and the drives the user configured.
// Names are DOS names as dos_files takes them (either separator, a mapped
// drive prefix, case-insensitive lookup); nothing here changes the current
// directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DosDirectoryEntry {
    std::string name;       // as spelled on disk
    bool directory = false; // a directory, or a link to one
};

// Every entry of the directory except "." (".." included), each tested on
// its own for being a directory; entries that can't be tested (a dangling
// link) and anything that is neither a directory nor a regular file are
// left out. 0, or dos_error_path_not_found when the directory can't be read.
[[nodiscard]] int dos_read_directory(std::string_view name, std::vector<DosDirectoryEntry>& entries);

// The host path of the directory a DOS name stands for, spelled as on disk;
// nothing when the drive is not mapped or no such directory exists.
std::optional<std::string> dos_find_directory(std::string_view name);

// The drives set up in NUVEK_DRIVES and the current drive (1 = A, 2 = B, ...),
// in letter order; none when no drive mapping is configured, as there is
// then only the one drive.
std::vector<int> dos_configured_drives();

// The host's current directory.
std::string dos_current_directory();
