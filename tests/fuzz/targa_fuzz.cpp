// TARGA files through the program's reader: the header check, then the rows
// read from the file, or the packets decoded with and without the block cache.
#include "formats/source_image.h"

#include "tests/fuzz/fuzz_file.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SourceImage image;
    if (read_targa_header(image, fuzz_input_file(data, size)) != 0)
        return 0;
    // Pictures beyond a few megabytes only cost time in the row store.
    if (image.row_bytes() * image.height() > (1 << 20)) {
        release_source_image(image);
        return 0;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.row_bytes()));
    if (image.header.image_type == targa_true_color_rle) {
        bool cached = size % 2 == 0;
        if (vm_create(image.pixels, static_cast<std::int32_t>(image.row_bytes()), image.height(), 1, '0', 0) == 0) {
            std::int32_t blocks = static_cast<std::int32_t>(image.file_length / packed_block_bytes + 1);
            if (cached && vm_create(image.packed, packed_block_bytes, blocks, 1, '0', 0) == 0)
                (void)cache_packed_data(image);
            (void)decode_targa_rle(image);
        }
    }
    for (std::int32_t r = 0; r < image.height(); ++r)
        (void)read_source_row(image, r, row.data());
    release_source_image(image);
    return 0;
}
