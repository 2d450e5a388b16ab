// tgafit: an uncompressed true-colour TARGA file scaled to a new size.
// Arguments: [options] inputname outputname [destwidth destheight]. Returns
// the exit status.
#pragma once

#include "tools/common/console.h"

#include <string>
#include <vector>

int tgafit_main(const std::vector<std::string>& arguments, Console& console);
