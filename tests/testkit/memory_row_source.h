// A picture held in memory as the row source of a reduction.
#pragma once

#include "engine/row_source.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture held in memory, top row first.
class MemoryRowSource final : public RowSource {
public:
    MemoryRowSource(int width, int height, int pixel_bytes);
    // From 8-bit red, green, blue triples, row after row.
    static MemoryRowSource from_rgb(int width, int height, const std::vector<std::uint8_t>& rgb);

    int width() const override { return width_; }
    int height() const override { return height_; }
    int pixel_bytes() const override { return pixel_bytes_; }
    int read_source_row(int row, std::uint8_t* pixels) override;

    std::uint8_t* row(int row) { return pixels_.data() + static_cast<std::size_t>(row) * row_bytes(); }
    std::size_t row_bytes() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(pixel_bytes_); }
    void set_rgb(int x, int y, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

private:
    int width_;
    int height_;
    int pixel_bytes_;
    std::vector<std::uint8_t> pixels_;
};
