// DOS-style file services over host files.
//
// Names are DOS paths: "\" or "/" separate directories, a drive prefix "X:"
// maps to a host directory (NUVEK_DRIVES="C=/home/me;D=/mnt/d"; by default only
// the current drive exists, and it is the host's current directory), and a
// name that does not exist exactly is looked up case-insensitively in its
// directory. Files are always binary. Results are handles (>= 0) or the
// negative DOS error codes below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int dos_error_file_not_found = -2;
constexpr int dos_error_path_not_found = -3;
constexpr int dos_error_too_many_files = -4;
constexpr int dos_error_access_denied = -5;
constexpr int dos_error_invalid_handle = -6;
constexpr int dos_error_invalid_drive = -15;
constexpr int dos_error_write_fault = -29;
constexpr int dos_error_sharing_violation = -32; // the file is held by another program
constexpr int dos_error_read_fault = -30;

enum class DosAccess { read, write, read_write };
enum class DosSeek { from_start, from_current, from_end };

// The host path a DOS name stands for. Existing components are found
// case-insensitively; a final component that does not exist keeps its
// spelling. Nothing when the drive is not mapped.
std::optional<std::string> dos_host_path(std::string_view name);

// Opens an existing file.
[[nodiscard]] int dos_open(std::string_view name, DosAccess access);
// Creates a file for reading and writing, truncating one that exists.
[[nodiscard]] int dos_create(std::string_view name);
// Creates a file that replaces the named one only when it is complete: the
// bytes go to a temporary file in the same directory, dos_close renames it
// over the old file, dos_discard removes it and leaves the old file as it was.
[[nodiscard]] int dos_create_replacing(std::string_view name);

// Bytes transferred (fewer than asked at the end of a file, or when the disk
// is full), or a negative code.
std::int64_t dos_read(int handle, void* buffer, std::size_t count);
std::int64_t dos_write(int handle, const void* buffer, std::size_t count);
// Reads or writes exactly count bytes; false on a short or failed transfer.
[[nodiscard]] bool dos_read_exact(int handle, void* buffer, std::size_t count);
[[nodiscard]] bool dos_write_exact(int handle, const void* buffer, std::size_t count);

// The new position, or a negative code.
std::int64_t dos_seek(int handle, std::int64_t offset, DosSeek whence);
std::int64_t dos_tell(int handle);
std::int64_t dos_length(int handle);

// Closes the handle; for a replacing file this puts the new file in place.
// A negative result means the file could not be completed.
int dos_close(int handle);
// The host's reason for the last file service that failed ("No space left
// on device", "File too large", "Permission denied"), so that a program can
// tell its user what to fix; empty when none has failed.
std::string dos_error_reason();
// Closes a file made by dos_create_replacing or dos_create and removes it,
// leaving whatever the name held before. Any other handle is only closed.
void dos_discard(int handle);
int dos_delete(std::string_view name);
bool dos_exists(std::string_view name);

// True when both names exist and are the same host file (same device and
// inode), so that a program never writes over its own input.
bool dos_same_file(std::string_view first, std::string_view second);

// Drives: 1 = A, 2 = B, 3 = C ...; 0 in disk_free_bytes means the current drive.
int dos_current_drive();
bool dos_drive_exists(int drive);
// The host directory a drive stands for ("" when not mapped).
std::string dos_drive_directory(int drive);
// Free bytes on a drive, or -1 when the figure cannot be read.
std::int64_t disk_free_bytes(int drive);

// The critical-error handler (interrupt 24h): told when a write to a drive
// fails through the device itself, with the drive number (0 = A) and the
// error code below. A full disk or a file-size limit is not a device error
// and is never reported here. The operation still fails as usual once the
// handler returns (it is neither retried nor the program stopped).
constexpr int dos_critical_write_protected = 0;
constexpr int dos_critical_not_ready = 2;
constexpr int dos_critical_general = 12;
using DosCriticalHandler = void (*)(int drive, int error_code);
// Installs the handler (null: none); gives back the one it replaces.
DosCriticalHandler dos_set_critical_handler(DosCriticalHandler handler);
// The critical-error code a host error number stands for, or -1 when that
// error is not the device's (no space, too large, no permission...).
int dos_critical_code(int host_error);
// The drive a DOS name is on: its "X:" prefix, else the current drive
// (0 = A).
int dos_drive_of(std::string_view name);

// The file-name part of a path (after the last "\", "/" or drive colon).
std::string_view dos_file_part(std::string_view path);
