// The two mappings of Fine Colours into palette_image: each pixel's own
// 8-bit colour to its exact nearest entry of the range, straight or through
// the six error-diffusion filters with their share tables, the filters
// spreading the error of the 8-bit values.
#pragma once

#include "engine/color_engine.h"

// Straight mapping, spread over the cores. 0, -2 or a row read's code.
[[nodiscard]] int fine_map_image(ColorEngine& engine);
// Error diffusion with the filter chosen by `dither` (1 ... 6).
[[nodiscard]] int fine_dither_image(ColorEngine& engine);
