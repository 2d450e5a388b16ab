// PCX files (ZSoft version 5): the 128-byte header, the run-length line
// coding, the writer of the reduced image, the palette reader and the decoder
// of whole images.
#pragma once

#include "engine/color_types.h"
#include "formats/byte_io.h"
#include "formats/save_geometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

constexpr int pcx_header_bytes = 128;
constexpr std::uint8_t pcx_manufacturer = 0x0A;
constexpr std::uint8_t pcx_palette_marker = 0x0C;
// The 256-colour trailer: the marker byte and 256 triples R, G, B.
constexpr int pcx_trailer_bytes = 769;

struct PcxHeader {
    std::uint8_t manufacturer = pcx_manufacturer;
    std::uint8_t version = 5;
    std::uint8_t encoding = 1;
    std::uint8_t bits_per_pixel = 8;   // per plane
    std::uint16_t x_min = 1;
    std::uint16_t y_min = 1;
    std::uint16_t x_max = 0;
    std::uint16_t y_max = 0;
    std::uint16_t horizontal_resolution = 0;
    std::uint16_t vertical_resolution = 0;
    std::array<std::uint8_t, 48> palette16{}; // 16 triples R, G, B
    std::uint8_t reserved = 0;
    std::uint8_t planes = 1;
    std::uint16_t bytes_per_line = 0;  // per plane
    std::array<std::uint8_t, 60> filler{};
    friend bool operator==(const PcxHeader&, const PcxHeader&) = default;
};

// Reads the 128 header bytes; false (and the reader failed) when they are short.
bool read_pcx_header_fields(ByteReader& reader, PcxHeader& header);
void write_pcx_header_fields(ByteWriter& writer, const PcxHeader& header);

// Encoded bytes of a line of length bytes in the worst case (every byte a
// count-and-value pair).
constexpr std::size_t pcx_encoded_line_limit(std::size_t length) { return 2 * length; }

// Run-length codes one line into out (room for pcx_encoded_line_limit bytes):
// runs of 2 to 63 equal bytes become C0h|count and the byte, a single byte of
// C0h or above becomes C1h and the byte, any other single byte stands for
// itself. Returns the encoded length.
std::size_t pcx_encode_line(const std::uint8_t* line, std::size_t length, std::uint8_t* out);

// Encodes one plane line and writes it with one write to the open file.
// `scratch` must hold pcx_encoded_line_limit(length) bytes. 0 or result_io_error.
[[nodiscard]] int encode_pcx_line(int handle, const std::uint8_t* line, std::size_t length, std::uint8_t* scratch);

// Writes the reduced image through the save geometry to the open file, with
// the palette `current_palette`.
[[nodiscard]] int write_pcx(int handle, SaveGeometry& geometry);
