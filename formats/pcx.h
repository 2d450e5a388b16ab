// PCX files (ZSoft version 5): the 128-byte header, the run-length line
// coding, the writer of the reduced image, the palette reader and the decoder
// of whole images.
#pragma once

#include "engine/color_types.h"
#include "formats/byte_io.h"
#include "formats/byte_source.h"
#include "formats/palette_image_sink.h"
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
// the palette `current_palette`. A file size beyond the 16-bit header
// fields gives result_not_supported.
[[nodiscard]] int write_pcx(int handle, SaveGeometry& geometry);

// The decoder's line reader: a run that does not fit the line stays pending
// and starts the next line. A byte above C0h is a count and is followed by
// the value; any other byte (C0h included) is one pixel byte.
class PcxLineDecoder {
public:
    explicit PcxLineDecoder(ByteCursor& cursor) : cursor_(cursor) {}
    // Fills length bytes; decode_data_ended (the rest zeroed) when the data
    // ends first.
    [[nodiscard]] int decode_pcx_line(std::uint8_t* line, std::size_t length);

private:
    ByteCursor& cursor_;
    int pending_count_ = 0;
    std::uint8_t pending_value_ = 0;
};

// What the header of a file to decode says.
struct PcxPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int colors = 0;             // 256 (one plane of bytes) or 16 (four bit planes)
    int planes = 0;
    std::size_t line_bytes = 0; // bytes of a plane line that hold pixels
    std::size_t file_line_bytes = 0; // bytes of a plane line in the file, padding included
};

// decode_unknown_type for a manufacturer other than 0Ah, decode_unsupported
// for a layout other than 8 bits in one plane or 1 bit in four planes,
// result_invalid_image for an empty picture or lines shorter than its width.
[[nodiscard]] int check_pcx_header(const PcxHeader& header, PcxPicture& picture);

// Decodes a whole picture: the size and palette (the 256-colour trailer, or
// the 16 header colours), then the rows from the top. decode_unknown_type
// when the header or the trailer is missing; decode_data_ended when the
// data (up to the trailer of a 256-colour file) ends before the last row (the
// row it ends in is delivered completed with zeros, the rows after it are
// not).
[[nodiscard]] int decode_pcx(ByteSource& source, PaletteImageSink& sink);

// Reads the palette of a PCX file into loaded_palette: the 768-byte trailer
// for one plane, the 16 header colours for four. result_cannot_open,
// result_palette_mismatch when the file's plane count is not the display's
// (display_planes 1 for 256 and 2 colours, 4 for 16), result_no_palette
// when there is no trailer. A failed read leaves loaded_palette as it was.
[[nodiscard]] int read_pcx_palette(std::string_view path, int display_planes, Palette& loaded_palette);
