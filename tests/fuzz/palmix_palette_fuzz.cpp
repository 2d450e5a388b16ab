// Palettes as palmix reads them from a file of each kind; the first byte
// chooses the kind, the rest is the file (held in an anonymous memory file).
#include "tools/palmerge/palette_files.h"

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int fd = memfd_create("palette", 0);
    if (fd < 0 || write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1))
        return fd < 0 ? 0 : (close(fd), 0);
    FilePalette palette;
    const auto kind = static_cast<PictureKind>(1 + data[0] % 6);
    if (read_file_palette(fd, kind, palette) == 0)
        (void)write_file_palette(fd, palette, palette.palette);
    close(fd);
    return 0;
}
