// A sink for the fuzz harnesses: takes every row, checks that it lies in the
// picture, reads its first and last pixel (so that a row buffer shorter than
// the picture's width shows up under AddressSanitizer), and keeps nothing.
#pragma once

#include "formats/palette_image_sink.h"

#include <cstdint>
#include <cstdlib>

class DiscardingSink final : public PaletteImageSink {
public:
    DiscardingSink() = default;
    // Ends decoding (a non-zero result) after this many pixels, for decoders
    // whose small input can hold a picture far larger than a run should take.
    explicit DiscardingSink(std::int64_t pixel_budget) : pixel_budget_(pixel_budget) {}

    int begin_picture(int width, int height, int colors, const Palette&) override
    {
        if (width <= 0 || height <= 0 || colors <= 0 || colors > 256)
            std::abort();
        width_ = width;
        height_ = height;
        return 0;
    }
    int put_row(int row, const std::uint8_t* indices) override
    {
        if (row < 0 || row >= height_)
            std::abort();
        checksum_ += indices[0] + indices[width_ - 1];
        pixel_budget_ -= width_;
        return pixel_budget_ < 0 ? -1 : 0;
    }

private:
    int width_ = 0;
    int height_ = 0;
    unsigned checksum_ = 0;
    std::int64_t pixel_budget_ = INT64_MAX;
};
