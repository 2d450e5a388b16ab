// The true-colour TARGA file nuvekq reads: the header checks and the reading
// of picture rows, top row first, from either row order.
#pragma once

#include "formats/targa.h"

#include <cstdint>

struct QuantizerInput {
    int handle = -1;
    TargaHeader header;
    std::uint64_t data_offset = 0; // first pixel byte
    int pixel_bytes = 0;
    std::uint32_t row_bytes = 0;
    int width() const { return header.width; }
    int height() const { return header.height; }
};

// Reads and checks the header of the open file: uncompressed true-colour of
// 16, 24 or 32 bits and a size other than zero (-5), a whole header (-3).
[[nodiscard]] int read_quantizer_header(int handle, QuantizerInput& input);
// Checks that the file holds every row the header promises (-3 when short).
[[nodiscard]] int check_pixel_data(const QuantizerInput& input);
// Reads picture row `row` (0 = top) into buffer (row_bytes bytes); -3 on a
// short or failed read. Bottom-up rows are found from the start of the
// pixel data, so bytes behind it (a footer, an extension area) do not move them.
[[nodiscard]] int read_picture_row(const QuantizerInput& input, int row, std::uint8_t* buffer);
