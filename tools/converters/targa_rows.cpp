// Palette pictures to plain TARGA rows.
#include "tools/converters/targa_rows.h"

#include "formats/byte_io.h"
#include "formats/targa.h"
#include "platform/dos_files.h"

#include <cstring>

// Turns rows of palette indices into true-colour TARGA pixels at their final place in the output
// file. begin_picture must come first: it sizes the buffers, builds a table of 256 ready-made
// pixels and writes the header. put_row then translates a row through that table and seeks only
// when the file does not already stand at the row's offset.
int TargaRowWriter::begin_picture(int width, int height, int, const Palette& palette)
{
    width_ = width;
    height_ = height;
    row_done_.assign(static_cast<std::size_t>(height), false);
    row_.resize(static_cast<std::size_t>(width) * pixel_bytes_);
    // The zero fill matters for 32-bit pixels: their fourth byte is not set below and stays 0.
    pixel_of_index_.assign(256 * static_cast<std::size_t>(pixel_bytes_), 0);
    for (int i = 0; i < 256; ++i) {
        const RgbTriple color = palette[static_cast<std::size_t>(i)];
        std::uint8_t* pixel = pixel_of_index_.data() + static_cast<std::size_t>(i) * pixel_bytes_;
        if (pixel_bytes_ == 2) {
            store_u16(pixel, make_key(color.red, color.green, color.blue));
        } else {
            pixel[0] = color.blue;
            pixel[1] = color.green;
            pixel[2] = color.red;
        }
    }

    TargaHeader header;
    header.image_type = targa_true_color;
    header.width = static_cast<std::uint16_t>(width);
    header.height = static_cast<std::uint16_t>(height);
    header.pixel_depth = static_cast<std::uint8_t>(pixel_bytes_ * 8);
    ByteWriter bytes;
    write_targa_header_fields(bytes, header);
    if (dos_seek(output_, 0, DosSeek::from_start) != 0 || !dos_write_exact(output_, bytes.data().data(), bytes.size()))
        return targa_rows_write_failed;
    position_ = targa_header_bytes;
    return 0;
}

int TargaRowWriter::put_row(int row, const std::uint8_t* indices)
{
    // A row outside the picture is dropped without an error, so the decoder carries on.
    if (row < 0 || row >= height_)
        return 0;
    std::uint8_t* out = row_.data();
    for (int x = 0; x < width_; ++x, out += pixel_bytes_)
        std::memcpy(out, pixel_of_index_.data() + static_cast<std::size_t>(indices[x]) * pixel_bytes_,
                    static_cast<std::size_t>(pixel_bytes_));
    // The last row comes first in the file: at 320 x 200 and 24 bits, row 199 lies at 18 and row 0
    // at 18 + 199 * 960 = 191058.
    const std::int64_t offset =
        targa_header_bytes + static_cast<std::int64_t>(height_ - 1 - row) * static_cast<std::int64_t>(row_.size());
    if (offset != position_ && dos_seek(output_, offset, DosSeek::from_start) != offset)
        return targa_rows_write_failed;
    if (!dos_write_exact(output_, row_.data(), row_.size()))
        return targa_rows_write_failed;
    position_ = offset + static_cast<std::int64_t>(row_.size());
    // A row delivered twice is written twice but counted once, which complete() relies on.
    if (!row_done_[static_cast<std::size_t>(row)]) {
        row_done_[static_cast<std::size_t>(row)] = true;
        ++rows_written_;
    }
    return 0;
}
