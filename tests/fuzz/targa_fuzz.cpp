// TARGA files through the program's reader: the header check, then the rows
// read from the file, or the packets decoded with and without the block cache.
#include "formats/source_image.h"

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The input lives in an anonymous memory file, opened again by its /proc name.
int input_file()
{
    static const int fd = memfd_create("targa_fuzz", 0);
    if (fd < 0)
        std::abort();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int fd = input_file();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    SourceImage image;
    if (read_targa_header(image, "/proc/self/fd/" + std::to_string(fd)) != 0)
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
