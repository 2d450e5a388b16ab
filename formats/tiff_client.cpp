/*
 * Lets libtiff read a byte source through callbacks. The constructor passes this object to the
 * library as its client handle, and the read, seek and size callbacks cast it back to reach the
 * source and the cursor kept beside it. Writing fails, mapping is declined and closing does
 * nothing, so the source stays open for its owner.
 */
#include "formats/tiff_client.h"

#include <cstdarg>
#include <cstdio>

namespace {

tmsize_t no_write(thandle_t, void*, tmsize_t) { return -1; }
int keep_open(thandle_t) { return 0; }
int no_map(thandle_t, void**, toff_t*) { return 0; }
void no_unmap(thandle_t, void*, toff_t) {}
void quiet(const char*, const char*, va_list) {}

} // namespace

bool tiff_tile_size(TIFF* tiff, std::uint32_t& width, std::uint32_t& height)
{
    // Both limits are needed: 65535 x 65535 passes the side check but not the pixel check, while
    // 8192 x 8192 is exactly 2^26 and passes.
    constexpr std::uint32_t max_side = 65535;
    constexpr std::uint64_t max_pixels = std::uint64_t{1} << 26;
    return TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &width) == 1 && TIFFGetField(tiff, TIFFTAG_TILELENGTH, &height) == 1
           && width != 0 && height != 0 && width <= max_side && height <= max_side
           && std::uint64_t{width} * height <= max_pixels;
}

TiffSourceFile::TiffSourceFile(ByteSource& source) : source_(source)
{
    // These handlers are global to libtiff. They are set before the open so that complaints about
    // a refused file are dropped too, and they stay set after this object is gone.
    TIFFSetErrorHandler(quiet);
    TIFFSetWarningHandler(quiet);
    tiff_ = TIFFClientOpen("picture", "rm", this, read, no_write, seek, keep_open, size, no_map, no_unmap);
}

TiffSourceFile::~TiffSourceFile()
{
    if (tiff_ != nullptr)
        TIFFClose(tiff_);
}

tmsize_t TiffSourceFile::read(thandle_t client, void* buffer, tmsize_t count)
{
    auto* file = static_cast<TiffSourceFile*>(client);
    if (count < 0)
        return -1;
    const std::int64_t got = file->source_.read_at(file->position_, static_cast<std::uint8_t*>(buffer),
                                                   static_cast<std::size_t>(count));
    if (got < 0)
        return -1;
    // A short read advances only by the bytes delivered, so the next read continues at the right
    // place.
    file->position_ += got;
    return static_cast<tmsize_t>(got);
}

toff_t TiffSourceFile::seek(thandle_t client, toff_t offset, int whence)
{
    auto* file = static_cast<TiffSourceFile*>(client);
    const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position_ : file->source_.length();
    // Offsets are unsigned to the library; one past the signed range is no place in a file.
    if (offset > static_cast<toff_t>(INT64_MAX - base))
        return static_cast<toff_t>(-1);
    file->position_ = base + static_cast<std::int64_t>(offset);
    return static_cast<toff_t>(file->position_);
}

toff_t TiffSourceFile::size(thandle_t client)
{
    return static_cast<toff_t>(static_cast<TiffSourceFile*>(client)->source_.length());
}
