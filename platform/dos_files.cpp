// DOS-style file services over host files: name mapping, case-insensitive
// lookup, binary transfers and files that replace others only when complete.
#include "platform/dos_files.h"

#include "platform/cleanup.h"
#include "platform/host_paths.h"
#include "platform/settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

std::string host_join(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    if (directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

std::string host_working_directory()
{
    std::vector<char> buffer(4096);
    if (getcwd(buffer.data(), buffer.size()) != nullptr)
        return buffer.data();
    return {};
}

namespace {

const std::string& host_name()
{
    static const std::string name = [] {
        char buffer[256] = {};
        if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0')
            return std::string("localhost");
        std::string text(buffer, strnlen(buffer, 64));
        std::replace(text.begin(), text.end(), '/', '_');
        return text;
    }();
    return name;
}

} // namespace

std::string host_owner() { return std::to_string(getpid()) + "-" + host_name(); }

bool host_owner_gone(std::string_view owner)
{
    std::size_t digits = 0;
    while (digits < owner.size() && digits < 10 && std::isdigit(static_cast<unsigned char>(owner[digits])))
        ++digits;
    if (digits == 0 || digits >= owner.size() || owner[digits] != '-' || owner.substr(digits + 1) != host_name())
        return false;
    const long long pid = std::stoll(std::string(owner.substr(0, digits)));
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

namespace {

// The handle tables below are shared by every thread of a program that
// reduces several pictures at once. Entries are taken out before their
// handle is closed, so a number the host hands out again at once never
// finds the old entry.
std::mutex& handle_tables_lock()
{
    static std::mutex lock;
    return lock;
}

struct ReplacingFile {
    std::string temporary_path;
    std::string final_path;
    int cleanup_slot;
};

std::map<int, ReplacingFile>& replacing_files()
{
    static std::map<int, ReplacingFile> files;
    return files;
}

// Files made by dos_create, by handle, so that dos_discard removes only a
// file this program made and never what another handle happens to point at.
std::map<int, std::string>& created_files()
{
    static std::map<int, std::string> files;
    return files;
}

// The host's error number of the last file service that failed in this
// thread, so that each picture of a set is told its own reason.
int& last_failure()
{
    static thread_local int error = 0;
    return error;
}

DosCriticalHandler& critical_handler()
{
    static DosCriticalHandler handler = nullptr;
    return handler;
}

// Every handle open for writing: its drive, for the critical-error handler
// of a failed write, and whether the handler has heard of it already (a
// failing file is reported once, however many writes its writer tries).
struct WriteHandle {
    int drive = 0;
    bool reported = false;
};

std::map<int, WriteHandle>& write_handles()
{
    static std::map<int, WriteHandle> handles;
    return handles;
}

void report_critical(int drive, int host_error)
{
    const int code = dos_critical_code(host_error);
    if (code >= 0 && critical_handler() != nullptr)
        critical_handler()(drive, code);
}

void remember_write_handle(int handle, std::string_view name)
{
    const int drive = dos_drive_of(name);
    std::lock_guard lock(handle_tables_lock());
    write_handles()[handle] = WriteHandle{drive, false};
}

// The write entry of a handle about to be closed, taken out of the table.
std::optional<WriteHandle> take_write_handle(int handle)
{
    std::lock_guard lock(handle_tables_lock());
    auto it = write_handles().find(handle);
    if (it == write_handles().end())
        return std::nullopt;
    WriteHandle entry = it->second;
    write_handles().erase(it);
    return entry;
}

// Remembers the host's reason and gives the DOS code for it.
int failed_with(int error)
{
    last_failure() = error;
    switch (error) {
    case ENOENT: return dos_error_file_not_found;
    case ENOTDIR: return dos_error_path_not_found;
    case EMFILE:
    case ENFILE: return dos_error_too_many_files;
    case EBADF: return dos_error_invalid_handle;
    default: return dos_error_access_denied;
    }
}

// A write-side failure on a drive: the critical-error handler hears of a
// device's fault first.
int failed_writing(int drive, int error)
{
    report_critical(drive, error);
    return failed_with(error);
}

// A failed write through a handle whose entry was taken out of the table.
int failed_writing_with(const std::optional<WriteHandle>& entry, int error)
{
    if (!entry)
        return failed_writing(dos_current_drive() - 1, error);
    if (entry->reported || dos_critical_code(error) < 0)
        return failed_with(error);
    return failed_writing(entry->drive, error);
}

// The same for an open handle, once per handle. The handler is called with
// the table let go, since it may take its time (a window waits for a key).
int failed_writing_to(int handle, int error)
{
    std::optional<WriteHandle> entry;
    {
        std::lock_guard lock(handle_tables_lock());
        auto it = write_handles().find(handle);
        if (it != write_handles().end()) {
            entry = it->second;
            if (dos_critical_code(error) >= 0)
                it->second.reported = true;
        }
    }
    return failed_writing_with(entry, error);
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// NUVEK_CURRENT_DRIVE: a letter, with or without its colon ("E", "e:").
char current_drive_letter()
{
    auto text = setting_text("NUVEK_CURRENT_DRIVE");
    if (!text)
        return 'C';
    if (!is_letter((*text)[0]) || !(text->size() == 1 || (text->size() == 2 && (*text)[1] == ':')))
        setting_refused("NUVEK_CURRENT_DRIVE", *text, "give a drive letter (E or E:)");
    return static_cast<char>(std::toupper(static_cast<unsigned char>((*text)[0])));
}

// NUVEK_DRIVES="C=/path;D=/other": the host directory of a drive letter.
// Each entry is a letter, "=" and a directory; empty entries are passed over.
std::string mapped_drive_directory(char letter)
{
    auto text = setting_text("NUVEK_DRIVES");
    if (text) {
        std::string found;
        bool have = false;
        std::size_t start = 0;
        while (start < text->size()) {
            std::size_t end = text->find(';', start);
            if (end == std::string::npos)
                end = text->size();
            std::string entry = text->substr(start, end - start);
            start = end + 1;
            if (entry.empty())
                continue;
            if (entry.size() < 3 || !is_letter(entry[0]) || entry[1] != '=')
                setting_refused("NUVEK_DRIVES", *text,
                                "give LETTER=DIRECTORY for each drive, separated by ; (D=/mnt/data;E=/tmp)");
            if (!have && std::toupper(static_cast<unsigned char>(entry[0])) == letter) {
                found = entry.substr(2);
                have = true;
            }
        }
        if (have)
            return found;
    }
    if (letter == current_drive_letter())
        return host_working_directory();
    return {};
}

bool path_exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The entry of a directory whose name matches case-insensitively, or "".
std::string find_case_insensitive(const std::string& directory, const std::string& name)
{
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr)
        return {};
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The host can only tell the mask by setting it; the two calls are made
// under a lock so that two threads never see each other's zero.
mode_t process_umask()
{
    static std::mutex lock;
    std::lock_guard held(lock);
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}


// Temporary files of a replacing file are named ".NAME.nvtmp-PID-HOST-XXXXXX"
// in the final file's directory, so that one left by a killed run can be
// told from a live one. The name part is shortened for a long name, so that
// the temporary name still fits the host's limit of 255 bytes for a name
// whenever the final name does (the rest takes at most 90).
std::string temporary_prefix(const std::string& base)
{
    constexpr std::size_t base_limit = 160;
    std::string prefix = ".";
    prefix.append(base, 0, std::min(base.size(), base_limit)).append(".nvtmp-");
    return prefix;
}

// Removes the temporary files of a replacing file (its prefix) that a run of
// this host left behind when it was killed: their process is gone. Files of
// other hosts (a shared directory) and of live runs are left alone.
void remove_abandoned_temporaries(const std::string& directory, const std::string& prefix)
{
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr)
        return;
    constexpr std::size_t random_part = 7; // "-XXXXXX"
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() + random_part || name.substr(0, prefix.size()) != prefix)
            continue;
        std::string_view owner = name.substr(prefix.size(), name.size() - prefix.size() - random_part);
        if (name[name.size() - random_part] == '-' && host_owner_gone(owner))
            unlink(host_join(directory, std::string(name)).c_str());
    }
    closedir(dir);
}

// Read once before main: a drive setting that can't be read stops the
// program before it does anything.
[[maybe_unused]] const bool drive_settings_checked_at_start = (mapped_drive_directory('A'), current_drive_letter(), true);

} // namespace

std::optional<std::string> dos_host_path(std::string_view name)
{
    std::string text(name);
    for (char& c : text)
        if (c == '\\')
            c = '/';

    std::string base;
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        base = mapped_drive_directory(letter);
        if (base.empty())
            return std::nullopt;
        text.erase(0, 2);
        while (!text.empty() && text[0] == '/')
            text.erase(0, 1);
    } else if (!text.empty() && text[0] == '/') {
        base = "/";
        text.erase(0, 1);
    }

    std::string path = base;
    bool still_matching = true;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string component = text.substr(start, end - start);
        start = end + 1;
        if (component.empty()) {
            if (end == text.size())
                break;
            continue;
        }
        std::string exact = host_join(path, component);
        if (still_matching && !path_exists(exact) && component != "." && component != "..") {
            std::string other = find_case_insensitive(path, component);
            if (!other.empty()) {
                path = host_join(path, other);
                continue;
            }
            still_matching = false;
        }
        path = exact;
    }
    if (path.empty())
        return std::string(1, '.');
    return path;
}

