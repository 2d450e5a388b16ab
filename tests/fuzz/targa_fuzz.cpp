// TARGA files through the program's reader: the header check, then the rows
// read from the file, or the packets decoded with and without the block cache.
//
// Speed: a header of 18 bytes may promise a picture of gigabytes whose
// packets then end at once; decoding that is only rows of zeros. Pictures
// are taken up to what packets of the input's size can really fill (128
// pixels from 2 bytes), at most 1 MiB, and the stores stay in conventional
// memory: the simulated EMS maps a page of its own for every 16 KiB, which
// cost more than the decoding (the EMS tiers are fuzzed through the load
// harness).
#include "formats/source_image.h"

#include "tests/fuzz/fuzz_file.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SourceImage image;
    if (read_targa_header(image, fuzz_input_file(data, size)) != 0)
        return 0;
    const std::int64_t most = std::min<std::int64_t>(1 << 20, 128 * static_cast<std::int64_t>(size) + 4096);
    if (image.row_bytes() * image.height() > most) {
        release_source_image(image);
        return 0;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.row_bytes()));
    if (image.header.image_type == targa_true_color_rle) {
        bool cached = size % 2 == 0;
        if (vm_create(image.pixels, static_cast<std::int32_t>(image.row_bytes()), image.height(), 0, '0', 0) == 0) {
            std::int32_t blocks = static_cast<std::int32_t>(image.file_length / packed_block_bytes + 1);
            if (cached && vm_create(image.packed, packed_block_bytes, blocks, 0, '0', 0) == 0)
                (void)cache_packed_data(image);
            (void)decode_targa_rle(image);
        }
    }
    for (std::int32_t r = 0; r < image.height(); ++r)
        (void)read_source_row(image, r, row.data());
    release_source_image(image);
    return 0;
}
