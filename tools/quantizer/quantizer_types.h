// The types every stage of the nuvekq quantizer shares, on the 6-bit scale of
// the VGA colour registers: the palette, the distinct colours of the picture
// and the list they are kept in.
#pragma once

#include "engine/color_types.h"

#include <array>
#include <cstdint>
#include <memory>

// Entries hold 6-bit channel values (0 ... 63); computed entries start at 0.
using QuantizerPalette = std::array<RgbTriple, 256>;

// A 5-bit key channel on the 6-bit scale (0 ... 62).
constexpr std::uint8_t six_bit(unsigned five_bit) { return static_cast<std::uint8_t>(five_bit << 1); }

// One distinct colour of the picture. Counts are kept whole (a colour may
// cover more than 65535 pixels of a large picture).
struct ColorNode {
    ColorKey key = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint32_t count = 0;
};

// The distinct colours in record order: for c = 0 ... 16383, key c and then
// key c | 4000h. This order decides ties.
struct ColorList {
    std::unique_ptr<ColorNode[]> nodes;
    int size = 0;
};
