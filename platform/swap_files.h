// Swap files of the row stores on the host. A swap name is a DOS name such
// as "VM0" (the current drive) or "D:VM3" (drive D). The current drive's
// swap files live in the run's private directory, so two runs never share
// one; another drive's go to the directory that drive maps to. Every swap
// file is remembered for removal at exit and on terminating signals until it
// is deleted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SwapFile {
    int handle = -1;
    int cleanup_slot = -1;
    std::string host_path;
};

// The host path a swap name stands for, or "" when its drive has no place.
std::string swap_host_path(std::string_view swap_name);

// Free bytes where the swap files of a drive go ('0' for the current drive,
// else a letter), or -1 when the figure cannot be read. NUVEK_SWAP_FREE
// (bytes, K/M/G suffix) caps the figure, to try small disks.
std::int64_t swap_free_bytes(char swap_drive);

// Creates (or truncates) the swap file for reading and writing, readable by
// the user only, and holds it locked while it is open: a file of that name
// that another live program holds is left alone and gives
// dos_error_sharing_violation (a file left by a run that ended is taken
// over). 0, or a negative DOS error code.
[[nodiscard]] int swap_create(std::string_view swap_name, SwapFile& file);

// Closes and removes the file and forgets it for the exit-time removal.
void swap_delete(SwapFile& file);
