// Modified popularity with colour combining, and the automatic tolerance.
#include "tools/quantizer/popularity.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// Builds a palette from a counted colour list by frequency, and derives a merge tolerance from the
// number of distinct colours: 1500 give 1, 5000 or more give 4. popularity_palette passes over the
// list once, keeping a ranked table of up to 256 entries. Each node is dropped as too rare, folded
// into a close entry by merge_into, or inserted by its count. The table is copied to the palette
// at the end.
int automatic_combine_value(int image_colors)
{
    if (image_colors < 1000)
        return 0;
    if (image_colors < 2200)
        return 1;
    if (image_colors < 3500)
        return 2;
    if (image_colors < 5000)
        return 3;
    return 4;
}

namespace {

// One slot of the ranked table; a count of 0 marks a slot that no colour has reached yet.
struct PopularEntry {
    std::uint32_t count = 0;
    std::uint8_t red = 0, green = 0, blue = 0;
};

// The two colours are averaged with the larger count weighing w times the
// smaller, w = larger / smaller; the count becomes the same weighted mean.
void merge_into(PopularEntry& entry, const ColorNode& node)
{
    bool entry_bigger = entry.count >= node.count;
    std::uint64_t big_count = entry_bigger ? entry.count : node.count;
    std::uint64_t small_count = entry_bigger ? node.count : entry.count;
    // Whole-number weight: counts 10 and 3 give w = 3, so reds 40 and 20 mix to (3 * 40 + 20) / 4
    // = 35 and the count becomes 33 / 4 = 8.
    std::uint64_t w = big_count / std::max<std::uint64_t>(small_count, 1);
    auto mix = [&](std::uint8_t entry_value, std::uint8_t node_value) {
        std::uint64_t big = entry_bigger ? entry_value : node_value;
        std::uint64_t small = entry_bigger ? node_value : entry_value;
        return static_cast<std::uint8_t>((w * big + small) / (w + 1));
    };
    entry.red = mix(entry.red, node.red);
    entry.green = mix(entry.green, node.green);
    entry.blue = mix(entry.blue, node.blue);
    entry.count = static_cast<std::uint32_t>((w * big_count + small_count) / (w + 1));
}

// Each channel is tested on its own, so with tolerance 2 a colour off by 2 in all three still
// matches.
bool within(const PopularEntry& entry, const ColorNode& node, int tolerance)
{
    return std::abs(node.red - entry.red) <= tolerance && std::abs(node.green - entry.green) <= tolerance
        && std::abs(node.blue - entry.blue) <= tolerance;
}

} // namespace

int popularity_palette(const ColorList& list, int colours, bool combine_on, int combine_value,
                       QuantizerPalette& palette)
{
    const int n = std::clamp(colours, 1, 256);
    // Tolerance 0 can only match an exact duplicate, and the list has none.
    const int tolerance = combine_value == 1 ? 0 : combine_value;
    const bool combining = combine_on && tolerance > 0;
    std::array<PopularEntry, 256> popular{};
    int filled = 0;
    std::uint32_t min_count = 0;
    int combines = 0;

    for (int i = 0; i < list.size; ++i) {
        const ColorNode& node = list.nodes[static_cast<std::size_t>(i)];
        // A colour too rare for the full list is dropped before it can merge.
        if (node.count <= min_count)
            continue;
        if (combining) {
            int k = 0;
            while (k < filled && !within(popular[static_cast<std::size_t>(k)], node, tolerance))
                ++k;
            if (k < filled) {
                merge_into(popular[static_cast<std::size_t>(k)], node);
                ++combines;
                continue;
            }
        }
        int k = 0;
        while (k < filled && node.count < popular[static_cast<std::size_t>(k)].count)
            ++k;
        // Shifting from the end opens slot k; in a full table this overwrites slot n - 1, the
        // rarest entry.
        for (int j = filled; j > k; --j)
            popular[static_cast<std::size_t>(j)] = popular[static_cast<std::size_t>(j - 1)];
        popular[static_cast<std::size_t>(k)] = PopularEntry{node.count, node.red, node.green, node.blue};
        // filled stops at n - 1 so that the shift above stays within n slots.
        if (filled < n - 1)
            ++filled;
        // Slot n - 1 is still empty when filled first gets here, so min_count stays 0 until a
        // further colour lands in it.
        if (filled == n - 1)
            min_count = popular[static_cast<std::size_t>(n - 1)].count;
    }
    for (int i = 0; i < n; ++i) {
        const PopularEntry& entry = popular[static_cast<std::size_t>(i)];
        palette[static_cast<std::size_t>(i)] = RgbTriple{entry.red, entry.green, entry.blue};
    }
    return combines;
}
