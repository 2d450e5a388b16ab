// Uncompressed and run-length true-colour TARGA files of 16, 24 or 32 bits
// with their pixel data as given, the pictures the program's tests load.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

constexpr std::uint8_t targa_top_down = 0x20;   // descriptor: top row first
constexpr std::uint8_t targa_bottom_up = 0x00;  // bottom row first

// The 18-byte header (no identification, no colour map) of image type 2
// (plain) or 10 (run-length), then `data` as it stands.
inline std::vector<std::uint8_t> true_color_targa(int width, int height, int bytes, const std::vector<std::uint8_t>& data,
                                                  std::uint8_t descriptor, std::uint8_t image_type = 2)
{
    std::vector<std::uint8_t> file(18 + data.size(), 0);
    file[2] = image_type;
    file[12] = static_cast<std::uint8_t>(width & 0xFF);
    file[13] = static_cast<std::uint8_t>(width >> 8);
    file[14] = static_cast<std::uint8_t>(height & 0xFF);
    file[15] = static_cast<std::uint8_t>(height >> 8);
    file[16] = static_cast<std::uint8_t>(bytes * 8);
    file[17] = descriptor;
    std::copy(data.begin(), data.end(), file.begin() + 18);
    return file;
}

// A plain file, top row first.
inline std::vector<std::uint8_t> plain_targa(int width, int height, int bytes, const std::vector<std::uint8_t>& pixels)
{
    return true_color_targa(width, height, bytes, pixels, targa_top_down);
}
