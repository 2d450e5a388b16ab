// Counting the colours of the picture: rows to colour keys with the black
// threshold, the histogram pass with the spot mask, the colour counts, the
// automatic combine tolerance and the records of the distinct colours.
#pragma once

#include "engine/color_engine.h"

#include <cstdint>

// Converts picture row `row` to width keys in `keys`, bit 15 clear, with the
// black threshold applied: from where the source holds the row, else read
// into `pixels` (width * pixel bytes) first.
[[nodiscard]] int read_key_row(ColorEngine& engine, int row, std::uint8_t* pixels, ColorKey* keys);

// Converts one row of TARGA pixels to keys; every key whose three 5-bit
// channels are all <= black_threshold (when that is >= 1) becomes 0.
void convert_key_row(const std::uint8_t* pixels, int pixel_bytes, int width, int black_threshold, ColorKey* keys);

// Every cell 0; the mask cleared when spot areas are marked, else all set;
// both colour counts 0.
void clear_histogram(ColorEngine& engine);
// Counts every pixel, flags spot colours, then runs count_colors. 0, -2 or
// the code of a failed row read.
[[nodiscard]] int build_histogram(ColorEngine& engine);
// The colour counts, the Auto Combine tolerance and color_records. 0 or -2.
[[nodiscard]] int count_colors(ColorEngine& engine);
// The Auto Combine tolerance for a number of spot colours.
int auto_combine_range(std::int32_t spot_colors);
