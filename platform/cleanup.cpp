// Exit-time and signal-time removal of temporary files.
//
// The table is fixed-size and filled with plain character arrays so that the
// signal handler can walk it with unlink() and rmdir() only. Each entry
// keeps the process that made it: a forked child that ends (by a signal or
// exit) removes only its own files, never its parent's or the parent's
// private directory.
#include "platform/cleanup.h"

#include "platform/host_paths.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int file_slots = 256;
constexpr int path_limit = 4096;
constexpr int routine_slots = 16;
// SIGABRT too: an uncaught exception (say, a failed allocation) ends the
// program through abort(). The limits and timers (SIGXCPU, SIGALRM, ...) and
// the user signals end a program that does not expect them just as SIGTERM
// does. The faults (SIGSEGV and the like) are left to the sanitizers and the
// debugger. SIGXFSZ is not among them: it is ignored, so that a write past a
// file-size limit fails with EFBIG and the program reports it.
constexpr int removal_signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE, SIGABRT,
                                   SIGXCPU, SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2};

struct CleanupState {
    char files[file_slots][path_limit];
    volatile sig_atomic_t used[file_slots]; // the owner's process id; 0 free
    char directory[path_limit];
    volatile sig_atomic_t directory_owner;
    void (*routines[routine_slots])();
    int routine_count;
    volatile sig_atomic_t running;
};

CleanupState cleanup_state;

// Private directories are named "nuvek-PID-HOST-XXXXXX".
constexpr std::string_view private_prefix = "nuvek-";

std::string temporary_base()
{
    const char* base = std::getenv("TMPDIR");
    return (base != nullptr && *base != '\0') ? base : "/tmp";
}

// Empties and removes a private directory: only a real directory of this
// user, and only the files in it (the swap files).
void remove_private_directory(const std::string& path)
{
    const int handle = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return;
    struct stat info {};
    DIR* dir = fstat(handle, &info) == 0 && info.st_uid == geteuid() ? fdopendir(handle) : nullptr;
    if (dir == nullptr) {
        close(handle);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            unlinkat(handle, entry->d_name, 0);
    }
    closedir(dir);
    rmdir(path.c_str());
}
std::once_flag install_once;
std::once_flag signals_once;
std::string private_directory;
bool private_directory_tried = false;
// Threads that make files at the same time must not take the same slot.
std::mutex slots_lock;

void remove_everything()
{
    const auto self = static_cast<sig_atomic_t>(getpid());
    for (int i = 0; i < file_slots; ++i) {
        if (cleanup_state.used[i] == self) {
            cleanup_state.used[i] = 0;
            unlink(cleanup_state.files[i]);
        }
    }
    if (cleanup_state.directory[0] != '\0' && cleanup_state.directory_owner == self) {
        rmdir(cleanup_state.directory);
        cleanup_state.directory[0] = '\0';
    }
}

void run_routines()
{
    while (cleanup_state.routine_count > 0) {
        auto routine = cleanup_state.routines[--cleanup_state.routine_count];
        routine();
    }
}

void at_exit_handler()
{
    cleanup_run();
}

extern "C" void signal_handler(int signal_number)
{
    if (!cleanup_state.running) {
        cleanup_state.running = 1;
        remove_everything();
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install_signal_handlers()
{
    std::call_once(signals_once, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        for (int signal_number : removal_signals) {
            struct sigaction action {};
            action.sa_handler = signal_handler;
            sigemptyset(&action.sa_mask);
            struct sigaction previous {};
            sigaction(signal_number, nullptr, &previous);
            // Leave a signal alone that the caller chose to ignore (nohup),
            // or that something set up before main already handles (a
            // profiler's SIGPROF).
            if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL)
                continue;
            sigaction(signal_number, &action, nullptr);
        }
    });
}

// The exit routine is registered on first use rather than at start, so that
// it runs before the destructors of whatever the program made before it.
void install()
{
    install_signal_handlers();
    std::call_once(install_once, [] { std::atexit(at_exit_handler); });
}

// The signals are set before main, so a program that has not yet made a
// file still writes past a file-size limit without being killed.
[[maybe_unused]] const bool signals_installed_at_start = (install_signal_handlers(), true);

} // namespace

int cleanup_remember_file(const std::string& host_path)
{
    install();
    if (host_path.size() >= path_limit)
        return -1;
    std::lock_guard held(slots_lock);
    for (int i = 0; i < file_slots; ++i) {
        if (!cleanup_state.used[i]) {
            std::memcpy(cleanup_state.files[i], host_path.c_str(), host_path.size() + 1);
            cleanup_state.used[i] = static_cast<sig_atomic_t>(getpid());
            return i;
        }
    }
    return -1;
}

void cleanup_forget_file(int slot)
{
    if (slot >= 0 && slot < file_slots)
        cleanup_state.used[slot] = 0;
}

void cleanup_at_exit(void (*routine)())
{
    install();
    if (cleanup_state.routine_count < routine_slots)
        cleanup_state.routines[cleanup_state.routine_count++] = routine;
}

void cleanup_run()
{
    run_routines();
    remove_everything();
}

const std::string& cleanup_private_directory()
{
    if (!private_directory_tried) {
        private_directory_tried = true;
        install();
        std::string pattern = temporary_base() + "/" + std::string(private_prefix) + host_owner() + "-XXXXXX";
        if (pattern.size() < path_limit && mkdtemp(pattern.data()) != nullptr) {
            private_directory = pattern;
            std::memcpy(cleanup_state.directory, pattern.c_str(), pattern.size() + 1);
            cleanup_state.directory_owner = static_cast<sig_atomic_t>(getpid());
        }
    }
    return private_directory;
}

void cleanup_remove_abandoned_directories()
{
    const std::string base = temporary_base();
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr)
        return;
    constexpr std::size_t random_part = 7; // "-XXXXXX"
    std::vector<std::string> abandoned;
    while (dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= private_prefix.size() + random_part || name.substr(0, private_prefix.size()) != private_prefix ||
            name[name.size() - random_part] != '-')
            continue;
        const std::string_view owner =
            name.substr(private_prefix.size(), name.size() - private_prefix.size() - random_part);
        if (host_owner_gone(owner))
            abandoned.push_back(host_join(base, std::string(name)));
    }
    closedir(dir);
    for (const std::string& path : abandoned)
        remove_private_directory(path);
}

CleanupSignalsHeld::CleanupSignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : removal_signals)
        sigaddset(&held, signal_number);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
