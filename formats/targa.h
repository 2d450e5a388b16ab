// TARGA files: the 18-byte header, the pixel layouts and the run-length
// packets shared by every program of the suite.
#pragma once

#include "engine/color_types.h"
#include "formats/byte_io.h"

#include <cstdint>

constexpr int targa_header_bytes = 18;

enum TargaImageType : std::uint8_t {
    targa_color_mapped = 1,
    targa_true_color = 2,
    targa_color_mapped_rle = 9,
    targa_true_color_rle = 10,
};

struct TargaHeader {
    std::uint8_t id_length = 0;
    std::uint8_t color_map_type = 0;
    std::uint8_t image_type = 0;
    std::uint16_t color_map_first = 0;
    std::uint16_t color_map_length = 0;
    std::uint8_t color_map_entry_bits = 0;
    std::uint16_t x_origin = 0;
    std::uint16_t y_origin = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t pixel_depth = 0;
    std::uint8_t descriptor = 0;
    friend bool operator==(const TargaHeader&, const TargaHeader&) = default;
};

// Reads the 18 header bytes; false (and the reader failed) when they are short.
bool read_targa_header_fields(ByteReader& reader, TargaHeader& header);
void write_targa_header_fields(ByteWriter& writer, const TargaHeader& header);

// Bytes of one colour-map entry and of the whole colour map (0 without a map).
inline std::uint32_t targa_map_entry_bytes(const TargaHeader& header) { return (header.color_map_entry_bits + 7u) / 8u; }
inline std::uint64_t targa_map_bytes(const TargaHeader& header)
{
    return header.color_map_type == 0 ? 0 : std::uint64_t{header.color_map_length} * targa_map_entry_bytes(header);
}
// Offset of the first pixel byte: header, image-ID field, colour map.
inline std::uint64_t targa_data_offset(const TargaHeader& header)
{
    return targa_header_bytes + std::uint64_t{header.id_length} + targa_map_bytes(header);
}
// Bytes per pixel for the depths the suite writes and reads (8, 16, 24, 32).
inline int targa_pixel_bytes(int pixel_depth) { return (pixel_depth + 7) / 8; }
inline std::uint64_t targa_row_bytes(const TargaHeader& header)
{
    return std::uint64_t{header.width} * static_cast<std::uint64_t>(targa_pixel_bytes(header.pixel_depth));
}
// Descriptor bit 5: the first row in the file is the top row of the picture.
inline bool targa_top_first(const TargaHeader& header) { return (header.descriptor & 0x20) != 0; }

// Pixels in file byte order: 16 bits one little-endian word (bit 15
// attribute, then red, green, blue 5 bits each); 24 bits blue, green, red;
// 32 bits blue, green, red, alpha.
inline ColorKey targa_pixel_key(const std::uint8_t* pixel, int pixel_bytes)
{
    if (pixel_bytes == 2)
        return static_cast<ColorKey>((pixel[0] | (pixel[1] << 8)) & 0x7FFF);
    return make_key(pixel[2], pixel[1], pixel[0]);
}
inline RgbTriple targa_pixel_color(const std::uint8_t* pixel, int pixel_bytes)
{
    if (pixel_bytes == 2)
        return key_color(targa_pixel_key(pixel, 2));
    return RgbTriple{pixel[2], pixel[1], pixel[0]};
}

// Packets of types 9 and 10: header byte h, (h & 7Fh) + 1 pixels; bit 7 set
// means one value standing for all of them.
inline int targa_packet_pixels(std::uint8_t header_byte) { return (header_byte & 0x7F) + 1; }
inline bool targa_packet_is_run(std::uint8_t header_byte) { return (header_byte & 0x80) != 0; }
inline std::uint8_t targa_run_header(int pixels) { return static_cast<std::uint8_t>(0x80 | (pixels - 1)); }
inline std::uint8_t targa_raw_header(int pixels) { return static_cast<std::uint8_t>(pixels - 1); }
