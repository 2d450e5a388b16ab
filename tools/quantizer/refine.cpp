// The /R stage of nuvekq.
#include "tools/quantizer/refine.h"

#include "engine/refine.h"
#include "tools/quantizer/nearest.h"
#include "tools/quantizer/quantizer_errors.h"

#include <algorithm>
#include <new>

// Gathers the picture's pixels into sums, lists its colours from them and has refine_palette
// rework the palette in place. Rows come through picture_row, so the header must be read before
// this runs. A failed read or allocation before that step returns with the palette untouched.
int refine_quantizer_palette(const QuantizerInput& input, int method, int colours, int filled, QuantizerPalette& palette)
{
    const int n = std::clamp(colours, 1, 256);
    RefineSums sums;
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[input.row_bytes]);
    if (!row || !sums.allocate())
        return quantizer_no_memory;
    // A pass of its own, so that the histogram pass of every other run stays
    // as fast as it was.
    for (int y = 0; y < input.height(); ++y) {
        const std::uint8_t* pixels = picture_row(input, y, row.get());
        if (pixels == nullptr)
            return quantizer_read_error;
        sums.add_row(pixels, input.pixel_bytes, input.width());
    }
    std::unique_ptr<RefineColor[]> colors;
    int size = 0;
    if (!sums.list(colors, size))
        return quantizer_no_memory;

    RefineRules rules;
    rules.entry_bits = 6;
    // Key channels are doubled to the palette's scale before the search, so 31 is compared as 62.
    // All n entries compete, including those from filled upwards, which are not refined.
    rules.assign = [n](const Palette& p, const RefineColor* list, int count, std::uint8_t* assignment) {
        for (int i = 0; i < count; ++i) {
            const ColorKey key = list[i].key;
            assignment[i] = static_cast<std::uint8_t>(
                nearest_entry(p, 0, n, six_bit(key_red(key)), six_bit(key_green(key)), six_bit(key_blue(key))));
        }
    };
    const int rc = refine_palette(colors.get(), size, static_cast<ReductionMethod>(method), palette, 0,
                                  std::clamp(filled, 0, n), rules);
    // A result of zero or more counts as success.
    return rc < 0 ? quantizer_no_memory : 0;
}
