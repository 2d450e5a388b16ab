// The true-colour TARGA file nuvekq reads: the header checks and the reading
// of picture rows, top row first, from either row order.
#pragma once

#include "formats/targa.h"

#include <cstdint>
#include <memory>

// The pixel data held in memory, counted against the conventional-memory budget.
struct PixelCacheRelease {
    std::size_t bytes = 0;
    void operator()(std::uint8_t* block) const;
};
using PixelCache = std::unique_ptr<std::uint8_t[], PixelCacheRelease>;

struct QuantizerInput {
    int handle = -1;
    TargaHeader header;
    std::uint64_t data_offset = 0; // first pixel byte
    int pixel_bytes = 0;
    std::uint32_t row_bytes = 0;
    PixelCache cache; // the rows in file order, when they fit the budget
    int width() const { return header.width; }
    int height() const { return header.height; }
};

// Reads and checks the header of the open file: uncompressed true-colour of
// 16, 24 or 32 bits and a size other than zero (-5), a whole header (-3).
[[nodiscard]] int read_quantizer_header(int handle, QuantizerInput& input);
// Checks that the file holds every row the header promises (-3 when short).
[[nodiscard]] int check_pixel_data(const QuantizerInput& input);
// Reads all rows into memory when the budget has room for them beside
// `reserve` bytes, so that the histogram and the rendering read the file
// once; without room the rows keep coming from the file. -3 on a failed read.
[[nodiscard]] int cache_pixel_data(QuantizerInput& input, std::int64_t reserve);
// Picture row `row` (0 = top): in the cache, or read into buffer (row_bytes
// bytes); nullptr on a short or failed read. Bottom-up rows are found from the
// start of the pixel data, so bytes behind it (a footer, an extension area)
// do not move them.
const std::uint8_t* picture_row(const QuantizerInput& input, int row, std::uint8_t* buffer);
