// Small TARGA pictures for the tool tests: made from pixel bytes, read back
// field by field, and handed to ImageMagick for a second opinion.
#pragma once

#include "formats/byte_io.h"
#include "formats/targa.h"
#include "tests/testkit/testkit.h"
#include "tests/tools/microtek_file.h"

#include <algorithm>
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

// Index rows split into four bit planes: pixel x in bit 7 - (x mod 8) of
// byte x / 8, plane k holding bit k of the index.
inline std::vector<std::uint8_t> plane_line(const std::uint8_t* indices, int width, int plane)
{
    std::vector<std::uint8_t> line(static_cast<std::size_t>((width + 7) / 8), 0);
    for (int x = 0; x < width; ++x)
        if ((indices[x] >> plane) & 1)
            line[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return line;
}

// A 16-colour PCX of four bit planes with the 48 header colours given, every
// byte written as a one-byte run.
inline std::vector<std::uint8_t> four_plane_pcx(int width, int height, const std::vector<std::uint8_t>& indices,
                                                const std::vector<std::uint8_t>& colors48)
{
    std::vector<std::uint8_t> file(128, 0);
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = 1;
    file[3] = 1;
    store_u16(&file[8], static_cast<std::uint16_t>(width - 1));
    store_u16(&file[10], static_cast<std::uint16_t>(height - 1));
    std::copy(colors48.begin(), colors48.end(), file.begin() + 16);
    file[65] = 4;
    store_u16(&file[66], static_cast<std::uint16_t>((width + 7) / 8));
    for (int y = 0; y < height; ++y)
        for (int plane = 0; plane < 4; ++plane)
            for (std::uint8_t byte : plane_line(indices.data() + y * width, width, plane)) {
                file.push_back(0xC1);
                file.push_back(byte);
            }
    return file;
}

// A VMG picture of 256 colours (one byte per pixel) or 16 (four plane lines
// per row), with its palette of 6-bit values.
inline std::vector<std::uint8_t> vmg_file(int width, int height, int colors, const std::vector<std::uint8_t>& indices,
                                          const std::vector<std::uint8_t>& six_bit_palette)
{
    ByteWriter file;
    for (char c : {'R', 'I', 'X', '3'})
        file.u8(static_cast<std::uint8_t>(c));
    file.u16(static_cast<std::uint16_t>(width));
    file.u16(static_cast<std::uint16_t>(height));
    file.u8(colors == 256 ? 0xAF : 0xAB);
    file.u8(0);
    file.bytes(six_bit_palette.data(), six_bit_palette.size());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = indices.data() + y * width;
        if (colors == 256) {
            file.bytes(row, static_cast<std::size_t>(width));
            continue;
        }
        for (int plane = 0; plane < 4; ++plane) {
            std::vector<std::uint8_t> line = plane_line(row, width, plane);
            file.bytes(line.data(), line.size());
        }
    }
    return file.data();
}

// A 256-colour PIC picture with its palette of 6-bit values: one block, every
// byte a literal (the indices must not be the marker 1).
inline std::vector<std::uint8_t> pic_file(int width, int height, const std::vector<std::uint8_t>& indices,
                                          const std::vector<std::uint8_t>& six_bit_palette)
{
    ByteWriter file;
    file.u16(0x1234);
    file.u16(static_cast<std::uint16_t>(width));
    file.u16(static_cast<std::uint16_t>(height));
    file.zeros(4);
    file.u8(0x08);   // one plane of 8 bits
    file.u8(0xFF);
    file.u8('L');
    file.u16(4);
    file.u16(768);
    file.bytes(six_bit_palette.data(), six_bit_palette.size());
    file.u16(1);     // one block
    file.u16(static_cast<std::uint16_t>(indices.size() + 5));
    file.u16(static_cast<std::uint16_t>(indices.size()));
    file.u8(1);
    for (int y = height - 1; y >= 0; --y)
        file.bytes(indices.data() + y * width, static_cast<std::size_t>(width));
    return file.data();
}

} // namespace tool_fixtures
