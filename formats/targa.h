// TARGA files: the 18-byte header and its check, the pixel layouts and the
// run-length packets that every program of the suite shares; then the kinds
// the interactive program writes, its image-ID text, the row packer and the
// writers of the reduced image and of the board's picture. The decoder of
// loaded files is the TARGA reader of SourceImage (source_image.h).
#pragma once

#include "engine/color_types.h"
#include "formats/byte_io.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class BufferImage;
struct SaveGeometry;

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

// The one check of a true-colour picture's header that every reader makes:
// type 2 (or 10 where the reader decodes packets), 16, 24 or 32 bits per
// pixel, neither side 0. Each reader turns the answer into its own message.
enum class TargaHeaderCheck : std::uint8_t { usable, unsupported_type, no_pixels };
TargaHeaderCheck targa_check_true_color(const TargaHeader& header, bool packets_read);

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
// True when a file of file_length bytes holds every plain row the header
// promises after its data offset.
inline bool targa_rows_fit(const TargaHeader& header, std::int64_t file_length)
{
    return file_length >= 0
           && static_cast<std::uint64_t>(file_length) >= targa_data_offset(header) + targa_row_bytes(header) * header.height;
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

// ---- The interactive program's writers

enum TargaKind : std::int16_t { Targa16 = 0, Targa24 = 1, Targa32 = 2, ColorMapped = 3 };

constexpr int targa_kind_count = 4;
constexpr int targa_kind_bytes(int kind) { return kind == Targa16 ? 2 : kind == Targa24 ? 3 : kind == Targa32 ? 4 : 1; }

// "NUVEK(tm) Version 1.40" and 1Ah: 23 bytes, no terminating NUL.
constexpr std::string_view targa_id_text{"NUVEK(tm) Version 1.40\x1A", 23};

// The header the writers put in front of a picture of the kind.
TargaHeader targa_header_for(int kind, bool compressed, int width, int height, int colors);

// Bytes that one encoded row of width pixels can take in the worst case.
constexpr std::size_t targa_encoded_row_limit(int width, int pixel_bytes)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(pixel_bytes + 1);
}

// Packs a row in memory, left to right, never across the row end: runs of 2
// to 128 equal pixels, raw packets of at most 127 pixels unless they reach the
// row end. Returns the packed length written to out.
std::size_t targa_pack_row(const std::uint8_t* row, int width, int pixel_bytes, std::uint8_t* out);

// Writes one row of `width` pixels to the file, plain or packed by
// targa_pack_row into `scratch` (targa_encoded_row_limit bytes), with one
// write. 0 or result_io_error.
[[nodiscard]] int targa_write_row(int handle, int pixel_bytes, bool compressed, const std::uint8_t* row, int width,
                                  std::uint8_t* scratch);

// Writes the reduced image through the save geometry, bottom row first, with
// `current_palette`. An unknown kind gives result_unsupported_type, a file
// size beyond the 16-bit header fields result_not_supported.
[[nodiscard]] int write_targa(int handle, SaveGeometry& geometry, int kind, bool compressed);

// Writes the board's picture without rotation or margins, bottom row first.
// ColorMapped is not offered for the board (result_unsupported_type).
[[nodiscard]] int write_buffer_targa(int handle, BufferImage& board, int kind, bool compressed);

// Converts count board pixels to the kind's file layout (16, 24 or 32 bits).
void buffer_pixels_to_targa(const std::uint8_t* source, int source_format, std::uint8_t* destination, int kind,
                            int count);
