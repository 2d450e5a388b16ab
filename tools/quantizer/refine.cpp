// The /R stage of nuvekq.
#include "tools/quantizer/refine.h"

#include "engine/fine_refine.h"
#include "tools/quantizer/quantizer_errors.h"

#include <algorithm>
#include <new>

int add_picture_to_fine_histogram(const QuantizerInput& input, FineHistogram& histogram)
{
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[input.row_bytes]);
    if (!row)
        return quantizer_no_memory;
    for (int y = 0; y < input.height(); ++y) {
        const std::uint8_t* pixels = picture_row(input, y, row.get());
        if (pixels == nullptr)
            return quantizer_read_error;
        // A picture past the histogram's limit is refined on its first rows.
        if (!histogram.add_row(pixels, input.pixel_bytes, input.width(), 0))
            break;
    }
    return 0;
}

int picture_fine_colors(const QuantizerInput& input, FineColors& colors)
{
    FineHistogram histogram;
    if (!histogram.allocate())
        return quantizer_no_memory;
    // A pass of its own, so that the histogram pass of every other run stays
    // as fast as it was.
    if (int result = add_picture_to_fine_histogram(input, histogram); result != 0)
        return result;
    return histogram.list(colors) ? 0 : quantizer_no_memory;
}

int refine_quantizer_palette(const FineColors& colors, int colours, QuantizerPalette& palette)
{
    FineRules rules;
    rules.entry_bits = 6;
    const int rc = fine_refine_palette(colors, palette, 0, std::clamp(colours, 1, 256), rules);
    return rc < 0 ? quantizer_no_memory : 0;
}
