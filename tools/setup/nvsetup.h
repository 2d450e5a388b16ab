// nvsetup: writes NUVEK.CFG from its options or, with none, from answers
// typed at the terminal. Returns the exit status.
#pragma once

#include "tools/common/console.h"

#include <string>
#include <vector>

int nvsetup_main(const std::vector<std::string>& arguments, Console& console);
