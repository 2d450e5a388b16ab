// The KessaDither palette and the Burkes shares of its dither.
#pragma once

#include "tools/quantizer/quantizer_types.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// The 16 KessaDither entries; 7 ... 14 are the corners of the colour cube.
void kessa_dither_palette(QuantizerPalette& palette);
constexpr int kessa_first_entry = 7;
constexpr int kessa_entries = 8;

// The Burkes shares of an error e (-63 ... 63): w2, w4, w8 at (x+1, y) and
// w8 at (x, y+1); they add up to e.
struct BurkesShares {
    std::int8_t w2, w4, w8_right, w8_below;
    friend bool operator==(const BurkesShares&, const BurkesShares&) = default;
};
extern const std::array<BurkesShares, 127> burkes6_table; // entry e at e + 63
inline BurkesShares burkes6(int error) { return burkes6_table[static_cast<std::size_t>(std::clamp(error, -63, 63) + 63)]; }
