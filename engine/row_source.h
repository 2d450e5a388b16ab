// The picture a reduction reads: its size, its pixel layout and a row reader.
// The loaded TARGA or TIFF file, the frame-buffer board and pictures held in
// memory all offer this, so the engine never needs a whole image at once.
#pragma once

#include <cstdint>

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // 2 (one little-endian 16-bit word per pixel, bit 15 ignored),
    // 3 (blue, green, red) or 4 (blue, green, red, a fourth byte skipped).
    virtual int pixel_bytes() const = 0;
    // Copies picture row `row` (0 = top) into `pixels`, width() * pixel_bytes()
    // bytes in the TARGA pixel layout. Returns 0 or a negative result code
    // (for instance -4 when the file cannot be read).
    [[nodiscard]] virtual int read_source_row(int row, std::uint8_t* pixels) = 0;
    // The bytes of row `row` where the source already holds them, valid until
    // its next read, sparing the copy read_source_row makes; null when it has
    // no such place (or can't reach it), and the caller reads the row.
    virtual const std::uint8_t* source_row_in_place(int row)
    {
        (void)row;
        return nullptr;
    }
};
