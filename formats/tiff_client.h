// libtiff over a byte source, for the readers that fall back on the library
// when the described TIFF reader refuses a file. Only formats/ includes it.
#pragma once

#include "formats/byte_source.h"

#include <cstdint>

#include <tiffio.h>

// The tile size of a tiled file when it is one the readers take: each side
// 1 to 65535 and at most 2^26 pixels, so that a tile buffer stays bounded.
[[nodiscard]] bool tiff_tile_size(TIFF* tiff, std::uint32_t& width, std::uint32_t& height);

// The file of `source` opened for reading through libtiff, its messages kept
// off the terminal (results say enough). get() is null when libtiff does not
// take the file. The source must outlive this object.
class TiffSourceFile {
public:
    explicit TiffSourceFile(ByteSource& source);
    ~TiffSourceFile();
    TiffSourceFile(const TiffSourceFile&) = delete;
    TiffSourceFile& operator=(const TiffSourceFile&) = delete;

    TIFF* get() const { return tiff_; }

private:
    static tmsize_t read(thandle_t client, void* buffer, tmsize_t count);
    static toff_t seek(thandle_t client, toff_t offset, int whence);
    static toff_t size(thandle_t client);

    ByteSource& source_;
    std::int64_t position_ = 0;
    TIFF* tiff_ = nullptr;
};
