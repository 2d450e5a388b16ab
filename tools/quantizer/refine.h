// The /R stage of nuvekq (Fine Colours): the palette a method made, refined
// to the picture's own 8-bit colours with entries kept on the display's
// 6-bit scale; the rendering then maps every pixel's own colour to its exact
// nearest entry.
#pragma once

#include "tools/quantizer/quantizer_types.h"
#include "tools/quantizer/targa_input.h"

// Refines entries 0 ... colours - 1 of the palette made by a method (0
// popularity, 1 median cut, 2 biased median cut), those the method left
// black included, so that each is used while the picture has that many
// colours. A round is kept only when it lowers the error of the exact
// mapping. 0, -3 on a failed read, -6 without memory.
[[nodiscard]] int refine_quantizer_palette(const QuantizerInput& input, int colours, QuantizerPalette& palette);
