// Small TARGA pictures for the tool tests: made from pixel bytes, read back
// field by field, and handed to ImageMagick for a second opinion.
#pragma once

#include "formats/byte_io.h"
#include "formats/targa.h"
#include "tests/testkit/testkit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tool_fixtures {

struct Targa {
    TargaHeader header;
    std::vector<std::uint8_t> id;
    std::vector<std::uint8_t> map;
    std::vector<std::uint8_t> pixels;   // rows in file order
};

inline std::vector<std::uint8_t> targa_bytes(const Targa& picture)
{
    ByteWriter writer;
    write_targa_header_fields(writer, picture.header);
    writer.bytes(picture.id.data(), picture.id.size());
    writer.bytes(picture.map.data(), picture.map.size());
    writer.bytes(picture.pixels.data(), picture.pixels.size());
    return writer.data();
}

inline TargaHeader plain_header(int width, int height, int depth, std::uint8_t descriptor = 0)
{
    TargaHeader header;
    header.image_type = targa_true_color;
    header.width = static_cast<std::uint16_t>(width);
    header.height = static_cast<std::uint16_t>(height);
    header.pixel_depth = static_cast<std::uint8_t>(depth);
    header.descriptor = descriptor;
    return header;
}

inline void write_targa(const std::string& path, const Targa& picture)
{
    testkit::write_file(path, targa_bytes(picture));
}

// Reads a plain TARGA file as written by the tools (no ID field or map).
inline Targa read_targa(const std::string& path)
{
    std::vector<std::uint8_t> bytes = testkit::read_file(path);
    Targa picture;
    ByteReader reader(bytes);
    read_targa_header_fields(reader, picture.header);
    reader.skip(picture.header.id_length);
    picture.id.assign(bytes.begin() + 18, bytes.begin() + 18 + picture.header.id_length);
    auto rest = reader.rest();
    picture.pixels.assign(rest.begin(), rest.end());
    return picture;
}

// A pseudo-random byte sequence, the same for the same seed.
inline std::vector<std::uint8_t> noise_bytes(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

// The picture as ImageMagick sees it: R, G, B bytes from the top row down.
inline std::vector<std::uint8_t> imagemagick_rgb(const std::string& path)
{
    testkit::RunResult run = testkit::run_shell("convert '" + path + "' -auto-orient -depth 8 rgb:-");
    if (run.status != 0)
        return {};
    return std::vector<std::uint8_t>(run.output.begin(), run.output.end());
}

// True when ImageMagick finds any pixel not fully opaque.
inline bool imagemagick_sees_transparency(const std::string& path)
{
    testkit::RunResult run = testkit::run_shell("convert '" + path + "' -format '%[opaque]' info:");
    return run.output.find("False") != std::string::npos || run.output.find("false") != std::string::npos;
}

} // namespace tool_fixtures
