// The histogram of nuvekq: every pixel counted into the 15-bit table, and the
// list of the distinct colours it finds.
#pragma once

#include "engine/color_types.h"
#include "tools/quantizer/quantizer_types.h"
#include "tools/quantizer/targa_input.h"

// Counts every pixel of the picture into the cleared table; -3 on a failed
// read, -6 without memory for the row.
[[nodiscard]] int build_quantizer_histogram(const QuantizerInput& input, ColorTable& table);
int count_image_colors(const ColorTable& table);
[[nodiscard]] int build_color_list(const ColorTable& table, ColorList& list);
