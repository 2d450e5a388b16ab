// FBSNAP: the picture of an EV680 board as a 16-bit TARGA file. Arguments:
// filename [c] (c: run-length encoded). Returns the exit status.
#pragma once

#include "tools/common/console.h"

#include <string>
#include <vector>

int fbsnap_main(const std::vector<std::string>& arguments, Console& console);
