// GIF pictures: the variable-length LZW coder with codes of up to 12 bits,
// the GIF87a file nuvek writes, the palette reader and the decoder of the
// converter, which also reads GIF89a.
#pragma once

#include "engine/color_types.h"
#include "formats/byte_io.h"
#include "formats/byte_source.h"
#include "formats/palette_image_sink.h"
#include "formats/save_geometry.h"

#include <cstdint>
#include <string_view>

constexpr int gif_screen_header_bytes = 13;
constexpr int gif_image_descriptor_bytes = 10;
constexpr int lzw_max_code_bits = 12;
constexpr int lzw_table_entries = 1 << lzw_max_code_bits;

// The 13 bytes in front of every GIF file.
struct GifScreenHeader {
    char signature[6] = {};
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t packed = 0;
    std::uint8_t background = 0;
    std::uint8_t aspect = 0;

    bool has_global_table() const { return (packed & 0x80) != 0; }
    // 2^(size code + 1) entries.
    int table_colors() const { return 2 << (packed & 7); }
};

// Reads the 13 header bytes; false (and the reader failed) when they are short.
bool read_gif_screen_header_fields(ByteReader& reader, GifScreenHeader& header);
bool gif_signature_is_87a(const GifScreenHeader& header);
// "GIF87a" or "GIF89a".
bool gif_signature_is_gif(const GifScreenHeader& header);

// The encoder pulls pixels and pushes bytes.
class LzwPixelSource {
public:
    virtual ~LzwPixelSource() = default;
    // The next pixel 0-255, -1 after the last; any other negative value is an
    // error code that aborts the encoding.
    virtual int next_pixel() = 0;
};
class LzwByteSink {
public:
    virtual ~LzwByteSink() = default;
    // 0, or an error code that aborts the encoding.
    virtual int put_byte(std::uint8_t value) = 0;
};

// Writes the code size byte, the data sub-blocks and the zero-length block.
// m of 1 is taken as 2; m below 1 or above 9 gives -3, a missing table -2.
[[nodiscard]] int lzw_encode(int minimum_code_size, LzwPixelSource& pixels, LzwByteSink& sink);

// The decoder pulls bytes (next byte 0-255, -1 at the end of the file) and
// pushes the pixels of each decoded string.
class LzwByteSource {
public:
    virtual ~LzwByteSource() = default;
    virtual int next_byte() = 0;
};
class LzwPixelSink {
public:
    virtual ~LzwPixelSink() = default;
    virtual int put_pixels(const std::uint8_t* pixels, int count) = 0;
};

// Reads the code size byte and the sub-blocks up to the end code. Codes: -1
// the data ends before the end code, -2 no memory, -3 a code size outside 2
// to 8, -10 a code that cannot occur (above the next free code, or no literal
// after a clear code); a sink's or source's own negative code is passed on.
constexpr int lzw_bad_code = -10;
[[nodiscard]] int lzw_decode(LzwByteSource& bytes, LzwPixelSink& pixels);

// Writes the reduced image as GIF87a to the open file: header, global table
// of the display's colours from current_palette, descriptor, data, trailer.
[[nodiscard]] int write_gif(int handle, SaveGeometry& geometry);

// The global colour table of a GIF file: -3 cannot open, -15 not a GIF or
// no table that can be read, -16 a table size other than display_colors.
// palette is changed only on success.
[[nodiscard]] int read_gif_palette(std::string_view path, int display_colors, Palette& palette);

// The images of a GIF file after its screen header and global table, for
// readers that must know every image's table. complete is false when the
// blocks stop in the middle or hold something that is no block.
struct GifImageScan {
    int images = 0;
    bool local_table = false;   // some image has a local table
    bool complete = true;
};
// -3 when the file is no GIF87a or GIF89a.
[[nodiscard]] int scan_gif_images(ByteSource& source, GifImageScan& scan);

// Decodes the first picture of a GIF87a or GIF89a file (interlaced or not,
// with a local table or the global one) into the sink; the extensions of a
// GIF89a are skipped and its transparent index keeps its colour. -3 not a
// GIF or no image descriptor after the table (and in a GIF87a the
// extensions), -10 a picture of no pixels, -1 when the data stops before the
// last pixel (data that stops without its end code after the last pixel is
// accepted), and the other codes of lzw_decode.
[[nodiscard]] int decode_gif(ByteSource& source, PaletteImageSink& sink);
// The same, and later_images receives the number of images a GIF89a holds
// after the one decoded (0 for a GIF87a).
[[nodiscard]] int decode_gif(ByteSource& source, PaletteImageSink& sink, int& later_images);
