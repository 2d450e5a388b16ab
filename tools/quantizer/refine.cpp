// The /R stage of nuvekq.
#include "tools/quantizer/refine.h"

#include "engine/fine_refine.h"
#include "tools/quantizer/quantizer_errors.h"

#include <algorithm>
#include <new>

int refine_quantizer_palette(const QuantizerInput& input, int colours, QuantizerPalette& palette)
{
    FineHistogram histogram;
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[input.row_bytes]);
    if (!row || !histogram.allocate())
        return quantizer_no_memory;
    // A pass of its own, so that the histogram pass of every other run stays
    // as fast as it was.
    for (int y = 0; y < input.height(); ++y) {
        const std::uint8_t* pixels = picture_row(input, y, row.get());
        if (pixels == nullptr)
            return quantizer_read_error;
        // A picture past the histogram's limit is refined on its first rows.
        if (!histogram.add_row(pixels, input.pixel_bytes, input.width(), 0))
            break;
    }
    FineColors colors;
    if (!histogram.list(colors))
        return quantizer_no_memory;
    FineRules rules;
    rules.entry_bits = 6;
    const int rc = fine_refine_palette(colors, palette, 0, std::clamp(colours, 1, 256), rules);
    return rc < 0 ? quantizer_no_memory : 0;
}