int dos_open(std::string_view name, DosAccess access)
{
    auto path = dos_host_path(name);
    if (!path)
        return failed_with(ENOENT);
    int flags = access == DosAccess::read ? O_RDONLY : access == DosAccess::write ? O_WRONLY : O_RDWR;
    struct stat info {};
    if (stat(path->c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return failed_with(EISDIR);
    int fd = open(path->c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return access == DosAccess::read ? failed_with(errno) : failed_writing(dos_drive_of(name), errno);
    if (access != DosAccess::read)
        remember_write_handle(fd, name);
    return fd;
}

int dos_create(std::string_view name)
{
    auto path = dos_host_path(name);
    if (!path)
        return failed_with(ENOENT);
    int fd = open(path->c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return failed_writing(dos_drive_of(name), errno);
    {
        std::lock_guard lock(handle_tables_lock());
        created_files()[fd] = *path;
    }
    remember_write_handle(fd, name);
    return fd;
}

int dos_create_replacing(std::string_view name)
{
    auto path = dos_host_path(name);
    if (!path)
        return failed_with(ENOENT);
    struct stat old_info {};
    bool had_old = stat(path->c_str(), &old_info) == 0;
    if (had_old && S_ISDIR(old_info.st_mode))
        return failed_with(EISDIR);
    // A file without write permission is a read-only file, also to a
    // superuser whom the host would let through.
    if (had_old && access(path->c_str(), W_OK) != 0)
        return failed_writing(dos_drive_of(name), errno == EROFS ? EROFS : EACCES);
    if (had_old && (old_info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return failed_with(EACCES);

    std::string directory = directory_of(*path);
    std::string base = path->substr(path->rfind('/') == std::string::npos ? 0 : path->rfind('/') + 1);
    // The final name must be one the directory can hold, or the work would
    // be done only to fail at the rename.
    long name_limit = pathconf(directory.c_str(), _PC_NAME_MAX);
    if (base.size() > static_cast<std::size_t>(name_limit > 0 ? name_limit : 255))
        return failed_with(ENAMETOOLONG);
    std::string prefix = temporary_prefix(base);
    remove_abandoned_temporaries(directory, prefix);
    std::string temporary = host_join(directory, prefix + host_owner() + "-XXXXXX");
    int fd = -1;
    int slot = -1;
    int error = 0;
    {
        // Made and remembered with no signal in between, or one could leave
        // the temporary file beside the user's.
        CleanupSignalsHeld held;
        fd = mkstemp(temporary.data());
        if (fd < 0)
            error = errno;
        else
            slot = cleanup_remember_file(temporary);
    }
    // Reported once the signals are let through again: the handler shows a window.
    if (fd < 0)
        return failed_writing(dos_drive_of(name), error);
    // A temporary file that could not be remembered would outlive a killed run.
    if (slot < 0) {
        close(fd);
        unlink(temporary.c_str());
        return failed_with(EMFILE);
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    mode_t mode;
    if (had_old) {
        mode = old_info.st_mode & 07777;
    } else {
        mode = 0666 & ~process_umask();
    }
    fchmod(fd, mode);
    {
        std::lock_guard lock(handle_tables_lock());
        replacing_files()[fd] = ReplacingFile{temporary, *path, slot};
    }
    remember_write_handle(fd, name);
    return fd;
}

std::int64_t dos_read(int handle, void* buffer, std::size_t count)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t got = read(handle, bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            last_failure() = errno;
            return done > 0 ? static_cast<std::int64_t>(done) : dos_error_read_fault;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t dos_write(int handle, const void* buffer, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = write(handle, bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            failed_writing_to(handle, errno);
            return done > 0 ? static_cast<std::int64_t>(done) : dos_error_write_fault;
        }
        if (put == 0) {
            last_failure() = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    return static_cast<std::int64_t>(done);
}

bool dos_read_exact(int handle, void* buffer, std::size_t count)
{
    return dos_read(handle, buffer, count) == static_cast<std::int64_t>(count);
}

bool dos_write_exact(int handle, const void* buffer, std::size_t count)
{
    return dos_write(handle, buffer, count) == static_cast<std::int64_t>(count);
}

std::int64_t dos_seek(int handle, std::int64_t offset, DosSeek whence)
{
    int how = whence == DosSeek::from_start ? SEEK_SET : whence == DosSeek::from_current ? SEEK_CUR : SEEK_END;
    off_t position = lseek(handle, static_cast<off_t>(offset), how);
    if (position < 0)
        return failed_with(errno);
    return position;
}

std::int64_t dos_tell(int handle)
{
    return dos_seek(handle, 0, DosSeek::from_current);
}

std::int64_t dos_length(int handle)
{
    struct stat info {};
    if (fstat(handle, &info) != 0)
        return failed_with(errno);
    return info.st_size;
}

int dos_close(int handle)
{
    std::optional<ReplacingFile> file;
    {
        std::lock_guard lock(handle_tables_lock());
        auto it = replacing_files().find(handle);
        if (it != replacing_files().end()) {
            file = it->second;
            replacing_files().erase(it);
        }
        created_files().erase(handle);
    }
    const std::optional<WriteHandle> entry = take_write_handle(handle);
    if (!file) {
        if (close(handle) == 0)
            return 0;
        last_failure() = errno;
        return dos_error_invalid_handle;
    }
    int error = 0;
    if (fsync(handle) != 0 && errno != EINVAL)
        error = errno;
    if (close(handle) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(file->temporary_path.c_str(), file->final_path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        failed_writing_with(entry, error);
        unlink(file->temporary_path.c_str());
        cleanup_forget_file(file->cleanup_slot);
        return dos_error_write_fault;
    }
    cleanup_forget_file(file->cleanup_slot);
    return 0;
}

void dos_discard(int handle)
{
    std::optional<ReplacingFile> file;
    std::optional<std::string> created;
    {
        std::lock_guard lock(handle_tables_lock());
        write_handles().erase(handle);
        if (auto it = replacing_files().find(handle); it != replacing_files().end()) {
            file = it->second;
            replacing_files().erase(it);
        }
        if (auto it = created_files().find(handle); it != created_files().end()) {
            created = it->second;
            created_files().erase(it);
        }
    }
    close(handle);
    if (created)
        unlink(created->c_str());
    if (file) {
        unlink(file->temporary_path.c_str());
        cleanup_forget_file(file->cleanup_slot);
    }
}

int dos_delete(std::string_view name)
{
    auto path = dos_host_path(name);
    if (!path)
        return dos_error_path_not_found;
    if (unlink(path->c_str()) != 0)
        return failed_writing(dos_drive_of(name), errno);
    return 0;
}

bool dos_exists(std::string_view name)
{
    auto path = dos_host_path(name);
    return path && path_exists(*path);
}

bool dos_same_file(std::string_view first, std::string_view second)
{
    auto a = dos_host_path(first);
    auto b = dos_host_path(second);
    if (!a || !b)
        return false;
    struct stat info_a {}, info_b {};
    if (stat(a->c_str(), &info_a) != 0 || stat(b->c_str(), &info_b) != 0)
        return false;
    return info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
}

int dos_current_drive()
{
    return current_drive_letter() - 'A' + 1;
}

std::string dos_drive_directory(int drive)
{
    if (drive == 0)
        drive = dos_current_drive();
    if (drive < 1 || drive > 26)
        return {};
    return mapped_drive_directory(static_cast<char>('A' + drive - 1));
}

bool dos_drive_exists(int drive)
{
    return !dos_drive_directory(drive).empty();
}

std::int64_t disk_free_bytes(int drive)
{
    std::string directory = dos_drive_directory(drive);
    if (drive == 0 || drive == dos_current_drive()) {
        // The current drive's swap files live in the run's private directory.
        const std::string& swap = cleanup_private_directory();
        if (!swap.empty())
            directory = swap;
    }
    if (directory.empty())
        return -1;
    struct statvfs info {};
    if (statvfs(directory.c_str(), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

std::string_view dos_file_part(std::string_view path)
{
    std::size_t cut = path.find_last_of("\\/");
    std::size_t start = cut == std::string_view::npos ? 0 : cut + 1;
    if (start == 0 && path.size() >= 2 && path[1] == ':')
        start = 2;
    return path.substr(start);
}

std::string dos_error_reason()
{
    return last_failure() != 0 ? std::strerror(last_failure()) : std::string();
}

DosCriticalHandler dos_set_critical_handler(DosCriticalHandler handler)
{
    DosCriticalHandler previous = critical_handler();
    critical_handler() = handler;
    return previous;
}

int dos_critical_code(int host_error)
{
    switch (host_error) {
    case EROFS: return dos_critical_write_protected;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return dos_critical_not_ready;
    case EIO: return dos_critical_general;
    default: return -1;
    }
}

int dos_drive_of(std::string_view name)
{
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return std::toupper(static_cast<unsigned char>(name[0])) - 'A';
    return dos_current_drive() - 1;
}
