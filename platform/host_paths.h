// Host path pieces shared by the DOS file and directory services; for the
// platform layer's own use.
#pragma once

#include <string>

// The directory and a name in it: "name" alone for an empty directory, one
// "/" between them otherwise.
std::string host_join(const std::string& directory, const std::string& name);
// The process's working directory, or "" when the host can't tell it.
std::string host_working_directory();
