// The modified popularity method: the most frequent colours, spot colours
// first, with near colours combined into one averaged entry.
#pragma once

#include "engine/color_engine.h"

#include <cstdint>

struct PopularEntry {
    std::uint16_t count = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Merges a colour of `count` pixels into `entry`: the two are averaged with
// the larger weighted by the whole ratio of the counts, and so is the count.
void merge_popular(PopularEntry& entry, const PopularEntry& colour);

// Fills palette entries start ... start + n - 1 from the records whose
// in_spot equals flag. Returns the number of combines made.
int popularity_pass(ColorEngine& engine, int start, int n, int flag);
// Spot colours first, then, when entries are left, the others. 0.
int popularity_palette(ColorEngine& engine);
