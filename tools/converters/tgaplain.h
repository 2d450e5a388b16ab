// tgaplain: a run-length encoded TARGA file expanded to the same picture
// without compression. Arguments: infile outfile. Returns the exit status.
#pragma once

#include "tools/common/console.h"

#include <string>
#include <vector>

int tgaplain_main(const std::vector<std::string>& arguments, Console& console);
