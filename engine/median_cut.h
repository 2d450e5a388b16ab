// Median cut and brightness-biased median cut: the distinct colours are cut
// into boxes across their widest axis at the median; each box gives the mean
// of its colours. Every distinct colour weighs the same.
#pragma once

#include "engine/color_engine.h"

#include <cstdint>

struct ColorBox {
    int next = -1; // index of the following box in the list, -1 for none
    std::int16_t red_min = 256, red_max = -1;
    std::int16_t green_min = 256, green_max = -1;
    std::int16_t blue_min = 256, blue_max = -1;
    ColorKey* keys = nullptr;
    std::int32_t count = 0;
    std::int16_t last_axis = 0; // 0 none, 1 red, 2 green, 3 blue
};

// The axis a box is cut along: 1 red, 2 green, 3 blue. The ranges are in
// 5-bit units; biased weighs them by their share of brightness.
int cut_axis(int red_range, int green_range, int blue_range, bool biased);

// Partitions the records whose in_spot equals flag into boxes_wanted boxes
// and writes their means from palette entry start. 0 or -2.
[[nodiscard]] int median_cut_pass(ColorEngine& engine, int start, int boxes_wanted, int progress_total, int flag);
// Spot colours first, then the others; method 2 is the biased form. 0 or -2.
[[nodiscard]] int median_cut_palette(ColorEngine& engine);
