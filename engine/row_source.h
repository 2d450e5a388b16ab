// The picture a reduction reads: its size, its pixel layout and a row reader.
// The loaded TARGA or TIFF file, the frame-buffer board and pictures held in
// memory all offer this, so the engine never needs a whole image at once.
#pragma once

#include <cstdint>
#include <vector>

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // 2 (one little-endian 16-bit word per pixel, bit 15 ignored),
    // 3 (blue, green, red) or 4 (blue, green, red, a fourth byte skipped).
    virtual int pixel_bytes() const = 0;
    // Copies picture row `row` (0 = top) into `pixels`, width() * pixel_bytes()
    // bytes in the TARGA pixel layout. Returns 0 or a negative result code
    // (for instance -4 when the file cannot be read).
    [[nodiscard]] virtual int read_source_row(int row, std::uint8_t* pixels) = 0;
};

// A picture held in memory, top row first; used by tests and benchmarks.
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
