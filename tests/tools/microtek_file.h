// A Microtek scanner TIFF built in memory, for the scanconv tests and the
// fuzz seeds.
#pragma once

#include "formats/byte_io.h"

#include <cstdint>
#include <vector>

namespace tool_fixtures {

// A Microtek scanner TIFF: three planes of width x height bytes, red,
// green and blue, after a directory of seven entries.
struct MicrotekFile {
    int width = 2;
    int height = 1;
    std::uint32_t planar = 2;
    std::uint32_t strip_count = 1;
    std::uint32_t bits = 8;
    std::vector<std::uint8_t> planes;   // red, green, blue
};

inline std::vector<std::uint8_t> microtek_bytes(const MicrotekFile& f)
{
    std::vector<std::uint8_t> file{'I', 'I', 42, 0, 8, 0, 0, 0};
    const std::uint32_t entries[][3] = {
        {256, 1, static_cast<std::uint32_t>(f.width)}, {257, 1, static_cast<std::uint32_t>(f.height)},
        {258, 1, f.bits}, {259, 1, 1}, {273, f.strip_count, 0}, {277, 1, 3}, {284, 1, f.planar},
    };
    const std::uint32_t data = 8 + 2 + 7 * 12 + 4;
    file.push_back(7);
    file.push_back(0);
    for (const auto& e : entries) {
        std::uint8_t entry[12] = {};
        store_u16(entry, static_cast<std::uint16_t>(e[0]));
        store_u16(entry + 2, e[0] == 273 ? 4 : 3);
        store_u32(entry + 4, e[1]);
        store_u32(entry + 8, e[0] == 273 ? data : e[2]);
        file.insert(file.end(), entry, entry + 12);
    }
    file.insert(file.end(), 4, 0);
    file.insert(file.end(), f.planes.begin(), f.planes.end());
    return file;
}

} // namespace tool_fixtures
