// The histogram of nuvekq: every pixel counted into the 15-bit table, and the
// list of the distinct colours it finds.
#include "tools/quantizer/histogram.h"

#include "tools/quantizer/quantizer_errors.h"

#include <memory>
#include <new>

namespace {

// Neighbouring pixels often share a colour; counting even and odd pixels in
// two tables keeps one increment from waiting on the last.
template <int PixelBytes>
void count_row(const std::uint8_t* pixels, int width, ColorCell* even, ColorCell* odd)
{
    int x = 0;
    // A pair is taken only while both pixels lie inside the row: a width of 5 counts two pairs
    // here and leaves the last pixel to the even table below.
    for (; x + 1 < width; x += 2, pixels += 2 * PixelBytes) {
        ++even[targa_pixel_key(pixels, PixelBytes)];
        ++odd[targa_pixel_key(pixels + PixelBytes, PixelBytes)];
    }
    if (x < width)
        ++even[targa_pixel_key(pixels, PixelBytes)];
}

} // namespace

// The even pixels are counted straight into the caller's table, the odd ones into a temporary one.
// After a failed read the table therefore holds a partial count without the odd pixels.
int build_quantizer_histogram(const QuantizerInput& input, ColorTable& table)
{
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[input.row_bytes]);
    // The trailing parentheses set the counts to zero; without them the array could start with
    // arbitrary values.
    std::unique_ptr<ColorCell[]> odd(new (std::nothrow) ColorCell[color_key_count]());
    if (!row || !odd)
        return quantizer_no_memory;
    ColorCell* even = &table.cell(0);
    for (int y = 0; y < input.height(); ++y) {
        const std::uint8_t* pixels = picture_row(input, y, row.get());
        if (pixels == nullptr)
            return quantizer_read_error;
        // Choosing the size once per row makes it a constant inside the counting loop.
        switch (input.pixel_bytes) {
        case 2:
            count_row<2>(pixels, input.width(), even, odd.get());
            break;
        case 3:
            count_row<3>(pixels, input.width(), even, odd.get());
            break;
        default:
            count_row<4>(pixels, input.width(), even, odd.get());
            break;
        }
    }
    for (int key = 0; key < color_key_count; ++key)
        even[key] += odd[static_cast<std::size_t>(key)];
    return 0;
}

// Counts the cells in use, not the pixels. It needs the histogram counts, so it must run before
// build_mapping_table puts entry numbers, 0 among them, into the cells.
int count_image_colors(const ColorTable& table)
{
    int colors = 0;
    for (int key = 0; key < color_key_count; ++key)
        colors += table.cell(static_cast<ColorKey>(key)) != 0;
    return colors;
}

int build_color_list(const ColorTable& table, ColorList& list)
{
    int size = count_image_colors(table);
    // The array is sized by the same test for nonzero cells that the loop below uses; an empty
    // table still gets one node, but the list size stays 0.
    list.nodes.reset(new (std::nothrow) ColorNode[static_cast<std::size_t>(std::max(size, 1))]);
    if (!list.nodes)
        return quantizer_no_memory;
    list.size = 0;
    for (int c = 0; c < 0x4000; ++c) {
        // Keys that differ only in bit 14 become neighbours in the list: 0, 0x4000, 1, 0x4001 and
        // so on.
        for (int key : {c, c | 0x4000}) {
            ColorCell count = table.cell(static_cast<ColorKey>(key));
            if (count == 0)
                continue;
            ColorNode& node = list.nodes[static_cast<std::size_t>(list.size++)];
            node.key = static_cast<ColorKey>(key);
            node.red = six_bit(key_red(node.key));
            node.green = six_bit(key_green(node.key));
            node.blue = six_bit(key_blue(node.key));
            node.count = count;
        }
    }
    return 0;
}
