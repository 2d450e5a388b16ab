// Splitting index rows into bit planes and combining them again.
#include "formats/bit_planes.h"

#include <cstring>

// Converts between one byte per pixel and packed planes. The leftmost pixel takes the high bit:
// pixel 10 lands in byte 1 as 0x20.
void split_plane_line(const std::uint8_t* indices, int width, int colors, int plane, std::uint8_t* line,
                      int row_bytes)
{
    // The loop only sets bits, so the line must start at zero; row_bytes must be at least (width +
    // 7) / 8.
    std::memset(line, 0, static_cast<std::size_t>(row_bytes));
    for (int x = 0; x < width; ++x) {
        bool set = colors == 2 ? indices[x] != 0 : ((indices[x] >> plane) & 1) != 0;
        if (set)
            line[x >> 3] = static_cast<std::uint8_t>(line[x >> 3] | (0x80 >> (x & 7)));
    }
}

void combine_plane_lines(const std::uint8_t* const* lines, int planes, int width, std::uint8_t* indices)
{
    for (int x = 0; x < width; ++x) {
        int value = 0;
        for (int k = 0; k < planes; ++k)
            value |= ((lines[k][x >> 3] >> (7 - (x & 7))) & 1) << k;
        indices[x] = static_cast<std::uint8_t>(value);
    }
}
