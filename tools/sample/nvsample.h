// nvsample: a photograph-like true-colour TARGA picture for demos, tests and
// benchmarks. Arguments: [-w width] [-h height] [-d 16|24|32] [-b] [-s seed]
// out.tga. Returns the exit status.
#pragma once

#include "tools/common/console.h"

#include <string>
#include <vector>

int nvsample_main(const std::vector<std::string>& arguments, Console& console);
