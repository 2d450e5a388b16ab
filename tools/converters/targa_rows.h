// The TARGA side of convimg: a sink for the decoders of palette pictures
// that writes a plain true-colour TARGA file, bottom row first, whatever
// order the decoder delivers the rows in.
#pragma once

#include "formats/palette_image_sink.h"

#include <cstdint>
#include <vector>

// Code of a row that could not be written (a full disk, for instance).
constexpr int targa_rows_write_failed = -4;

class TargaRowWriter final : public PaletteImageSink {
public:
    // output: an open DOS handle; pixel_depth 16, 24 or 32.
    TargaRowWriter(int output, int pixel_depth) : output_(output), pixel_bytes_(pixel_depth / 8) {}

    int begin_picture(int width, int height, int colors, const Palette& palette) override;
    int put_row(int row, const std::uint8_t* indices) override;

    // True once every row of the picture has been written.
    bool complete() const { return height_ > 0 && rows_written_ == height_; }

private:
    int output_;
    int pixel_bytes_;
    int width_ = 0;
    int height_ = 0;
    int rows_written_ = 0;
    std::int64_t position_ = 0;               // where the file stands
    std::vector<std::uint8_t> pixel_of_index_; // 256 TARGA pixels
    std::vector<std::uint8_t> row_;
    std::vector<bool> row_done_;
};
