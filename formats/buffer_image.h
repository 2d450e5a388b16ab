// The frame-buffer board's picture as the image readers and the buffer
// writers see it: rows of a fixed pixel format read one at a time. The board
// layer provides the implementation for the board found at start-up.
#pragma once

#include <cstdint>
#include <functional>

// Pixel formats of board and image rows: 16 bits (one little-endian word,
// blue bits 0-4, green 5-9, red 10-14), 24 bits (blue, green, red), 32 bits
// (blue, green, red and a fourth byte).
enum BufferPixelFormat : std::int16_t { buffer_pixels_16 = 0, buffer_pixels_24 = 1, buffer_pixels_32 = 2 };

constexpr int buffer_pixel_bytes(int format) { return format == buffer_pixels_16 ? 2 : format == buffer_pixels_24 ? 3 : 4; }

class BufferImage {
public:
    virtual ~BufferImage() = default;
    virtual int buffer_width() const = 0;
    virtual int buffer_height() const = 0;
    virtual int buffer_pixel_format() const = 0;
    // Reads board row `row` (0 = top): buffer_width pixels in the pixel format.
    // False when the board cannot be read.
    [[nodiscard]] virtual bool read_buffer_row(int row, std::uint8_t* destination) = 0;
};

// The loop of the writers of the board's picture as red, green, blue rows
// (RGB TIFF, PNG, EPS): once the row buffers are had (result_out_of_memory
// without them), `begin` writes what comes before the rows; then each board
// row, from the top, goes to `put_row` as buffer_width pixels of red, green
// and blue bytes. Stops at the first result other than 0; a row the board
// cannot read gives result_io_error.
[[nodiscard]] int put_buffer_rgb_rows(BufferImage& board, const std::function<int()>& begin,
                                      const std::function<int(const std::uint8_t* rgb)>& put_row);
