// The /R stage of nuvekq (Fine Colours): the palette a method made, refined
// to the picture's own 8-bit colours (or those of a whole set) with entries
// kept on the display's 6-bit scale; the rendering then maps every pixel's
// own colour to its exact nearest entry.
#pragma once

#include "engine/fine_histogram.h"
#include "tools/quantizer/quantizer_types.h"
#include "tools/quantizer/targa_input.h"

// Adds the picture's rows to the fine histogram; a picture past the
// histogram's limit adds only its first rows. 0, -3 on a failed read, -6
// without memory for the row.
[[nodiscard]] int add_picture_to_fine_histogram(const QuantizerInput& input, FineHistogram& histogram);
// The picture's fine colours, read in a pass of their own; 0, -3 or -6.
[[nodiscard]] int picture_fine_colors(const QuantizerInput& input, FineColors& colors);

// Refines entries 0 ... colours - 1 of the palette made by a method (0
// popularity, 1 median cut, 2 biased median cut), those the method left
// black included, so that each is used while the colours have that many.
// A round is kept only when it lowers the error of the exact mapping.
// 0, -6 without memory.
[[nodiscard]] int refine_quantizer_palette(const FineColors& colors, int colours, QuantizerPalette& palette);
