// TIFF files (Intel byte order, uncompressed, one image directory): the
// palette and RGB files nuvek writes, the RGB reader that loads a true-colour
// source image, the palette reader, the palette decoder of the converter and
// the Microtek layout of three colour planes.
#pragma once

#include "engine/color_types.h"
#include "formats/buffer_image.h"
#include "formats/byte_source.h"
#include "formats/palette_image_sink.h"
#include "formats/save_geometry.h"
#include "formats/source_image.h"

#include <cstdint>
#include <string_view>

constexpr int tiff_file_header_bytes = 19;   // as nuvek writes it: "II", 42, offset 19, the name, 1Ah
constexpr int tiff_entry_bytes = 12;

enum TiffTag : std::uint16_t {
    tiff_new_subfile_type = 254,
    tiff_subfile_type = 255,
    tiff_image_width = 256,
    tiff_image_length = 257,
    tiff_bits_per_sample = 258,
    tiff_compression = 259,
    tiff_photometric = 262,
    tiff_strip_offsets = 273,
    tiff_samples_per_pixel = 277,
    tiff_rows_per_strip = 278,
    tiff_min_sample_value = 280,
    tiff_max_sample_value = 281,
    tiff_planar_configuration = 284,
    tiff_color_map = 320,
};
enum TiffType : std::uint16_t { tiff_short = 3, tiff_long = 4 };

struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t field = 0;   // the value, or the offset of the values

    // The first value: the low word of the field for SHORT, else the field.
    std::uint32_t value() const { return type == tiff_short ? (field & 0xFFFF) : field; }
    // Bytes of all values; they stand in the field itself when they fit.
    std::uint64_t value_bytes() const { return std::uint64_t{count} * (type == tiff_short ? 2 : 4); }
    bool values_inline() const { return value_bytes() <= 4; }
};

// Reads the 8-byte header of an Intel-order file and positions the cursor on
// the first entry of its directory, with the entry count. -5 for "MM" or any
// other byte order, -3 for a version other than 42 (palette decoder's rule;
// the RGB reader turns it into -5), -5 for a directory outside the file.
[[nodiscard]] int tiff_open_directory(ByteCursor& cursor, int& entry_count);
[[nodiscard]] bool tiff_read_entry(ByteCursor& cursor, TiffEntry& entry);
// Reads count SHORT or LONG values of an entry (count values from its
// field or its offset); false when they do not lie in the file.
[[nodiscard]] bool tiff_read_values(ByteCursor& cursor, const TiffEntry& entry, std::uint32_t* values, std::uint32_t count);

// Writers of the reduced image (palette TIFF and RGB TIFF) and of the board's
// picture (RGB TIFF), to the open file.
[[nodiscard]] int write_tiff(int handle, SaveGeometry& geometry);
[[nodiscard]] int write_tiff_rgb(int handle, SaveGeometry& geometry);
[[nodiscard]] int write_buffer_tiff_rgb(int handle, BufferImage& board);

// Opens an RGB TIFF (8 bits per sample, interleaved) as the true-colour
// source image: -3 cannot open, -5 anything not such a file or not safe to
// read (byte order, version, entries, sizes, strips), -10 a file shorter
// than its strips. The new image replaces
// `image` only on success; the file stays open and rows are read through the
// strip table, blue and red swapped into the TARGA order.
[[nodiscard]] int read_tiff_rgb_header(SourceImage& image, std::string_view path);

// Finds the ColorMap entry of a palette TIFF and the colour count of the
// BitsPerSample entry before it (0 when that is not 1 to 8 bits): -5 a map
// shorter than its colours, -15 not an Intel-order TIFF ("MM" included) or
// no map.
[[nodiscard]] int tiff_find_color_map(ByteSource& source, int& colors, TiffEntry& map);
// The red, green and blue values of the map, each / 257, into the first
// colors entries; -15 when they do not lie in the file.
[[nodiscard]] int read_tiff_color_map(ByteSource& source, const TiffEntry& map, int colors, Palette& palette);

// The colour map of a palette TIFF: -3 cannot open, -15 not an Intel-order
// TIFF ("MM" included) or no colour map, -16 a colour count other than
// display_colors, -5 a colour map shorter than its entries. palette is
// changed only on success.
[[nodiscard]] int read_tiff_palette(std::string_view path, int display_colors, Palette& palette);

// Indices of `width` pixels packed `bits` (1, 2, 4 or 8) to a byte, the
// first pixel in the high bits.
void unpack_tiff_indices(const std::uint8_t* packed, int bits, std::uint32_t width, std::uint8_t* indices);

// Decodes a palette TIFF of 8 or 4 bits per pixel into the sink, rows from
// the top: -5 byte order, entries, sizes or strips that do not fit, -3 a
// version other than 42, -1 when the file ends inside the pixel data.
[[nodiscard]] int decode_tiff(ByteSource& source, PaletteImageSink& sink);

// The Microtek scanner layout: three planes of width x height bytes (red,
// green, blue) one after another from the data offset.
struct MicrotekLayout {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t data_offset = 0;
};
// -5 for anything but "II", 42 and the entries of the layout.
[[nodiscard]] int read_microtek_layout(ByteSource& source, MicrotekLayout& layout);
// Picture row r (0 = top) as width pixels blue, green, red; -1 when the
// planes in the file do not hold the whole row (the rest is zero).
[[nodiscard]] int read_microtek_row(ByteSource& source, const MicrotekLayout& layout, int row, std::uint8_t* bgr);
