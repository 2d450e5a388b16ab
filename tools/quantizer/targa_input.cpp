// Reading the TARGA input of nuvekq.
#include "tools/quantizer/targa_input.h"

#include "platform/dos_files.h"
#include "platform/memory.h"
#include "tools/quantizer/quantizer_errors.h"

#include <cstddef>
#include <limits>

// Reads an uncompressed true-colour TARGA picture row by row, top row first whichever order the
// file uses. read_quantizer_header must come first, because it fills the handle, offset and sizes
// in QuantizerInput that the other functions work from; the handle is stored only once the header
// has passed its checks. cache_pixel_data may then load all rows at once, and picture_row serves
// each row from that block or, without one, from the file.
int read_quantizer_header(int handle, QuantizerInput& input)
{
    std::uint8_t bytes[targa_header_bytes];
    if (!dos_read_exact(handle, bytes, sizeof bytes))
        return quantizer_read_error;
    ByteReader reader(bytes);
    TargaHeader& header = input.header;
    if (!read_targa_header_fields(reader, header))
        return quantizer_read_error;
    if (targa_check_true_color(header, false) != TargaHeaderCheck::usable)
        return quantizer_not_rgb_targa;
    input.handle = handle;
    input.data_offset = targa_data_offset(header);
    input.pixel_bytes = targa_pixel_bytes(header.pixel_depth);
    input.row_bytes = static_cast<std::uint32_t>(targa_row_bytes(header));
    return 0;
}

int check_pixel_data(const QuantizerInput& input)
{
    if (!targa_rows_fit(input.header, dos_length(input.handle)))
        return quantizer_read_error;
    return 0;
}

void PixelCacheRelease::operator()(std::uint8_t* block) const { conventional_release(block, bytes); }

// A result of 0 also covers the case that nothing was cached; input.cache tells the two apart.
int cache_pixel_data(QuantizerInput& input, std::int64_t reserve)
{
    // Widened before multiplying, since 65535 rows of 196605 bytes come to 12884508675, more than
    // 32 bits hold.
    const std::uint64_t wanted = std::uint64_t{input.row_bytes} * input.header.height;
    // A picture that a 32-bit address space can't hold whole is read row by
    // row from the file, as one past the memory budget is.
    if (wanted > std::numeric_limits<std::size_t>::max()
        || conventional_free_bytes() - reserve < static_cast<std::int64_t>(wanted))
        return 0;
    const auto bytes = static_cast<std::size_t>(wanted);
    auto* block = static_cast<std::uint8_t*>(conventional_allocate(bytes));
    if (block == nullptr)
        return 0;
    // Owned from here on, so a failed seek or read gives the block back, and input.cache receives
    // only a fully read picture.
    PixelCache cache(block, PixelCacheRelease{bytes});
    auto offset = static_cast<std::int64_t>(input.data_offset);
    if (dos_seek(input.handle, offset, DosSeek::from_start) != offset || !dos_read_exact(input.handle, block, bytes))
        return quantizer_read_error;
    input.cache = std::move(cache);
    return 0;
}

const std::uint8_t* picture_row(const QuantizerInput& input, int row, std::uint8_t* buffer)
{
    // In a bottom-up file of 200 rows, picture row 0 is file row 199.
    const int file_row = targa_top_first(input.header) ? row : input.height() - 1 - row;
    const std::uint64_t start = std::uint64_t{input.row_bytes} * static_cast<std::uint64_t>(file_row);
    if (input.cache)
        return input.cache.get() + start;
    auto offset = static_cast<std::int64_t>(input.data_offset + start);
    if (dos_seek(input.handle, offset, DosSeek::from_start) != offset)
        return nullptr;
    if (!dos_read_exact(input.handle, buffer, input.row_bytes))
        return nullptr;
    return buffer;
}
