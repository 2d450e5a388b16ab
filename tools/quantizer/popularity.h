// Modified popularity with colour combining, and the automatic tolerance.
#pragma once

#include "tools/quantizer/quantizer_types.h"

// The automatic tolerance for a picture of that many colours.
int automatic_combine_value(int image_colors);

// Fills entries 0 ... colours - 1 by modified popularity. Tolerance 1 counts
// as 0; nothing is combined unless combine_on. Returns the number of merges.
int popularity_palette(const ColorList& list, int colours, bool combine_on, int combine_value,
                       QuantizerPalette& palette);
