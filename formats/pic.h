// PIC pictures: the signature word 1234h, a palette block, then blocks of
// run-length-packed bit-plane lines, each plane's rows from the bottom up.
#pragma once

#include "engine/color_types.h"
#include "formats/byte_io.h"
#include "formats/byte_source.h"
#include "formats/palette_image_sink.h"
#include "formats/save_geometry.h"

#include <cstdint>
#include <string_view>

constexpr int pic_header_bytes = 12;
constexpr int pic_palette_info_bytes = 5;
constexpr int pic_block_header_bytes = 5;
constexpr std::uint16_t pic_signature = 0x1234;
constexpr int pic_block_unpacked_limit = 8000;   // bytes a written block expands to at most
constexpr int pic_run_limit = 32000;

// The 12 header bytes and the 5 palette-info bytes behind them.
struct PicHeader {
    std::uint16_t signature = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t x_offset = 0;
    std::uint16_t y_offset = 0;
    std::uint8_t plane_info = 0;     // bits 0-3 bits per pixel per plane, bits 4-7 planes - 1
    std::uint8_t palette_flag = 0;   // FFh
    std::uint8_t video_mode = 0;
    std::uint16_t palette_type = 0;  // 3 EGA registers, 4 and 5 triples of 6-bit values
    std::uint16_t palette_size = 0;  // bytes

    int bits_per_plane() const { return plane_info & 15; }
    int planes() const { return (plane_info >> 4) + 1; }
};

// Reads both parts of the header, 17 bytes; false (and the reader failed)
// when they are short.
bool read_pic_header_fields(ByteReader& reader, PicHeader& header);
// An EGA palette register value as an 8-bit colour.
RgbTriple pic_ega_color(std::uint8_t value);

// Writes the reduced image to the open file.
[[nodiscard]] int write_pic(int handle, SaveGeometry& geometry);

// Reads the palette of a PIC file: -3 cannot open, -15 no palette flag,
// -16 planes or palette size other than the display's. palette is changed
// only on success, and only the entries the file holds.
[[nodiscard]] int read_pic_palette(std::string_view path, int display_colors, Palette& palette);

// Decodes a PIC picture of 256 colours (one plane of 8 bits) or 16 colours
// (four planes of 1 bit) into the sink, rows from the bottom up: -3 not a
// PIC file, or data or a block that runs past the end of the file; -5 any
// other plane layout, no palette flag, or a palette size that does not fit
// the colours; -10 a picture of no pixels.
[[nodiscard]] int decode_pic(ByteSource& source, PaletteImageSink& sink);
