// Modified popularity. The list holds the n most frequent colours not merged
// into another, in decreasing order of count.
#include "engine/popularity.h"

#include <algorithm>
#include <array>
#include <cstdlib>

void merge_popular(PopularEntry& entry, const PopularEntry& colour)
{
    const bool entry_bigger = entry.count >= colour.count;
    const PopularEntry& big = entry_bigger ? entry : colour;
    const PopularEntry& small = entry_bigger ? colour : entry;
    // A count of 0 is taken as 1 to avoid dividing by zero.
    const std::uint64_t small_count = small.count > 0 ? small.count : 1;
    // Counts 100 and 30 give the weight 100 / 30 = 3. The merged count is (3 * 100 + 30) / 4 = 82,
    // and reds of 200 and 100 become (600 + 100) / 4 = 175.
    const std::uint64_t w = std::max<std::uint64_t>(1, big.count / small_count);
    auto mean = [w](std::uint64_t b, std::uint64_t s) { return (w * b + s) / (w + 1); };
    // The result is built apart because big or small refers to entry itself; writing into entry
    // directly would disturb the means still to be taken.
    PopularEntry merged;
    merged.red = static_cast<std::uint8_t>(mean(big.red, small.red));
    merged.green = static_cast<std::uint8_t>(mean(big.green, small.green));
    merged.blue = static_cast<std::uint8_t>(mean(big.blue, small.blue));
    merged.count = static_cast<std::uint16_t>(mean(big.count, small.count));
    entry = merged;
}

int popularity_pass(ColorEngine& engine, int start, int n, int flag)
{
    std::array<PopularEntry, 256> list{};
    int filled = 0;
    std::uint16_t min_count = 0;
    int combines = 0;
    const OptionSet& options = *engine.options;
    // A range of 0 or 1 turns combining off even when the mode is set.
    const bool combining = options.combine_mode != 0 && options.combine_range > 1;
    // The tolerance applies to each channel separately: a range of 5 allows a difference of 20 in
    // red, green and blue alike.
    const int tolerance = 4 * options.combine_range;

    const std::int32_t records = engine.records_live ? engine.color_count : 0;
    for (std::int32_t i = 0; i < records; ++i) {
        const ColorRecord record = engine.record(i);
        if (record.in_spot != flag)
            continue;
        const PopularEntry colour{record.count, record.red, record.green, record.blue};
        bool merged = false;
        if (combining) {
            // The first entry within tolerance takes the colour, not the closest.
            for (int k = 0; k < filled; ++k) {
                PopularEntry& entry = list[k];
                if (std::abs(colour.red - entry.red) <= tolerance && std::abs(colour.green - entry.green) <= tolerance &&
                    std::abs(colour.blue - entry.blue) <= tolerance) {
                    merge_popular(entry, colour);
                    ++combines;
                    merged = true;
                    break;
                }
            }
        }
        // Merging is tried before this test, so even a rare colour can still affect an entry. An
        // unmerged one must beat the last slot once the list is full.
        if (merged || colour.count <= min_count)
            continue;
        int k = 0;
        // The search stops at an equal count, so a later colour goes in front of an earlier one
        // with the same count.
        while (k < filled && colour.count < list[k].count)
            ++k;
        // Shifting runs from the end so that no entry is overwritten before it is copied; in a
        // full list the last one drops out.
        for (int j = filled; j > k; --j)
            list[j] = list[j - 1];
        list[k] = colour;
        // filled stops at n - 1, so slot n - 1 can be replaced but takes no part in combining.
        // Until that slot holds a colour, min_count stays 0.
        if (filled < n - 1)
            ++filled;
        if (filled == n - 1)
            min_count = list[n - 1].count;
    }

    Palette& palette = *engine.palette;
    // Unused list slots are zero and are written as black.
    for (int i = 0; i < n && start + i < 256; ++i)
        palette[start + i] = RgbTriple{list[i].red, list[i].green, list[i].blue};
    return combines;
}

int popularity_palette(ColorEngine& engine)
{
    const OptionSet& options = *engine.options;
    // This pass writes the whole target range, so it must run first; the second then overwrites
    // the entries behind the spot colours.
    popularity_pass(engine, options.begin_location, options.target_size, 1);
    const std::int32_t spot_colors = engine.spot_color_count;
    if (spot_colors < options.target_size)
        popularity_pass(engine, options.begin_location + spot_colors, options.target_size - spot_colors, 0);
    engine.message("Forming new palette...");
    return 0;
}
