// Pixel conversion, fb_update's copy of an image to the board, and the
// board's picture as the buffer image.
#include "capture/fb_update.h"

#include "capture/fb_board.h"
#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "formats/targa.h"
#include "platform/boards/pc_bus.h"

#include <algorithm>
#include <cstring>

namespace {

// Converts pixel rows between formats, copies an image to the board and serves the board's picture
// back row by row. fb_update_rows reads one source row at a time, converts it whole through
// fb_convert_pixels into a second buffer and writes the part that fits. Both take their pixel size
// from fb_converted_pixel_bytes, so the buffer size and column offset agree with what the
// conversion writes. The board's kind, width and format come from the shared fb_board, which must
// be filled in first.
int source_bytes(int format) { return format == fb_format_16 ? 2 : format == fb_format_24 ? 3 : 4; }

// The TARGA's control register C00h, kept with the board's copy.
void targa_control(std::uint8_t value)
{
    fb_board.targa.control[0] = value;
    port_out_byte(static_cast<std::uint16_t>(fb_board.targa.io_base + 0xC00), value);
}

} // namespace

int fb_converted_pixel_bytes(int source_format, int destination_format, bool file_flag)
{
    if (destination_format == fb_format_16)
        return 2;
    // A 24-bit source misses this case even for a file: 24 to 24 takes 4 bytes per pixel, while 32
    // to 24 with file_flag takes 3.
    if (destination_format == fb_format_24 && file_flag && source_format != fb_format_24)
        return 3;
    return 4;
}

void fb_convert_pixels(const std::uint8_t* source, std::uint8_t* destination, int source_format,
                       int destination_format, bool file_flag, int count)
{
    const int in_bytes = source_bytes(source_format);
    const int out_bytes = fb_converted_pixel_bytes(source_format, destination_format, file_flag);
    // Equal 16-bit or 32-bit formats have the same size on both sides and are copied unchanged,
    // fourth byte included. 24 to 24 must take the loop, since it widens 3 bytes to 4.
    if (source_format == destination_format && source_format != fb_format_24) {
        std::memcpy(destination, source, static_cast<std::size_t>(count) * static_cast<std::size_t>(in_bytes));
        return;
    }
    for (int i = 0; i < count; ++i, source += in_bytes, destination += out_bytes) {
        const RgbTriple c = targa_pixel_color(source, in_bytes);
        if (out_bytes == 2) {
            store_u16(destination, make_key(c.red, c.green, c.blue));
            continue;
        }
        destination[0] = c.blue;
        destination[1] = c.green;
        destination[2] = c.red;
        if (out_bytes == 4)
            destination[3] = 0;
    }
}

int fb_update_rows(RowSource& image, int c0, int r0)
{
    const bool targa = fb_board.kind == FbKind::targa;
    const int width = image.width();
    const int image_format = image.pixel_bytes() == 2 ? fb_format_16 : image.pixel_bytes() == 3 ? fb_format_24 : fb_format_32;
    const int board_format = fb_board.pixel_format;
    const int board_bytes = fb_converted_pixel_bytes(image_format, board_format, false);
    auto image_row = allocate_buffer(static_cast<std::size_t>(width) * static_cast<std::size_t>(image.pixel_bytes()));
    auto board_row = allocate_buffer(static_cast<std::size_t>(width) * static_cast<std::size_t>(board_bytes));
    if (!image_row || !board_row)
        return result_out_of_memory;

    const int rows = targa ? 480 : 486;
    if (targa)
        targa_control(0x41);
    fb_clear();
    // With a 640-pixel row, c0 = 600 and a board 512 wide, count is min(512, 40) = 40. From c0 =
    // width on it is zero or less, and rows are still read but not written.
    const int count = std::min(fb_board.width, width - c0);
    int result = result_ok;
    for (int i = 0; i < std::min(rows, image.height() - r0); ++i) {
        result = image.read_source_row(r0 + i, image_row.get());
        // Leaves the loop instead of returning, so that the TARGA's control register still gets
        // its closing 40h.
        if (result != result_ok)
            break;
        fb_convert_pixels(image_row.get(), board_row.get(), image_format, board_format, false, width);
        if (count > 0)
            fb_write_row(targa ? 480 - i : i, count, board_row.get() + static_cast<std::size_t>(c0) * static_cast<std::size_t>(board_bytes));
    }
    if (targa)
        targa_control(0x40);
    return result;
}

int FbBufferImage::buffer_width() const { return fb_board.width; }
int FbBufferImage::buffer_height() const { return fb_board.height; }
int FbBufferImage::buffer_pixel_format() const
{
    return fb_board.pixel_format == fb_format_16 ? buffer_pixels_16 : buffer_pixels_32;
}

bool FbBufferImage::read_buffer_row(int row, std::uint8_t* destination)
{
    // Other boards are refused before destination is touched.
    if (fb_board.kind != FbKind::ev680 && fb_board.kind != FbKind::ev683)
        return false;
    fb_read_row(row, destination);
    return true;
}

FbBufferImage& fb_buffer_image()
{
    static FbBufferImage image;
    return image;
}
