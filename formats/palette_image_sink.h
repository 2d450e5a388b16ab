// Where the decoders of palette pictures deliver what they decode: the size
// and palette first, then rows of colour indices in whatever order the file
// holds them.
#pragma once

#include "engine/color_types.h"

#include <cstdint>

class PaletteImageSink {
public:
    virtual ~PaletteImageSink() = default;
    // Called once, before any row. colors is the file's colour count; the
    // entries of palette beyond it are black. A non-zero result ends decoding.
    virtual int begin_picture(int width, int height, int colors, const Palette& palette) = 0;
    // Picture row (0 = top), width indices. A non-zero result ends decoding.
    virtual int put_row(int row, const std::uint8_t* indices) = 0;
};
