// A reduced image held in memory for the writer tests.
#pragma once

#include "formats/save_geometry.h"

#include <cstdint>
#include <vector>

// Serves rows of a picture held in memory to the writers, counts each request and can refuse one
// chosen row. whole_image_geometry() points a SaveGeometry at such a picture.
class MemoryIndexRows : public IndexRows {
public:
    MemoryIndexRows(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height) {}

    std::uint8_t& at(int x, int y) { return pixels_[std::size_t(y) * width_ + x]; }
    std::uint8_t at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }
    int width() const { return width_; }
    int height() const { return height_; }
    int reads = 0;
    // The default of -1 matches no valid row, so nothing fails until a test sets it.
    int failing_row = -1;

    const std::uint8_t* index_row(std::int32_t row) override
    {
        ++reads;
        if (row < 0 || row >= height_ || row == failing_row)
            return nullptr;
        return &pixels_[std::size_t(row) * width_];
    }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

// Fills the geometry to save the whole image unrotated at its own size.
inline void whole_image_geometry(SaveGeometry& geometry, MemoryIndexRows& image, int colors, int rotate = 0)
{
    // Only the address is stored, so the image must outlive the geometry, and a failing_row set
    // later still takes effect.
    geometry.image = &image;
    geometry.area = SaveArea{0, 0, image.width(), image.height()};
    geometry.colors = static_cast<std::int16_t>(colors);
    geometry.rotate_type = static_cast<std::int16_t>(rotate);
    setup_save_geometry(geometry, image.width(), image.height(), image.width(), image.height());
}
