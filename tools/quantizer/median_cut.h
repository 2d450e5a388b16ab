// Median cut and its brightness-biased form over the colour list.
#pragma once

#include "tools/common/console.h"
#include "tools/quantizer/quantizer_types.h"

// Fills entries 0 ... boxes - 1 by median cut (biased: ranges weighed by
// brightness), boxes = min(colours, colours of the list); shows the box
// counter. Returns the number of boxes.
int median_cut_palette(const ColorList& list, int colours, bool biased, QuantizerPalette& palette, Console& console);
