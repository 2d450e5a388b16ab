// The nearest palette entry of a colour.
#pragma once

#include "tools/quantizer/quantizer_types.h"

// The entry among first ... first + n - 1 nearest to (r, g, b) by the plain
// sum of squared differences, relative to first; the lowest index wins ties.
int nearest_entry(const QuantizerPalette& palette, int first, int n, int red, int green, int blue);
