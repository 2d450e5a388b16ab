// The quantizer of nuvekq, on the 6-bit scale of the VGA colour registers:
// histogram and colour list, the tolerance choice, modified popularity with
// combining, median cut and its brightness-biased form, the KessaDither
// palette and its Burkes shares, brightness sorting, the nearest colour and
// the mapping table.
#pragma once

#include "engine/color_types.h"
#include "tools/quantizer/console.h"
#include "tools/quantizer/targa_input.h"

#include <algorithm>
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

// Counts every pixel of the picture into the cleared table; -3 on a failed
// read, -6 without memory for the row.
[[nodiscard]] int build_quantizer_histogram(const QuantizerInput& input, ColorTable& table);
int count_image_colors(const ColorTable& table);
// The automatic tolerance for a picture of that many colours.
int automatic_combine_value(int image_colors);
[[nodiscard]] int build_color_list(const ColorTable& table, ColorList& list);

// Fills entries 0 ... colours - 1 by modified popularity. Tolerance 1 counts
// as 0; nothing is combined unless combine_on. Returns the number of merges.
int popularity_palette(const ColorList& list, int colours, bool combine_on, int combine_value,
                       QuantizerPalette& palette);

// Fills entries 0 ... boxes - 1 by median cut (biased: ranges weighed by
// brightness), boxes = min(colours, colours of the list); shows the box
// counter. Returns the number of boxes.
int median_cut_palette(const ColorList& list, int colours, bool biased, QuantizerPalette& palette, Console& console);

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

// Sorts entries 0 ... colours - 1 by ascending brightness (stable).
void sort_palette_by_brightness(QuantizerPalette& palette, int colours);
// The entry among first ... first + n - 1 nearest to (r, g, b) by the plain
// sum of squared differences, relative to first; the lowest index wins ties.
int nearest_entry(const QuantizerPalette& palette, int first, int n, int red, int green, int blue);
// Sets the cell of every colour of the list to its nearest entry among
// 0 ... colours - 1, with the running counter on the console.
void build_mapping_table(const ColorList& list, ColorTable& table, const QuantizerPalette& palette, int colours,
                         Console& console);

// The EGA palette-register value of each of the first 16 entries
// (2 bits per channel: the high bit of a level in bits 0-2, the low in 3-5).
std::array<std::uint8_t, 16> ega_palette_codes(const QuantizerPalette& palette);
