// The board as a second display and a second image source: the pixel
// conversion between image rows and board rows, the copying of an image to
// the board, and the board's picture as the buffer image.
#pragma once

#include "engine/row_source.h"
#include "formats/buffer_image.h"

#include <cstdint>

// Converts count pixels between the formats fb_format_16/24/32. A 24-bit
// destination gets 4 bytes per pixel (the fourth 0) without file_flag, as
// the TARGA 24 board keeps them, and 3 bytes with it (a file), except from
// a 24-bit source, which always gives 4.
void fb_convert_pixels(const std::uint8_t* source, std::uint8_t* destination, int source_format,
                       int destination_format, bool file_flag, int count);

// Bytes a converted pixel takes.
int fb_converted_pixel_bytes(int source_format, int destination_format, bool file_flag);

// Copies the image to the board from image column c0 and row r0: the board
// is cleared, then image row r0 + i goes to board row i (EV boards, 486
// rows) or 480 - i (TARGA, 480 rows), as many pixels as fit from c0 on.
// result_out_of_memory with the board unchanged when the row buffers can't
// be had; a row the image can't give stops the copy with its code.
[[nodiscard]] int fb_update_rows(RowSource& image, int c0, int r0);

// The EV board's picture: 486 rows of the board width, 16 bits (EV680) or
// 32 bits (EV683).
class FbBufferImage final : public BufferImage {
public:
    int buffer_width() const override;
    int buffer_height() const override;
    int buffer_pixel_format() const override;
    [[nodiscard]] bool read_buffer_row(int row, std::uint8_t* destination) override;
};
FbBufferImage& fb_buffer_image();
