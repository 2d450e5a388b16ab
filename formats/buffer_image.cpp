// The board's rows as red, green, blue bytes for its RGB writers.
#include "formats/buffer_image.h"

#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "formats/targa.h"

#include <utility>

// Pulls every board row through two buffers that are reused for the whole picture, so put_row must
// use or copy its bytes before it returns: the next row overwrites them.
int put_buffer_rgb_rows(BufferImage& board, const std::function<int()>& begin,
                        const std::function<int(const std::uint8_t* rgb)>& put_row)
{
    const int width = board.buffer_width();
    const int height = board.buffer_height();
    const int format = board.buffer_pixel_format();
    const auto bytes = static_cast<std::size_t>(width) * 3;
    const auto pixel_bytes = static_cast<std::size_t>(buffer_pixel_bytes(format));
    auto board_row = allocate_buffer(static_cast<std::size_t>(width) * pixel_bytes + 10);
    auto rgb = allocate_buffer(bytes + 10);
    if (!board_row || !rgb)
        return result_out_of_memory;
    int result = begin();
    for (int r = 0; result == result_ok && r < height; ++r) {
        if (!board.read_buffer_row(r, board_row.get()))
            return result_io_error;
        // The 24-bit TARGA layout is blue, green, red.
        buffer_pixels_to_targa(board_row.get(), format, rgb.get(), Targa24, width);
        // Swapping the first and third byte of each pixel gives red, green, blue. The row length
        // is a multiple of 3, so i + 2 stays inside the row.
        for (std::size_t i = 0; i < bytes; i += 3)
            std::swap(rgb[i], rgb[i + 2]);
        result = put_row(rgb.get());
    }
    return result;
}
