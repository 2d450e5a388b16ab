// Directory reading and tests over the host file system.
#include "platform/dos_directory.h"

#include "platform/dos_files.h"
#include "platform/host_paths.h"
#include "platform/settings.h"

#include <dirent.h>
#include <sys/stat.h>

// Answers questions about directories by turning a DOS name into a host path with dos_host_path
// and then asking the file system. Reading goes through dos_find_directory first, so an unmapped
// drive and a missing directory end in the same error. No state is kept between calls.
int dos_read_directory(std::string_view name, std::vector<DosDirectoryEntry>& entries)
{
    entries.clear();
    const auto path = dos_find_directory(name);
    if (!path)
        return dos_error_path_not_found;
    DIR* dir = opendir(path->c_str());
    if (dir == nullptr)
        return dos_error_path_not_found;
    while (const dirent* entry = readdir(dir)) {
        // Only the exact name "." is dropped here; hidden names such as ".profile" go on to the
        // tests below.
        if (entry->d_name[0] == '.' && entry->d_name[1] == '\0')
            continue;
        struct stat info {};
        if (stat(host_join(*path, entry->d_name).c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            entries.push_back({entry->d_name, true});
        else if (S_ISREG(info.st_mode))
            entries.push_back({entry->d_name, false});
    }
    closedir(dir);
    return 0;
}

std::optional<std::string> dos_find_directory(std::string_view name)
{
    auto path = dos_host_path(name);
    if (!path)
        return std::nullopt;
    struct stat info {};
    if (stat(path->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return path;
}

std::vector<int> dos_configured_drives()
{
    std::vector<int> drives;
    // Without this test the loop would still report the current drive, which falls back to the
    // working directory when it has no mapping.
    if (!setting_text("NUVEK_DRIVES"))
        return drives;
    for (int drive = 1; drive <= 26; ++drive)
        if (dos_drive_exists(drive))
            drives.push_back(drive);
    return drives;
}

std::string dos_current_directory()
{
    std::string directory = host_working_directory();
    // An unreadable working directory is given as the root, so the result is never empty.
    return directory.empty() ? "/" : directory;
}
