// convimg: palette pictures (PCX, GIF, TIFF, PIC, VMG) to true-colour TARGA
// files. Arguments: [/16 | /24 | /32] filename(s). Returns the exit status.
#pragma once

#include "tools/common/console.h"

#include <string>
#include <vector>

int convimg_main(const std::vector<std::string>& arguments, Console& console);
