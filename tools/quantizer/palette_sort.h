// The palette sorted by brightness.
#pragma once

#include "tools/quantizer/quantizer_types.h"

// Sorts entries 0 ... colours - 1 by ascending brightness (stable).
void sort_palette_by_brightness(QuantizerPalette& palette, int colours);
