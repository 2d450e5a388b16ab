// palmix: one merged palette written back into several palette pictures.
// Arguments: filenames .... Returns the exit status.
#pragma once

#include "tools/common/console.h"

#include <string>
#include <vector>

int palmix_main(const std::vector<std::string>& arguments, Console& console);
