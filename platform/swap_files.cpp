// Placement, creation and removal of swap files.
#include "platform/swap_files.h"

#include "platform/cleanup.h"
#include "platform/dos_files.h"
#include "platform/settings.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The drive number of a swap drive character: 0 for the current drive.
int drive_number(char swap_drive)
{
    if (swap_drive == '0')
        return 0;
    if (!std::isalpha(static_cast<unsigned char>(swap_drive)))
        return -1;
    int drive = std::toupper(static_cast<unsigned char>(swap_drive)) - 'A' + 1;
    return drive == dos_current_drive() ? 0 : drive;
}

std::int64_t swap_free_limit()
{
    return setting_bytes("NUVEK_SWAP_FREE", -1);
}

// Read once before main: a limit that can't be read stops the program before
// it does anything.
[[maybe_unused]] const std::int64_t swap_free_limit_at_start = swap_free_limit();

} // namespace

std::string swap_host_path(std::string_view swap_name)
{
    char swap_drive = '0';
    std::string_view file_name = swap_name;
    if (swap_name.size() >= 2 && swap_name[1] == ':') {
        swap_drive = swap_name[0];
        file_name = swap_name.substr(2);
    }
    if (file_name.empty() || file_name.find_first_of("\\/") != std::string_view::npos)
        return {};
    int drive = drive_number(swap_drive);
    if (drive < 0)
        return {};
    std::string directory = drive == 0 ? cleanup_private_directory() : dos_drive_directory(drive);
    if (directory.empty())
        return {};
    if (directory.back() != '/')
        directory += '/';
    return directory + std::string(file_name);
}

std::int64_t swap_free_bytes(char swap_drive)
{
    int drive = drive_number(swap_drive);
    std::int64_t free_bytes = drive < 0 ? -1 : disk_free_bytes(drive);
    std::int64_t cap = swap_free_limit();
    if (cap >= 0 && (free_bytes < 0 || free_bytes > cap))
        free_bytes = cap;
    return free_bytes;
}

int swap_create(std::string_view swap_name, SwapFile& file)
{
    file = SwapFile{};
    std::string path = swap_host_path(swap_name);
    if (path.empty())
        return dos_error_path_not_found;
    // The terminating signals wait while the file is made, locked and
    // remembered: a signal in between would leave the file behind, or, were
    // it remembered first, remove another program's file of that name.
    CleanupSignalsHeld held;
    int handle = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle < 0) {
        int error = errno;
        return error == ENOENT || error == ENOTDIR ? dos_error_path_not_found : dos_error_access_denied;
    }
    // Swap files of a drive other than the current one share a directory
    // with other runs; a live one is locked by its program.
    // A file system that keeps no locks leaves the file unlocked.
    if (flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close(handle);
        return dos_error_sharing_violation;
    }
    int slot = cleanup_remember_file(path);
    // A file that could not be remembered would outlive a killed run.
    if (slot < 0 || ftruncate(handle, 0) != 0) {
        cleanup_forget_file(slot);
        close(handle);
        unlink(path.c_str());
        return slot < 0 ? dos_error_too_many_files : dos_error_access_denied;
    }
    file.handle = handle;
    file.host_path = path;
    file.cleanup_slot = slot;
    return 0;
}

void swap_delete(SwapFile& file)
{
    if (file.handle >= 0)
        close(file.handle);
    if (!file.host_path.empty())
        unlink(file.host_path.c_str());
    cleanup_forget_file(file.cleanup_slot);
    file = SwapFile{};
}
