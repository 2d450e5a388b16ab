// PNG files beside the photographs: palette files of 1, 2, 4 or 8 bits
// written from the reduced image, 24-bit RGB files from the board's picture,
// the PLTE chunk that Load Palette and palmix read (palmix writes it back in
// place), and the decoder of palette files for the converter. Everything
// that is written or decoded goes through libpng; the chunk walk of the
// palette readers is our own.
#pragma once

#include "engine/color_types.h"
#include "formats/buffer_image.h"
#include "formats/byte_source.h"
#include "formats/palette_image_sink.h"
#include "formats/save_geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Bits per pixel of a palette file of `entries` colours: the smallest of 1,
// 2, 4 and 8 that holds them.
constexpr int png_palette_bit_depth(int entries)
{
    return entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
}

// A PNG written row by row, from the top, to an open DOS file: a palette
// file of the smallest depth for its entries, or 8-bit RGB. Every call after
// a failed one fails too.
class PngFileWriter {
public:
    PngFileWriter();
    ~PngFileWriter();
    PngFileWriter(const PngFileWriter&) = delete;
    PngFileWriter& operator=(const PngFileWriter&) = delete;

    // The signature, the header and the PLTE of entries (1 to 256) colours.
    [[nodiscard]] int begin_palette(int handle, int width, int height, const RgbTriple* palette, int entries);
    // The signature and the header of an RGB file.
    [[nodiscard]] int begin_rgb(int handle, int width, int height);
    // One row: width indices below the entry count, or width R, G, B triples.
    [[nodiscard]] int put_row(const std::uint8_t* row);
    // The end of the image data and the end chunk; the file is not closed.
    [[nodiscard]] int finish();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Writes the reduced image through the save geometry as a palette PNG: a
// PLTE of the display's colours (geometry.colors entries of
// current_palette, as stored), blank pixels index 0. 0,
// result_out_of_memory or result_io_error.
[[nodiscard]] int write_png(int handle, SaveGeometry& geometry);
// Writes the board's picture as a 24-bit RGB PNG, without rotation or margins.
[[nodiscard]] int write_buffer_png(int handle, BufferImage& board);

// The PLTE chunk of a palette PNG.
struct PngPaletteChunk {
    int entries = 0;          // 1 to 256
    int bit_depth = 0;        // 1, 2, 4 or 8
    Palette palette{};        // entries from `entries` on are black
    std::int64_t offset = 0;  // of the chunk's data; its CRC follows the data
};

// Walks the chunks from the signature to the PLTE of a palette file: the
// header first, sound and of colour type 3, its CRC right; a PLTE of whole
// triples, at most 2^depth of them, before the image data, its CRC right.
// 0; result_invalid_image when the file is no PNG or is damaged before the
// PLTE; result_unsupported_type for a PNG that is not a palette file.
[[nodiscard]] int read_png_palette_chunk(ByteSource& source, PngPaletteChunk& chunk);

// The bytes that replace a PLTE chunk's data and CRC: entries triples of
// `palette`, then the CRC over the chunk type and them.
std::vector<std::uint8_t> png_palette_chunk_bytes(const Palette& palette, int entries);

// CRC-32 of PNG chunks, continued from `crc` (0 to start).
std::uint32_t png_crc(const std::uint8_t* bytes, std::size_t count, std::uint32_t crc = 0);

// Reads the PLTE of a palette PNG into loaded_palette for a display of
// display_colors: result_cannot_open, result_no_palette when the file is
// no palette PNG, result_palette_mismatch when its entry count is not the
// display's. A failed read leaves loaded_palette as it was.
[[nodiscard]] int read_png_palette(std::string_view path, int display_colors, Palette& loaded_palette);

// Decodes a whole palette file of 1, 2, 4 or 8 bits for the converter: the
// size and the PLTE, then the rows from the top (an interlaced file is
// gathered in a row store first). decode_unknown_type when the file is no
// PNG, decode_unsupported for another kind of PNG or a side above 65535,
// decode_data_ended when the file ends early, result_invalid_image when it
// is damaged, result_out_of_memory.
[[nodiscard]] int decode_png_palette(ByteSource& source, PaletteImageSink& sink);
