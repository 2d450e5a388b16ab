// Host path pieces shared by the DOS file and directory services; for the
// platform layer's own use.
#pragma once

#include <string>
#include <string_view>

// The directory and a name in it: "name" alone for an empty directory, one
// "/" between them otherwise.
std::string host_join(const std::string& directory, const std::string& name);
// The process's working directory, or "" when the host can't tell it.
std::string host_working_directory();

// "PID-HOST" of this run, in the names of the temporary files and
// directories it makes, so that what a killed run left can be told from a
// live run's. HOST is this host's name: at most 64 bytes, with no "/".
std::string host_owner();
// True when such an owner is a run of this host whose process is gone;
// another host's (a shared directory) or a live run's is never gone.
bool host_owner_gone(std::string_view owner);
