// Removal of the run's temporary files on every road out of a program:
// normal exit, exit(), a fatal error, or a terminating signal.
#pragma once

#include <csignal>
#include <string>

// Remembers a host path to be removed when the program ends, unless it is
// forgotten first. Returns a slot number for cleanup_forget, or -1 when the
// table is full (the file is then simply not removed at exit).
int cleanup_remember_file(const std::string& host_path);
void cleanup_forget_file(int slot);

// Registers a routine to run once at exit or on a terminating signal (before
// the files are removed), for example to restore the display. Routines run in
// reverse order of registration.
void cleanup_at_exit(void (*routine)());

// Runs the registered routines and removes the remembered files now. Used by
// the exit paths of the programs; safe to call more than once.
void cleanup_run();

// The private directory of this run under $TMPDIR (or /tmp), made on first
// use and removed at exit. Empty when it cannot be made.
const std::string& cleanup_private_directory();
// Removes the private directories, with their swap files, of runs of this
// host that were killed outright (their process is gone); another host's
// and a live run's are left alone.
void cleanup_remove_abandoned_directories();

// Holds back the terminating signals on which the run's files are removed,
// for as long as it lives: a file made and remembered under it can't be
// left behind by a signal that comes in between.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld();
    ~CleanupSignalsHeld();
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
    sigset_t previous_;
};
