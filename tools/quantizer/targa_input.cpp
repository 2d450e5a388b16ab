// Reading the TARGA input of nuvekq.
#include "tools/quantizer/targa_input.h"

#include "platform/dos_files.h"
#include "tools/quantizer/quantizer_errors.h"

int read_quantizer_header(int handle, QuantizerInput& input)
{
    std::uint8_t bytes[targa_header_bytes];
    if (!dos_read_exact(handle, bytes, sizeof bytes))
        return quantizer_read_error;
    ByteReader reader(bytes);
    TargaHeader& header = input.header;
    if (!read_targa_header_fields(reader, header))
        return quantizer_read_error;
    if (header.image_type != targa_true_color)
        return quantizer_not_rgb_targa;
    if (header.pixel_depth != 16 && header.pixel_depth != 24 && header.pixel_depth != 32)
        return quantizer_not_rgb_targa;
    if (header.width == 0 || header.height == 0)
        return quantizer_not_rgb_targa;
    input.handle = handle;
    input.data_offset = targa_data_offset(header);
    input.pixel_bytes = targa_pixel_bytes(header.pixel_depth);
    input.row_bytes = static_cast<std::uint32_t>(targa_row_bytes(header));
    return 0;
}

int check_pixel_data(const QuantizerInput& input)
{
    std::int64_t length = dos_length(input.handle);
    std::uint64_t needed = input.data_offset + std::uint64_t{input.row_bytes} * input.header.height;
    if (length < 0 || static_cast<std::uint64_t>(length) < needed)
        return quantizer_read_error;
    return 0;
}

int read_picture_row(const QuantizerInput& input, int row, std::uint8_t* buffer)
{
    int file_row = targa_top_first(input.header) ? row : input.height() - 1 - row;
    auto offset = static_cast<std::int64_t>(input.data_offset + std::uint64_t{input.row_bytes} * file_row);
    if (dos_seek(input.handle, offset, DosSeek::from_start) != offset)
        return quantizer_read_error;
    if (!dos_read_exact(input.handle, buffer, input.row_bytes))
        return quantizer_read_error;
    return 0;
}
