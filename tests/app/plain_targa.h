// An uncompressed top-down true-colour TARGA file of 16, 24 or 32 bits, the
// pictures the board tests hand to the program and its boards.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> plain_targa(int width, int height, int bytes, const std::vector<std::uint8_t>& pixels)
{
    std::vector<std::uint8_t> file(18 + pixels.size(), 0);
    file[2] = 2;
    file[12] = static_cast<std::uint8_t>(width & 0xFF);
    file[13] = static_cast<std::uint8_t>(width >> 8);
    file[14] = static_cast<std::uint8_t>(height & 0xFF);
    file[15] = static_cast<std::uint8_t>(height >> 8);
    file[16] = static_cast<std::uint8_t>(bytes * 8);
    file[17] = 0x20;
    std::copy(pixels.begin(), pixels.end(), file.begin() + 18);
    return file;
}
