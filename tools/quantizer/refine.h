// The /R stage of nuvekq: the palette a method made, refined against the
// picture's own pixels, entries kept on the display's 6-bit scale.
#pragma once

#include "tools/quantizer/quantizer_types.h"
#include "tools/quantizer/targa_input.h"

// Refines entries 0 ... filled - 1 of the palette made by method (0
// popularity, 1 median cut, 2 biased median cut). A round is kept only when
// it lowers the error of the picture as it will be written: every key mapped
// to the nearest of entries 0 ... colours - 1 as the mapping table maps it.
// 0, -3 on a failed read, -6 without memory.
[[nodiscard]] int refine_quantizer_palette(const QuantizerInput& input, int method, int colours, int filled,
                                           QuantizerPalette& palette);
