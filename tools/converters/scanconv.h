// scanconv: Microtek scanner TIFF files to 24-bit TARGA files. Arguments:
// infile .... Returns the exit status.
#pragma once

#include "tools/common/console.h"

#include <string>
#include <vector>

int scanconv_main(const std::vector<std::string>& arguments, Console& console);
