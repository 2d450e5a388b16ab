// Pictures held in memory as row sources.
#include "tests/testkit/memory_row_source.h"

#include <cstring>

// Holds a whole picture in one zero-filled byte vector, top row first and with no padding between
// rows, and hands rows out on request. from_rgb and set_rgb fill it, converting colours to the
// pixel size fixed at construction, and read_source_row copies one row into the caller's buffer.
MemoryRowSource::MemoryRowSource(int width, int height, int pixel_bytes)
    : width_(width), height_(height), pixel_bytes_(pixel_bytes),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(pixel_bytes))
{
}

MemoryRowSource MemoryRowSource::from_rgb(int width, int height, const std::vector<std::uint8_t>& rgb)
{
    MemoryRowSource source(width, height, 3);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, i += 3)
            source.set_rgb(x, y, rgb[i], rgb[i + 1], rgb[i + 2]);
    return source;
}

void MemoryRowSource::set_rgb(int x, int y, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::uint8_t* pixel = row(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(pixel_bytes_);
    // Two-byte pixels keep the top five bits per channel, red highest, low byte first: 255, 0, 0
    // gives 0x7C00, stored as 00 7C.
    if (pixel_bytes_ == 2) {
        unsigned word = ((red >> 3u) << 10) | ((green >> 3u) << 5) | (blue >> 3u);
        pixel[0] = static_cast<std::uint8_t>(word & 0xFF);
        pixel[1] = static_cast<std::uint8_t>(word >> 8);
        return;
    }
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
    if (pixel_bytes_ == 4)
        pixel[3] = 0xFF;
}

int MemoryRowSource::read_source_row(int row_number, std::uint8_t* pixels)
{
    if (row_number < 0 || row_number >= height_)
        return -4;
    std::memcpy(pixels, row(row_number), row_bytes());
    return 0;
}
