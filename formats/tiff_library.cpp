/*
 * Decodes palette TIFFs with the described reader first and turns to libtiff for some of the files
 * it refuses. The picture path falls back only on the unsupported-type result and only while the
 * sink has not begun a picture; libtiff must then find the file big-endian, tiled or compressed
 * before its rows go out through the strip or tile decoder. The palette path falls back for
 * big-endian files alone. Where libtiff does not take a file over, the described reader's result
 * is returned unchanged.
 */
#include "formats/tiff_library.h"

#include "formats/format_codes.h"
#include "formats/tiff.h"
#include "formats/tiff_client.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t library_max_side = 65535;

// Passes everything on and remembers whether the picture was begun, so that
// a refusal can be told from a failure halfway.
class BegunSink final : public PaletteImageSink {
public:
    explicit BegunSink(PaletteImageSink& sink) : sink_(sink) {}
    int begin_picture(int width, int height, int colors, const Palette& palette) override
    {
        // Set before the call is passed on, so a sink that refuses the picture also counts as
        // begun and is not offered it a second time.
        begun = true;
        return sink_.begin_picture(width, height, colors, palette);
    }
    int put_row(int row, const std::uint8_t* indices) override { return sink_.put_row(row, indices); }
    bool begun = false;

private:
    PaletteImageSink& sink_;
};

// What the described reader refuses and libtiff reads.
bool beyond_described_layout(TIFF* tiff)
{
    // An Intel-order, uncompressed file in strips was refused for some other reason, such as its
    // sizes, and that refusal must stand.
    std::uint16_t compression = COMPRESSION_NONE;
    return TIFFIsBigEndian(tiff) != 0 || TIFFIsTiled(tiff) != 0
           || (TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) == 1 && compression != COMPRESSION_NONE);
}

// The colour map of the file's picture, its bits per pixel and its colour
// count (0 when the picture is not 1 to 8 bits); false when it has none.
bool library_color_map(TIFF* tiff, std::uint16_t& bits, int& colors, Palette& palette)
{
    // libtiff owns these three arrays, so the values are copied out while the file is open.
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    if (TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) != 1
        || TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) != 1 || red == nullptr || green == nullptr
        || blue == nullptr)
        return false;
    // 4 bits give 16 colours. A depth above 8 gives 0 and still returns true, which leaves the
    // caller to judge the depth or count.
    colors = bits >= 1 && bits <= 8 ? 1 << bits : 0;
    // Dividing by 257 maps the 16-bit range exactly onto bytes: 65535 becomes 255 and 32896
    // becomes 128.
    for (int i = 0; i < colors; ++i)
        palette[i] = RgbTriple{static_cast<std::uint8_t>(red[i] / 257), static_cast<std::uint8_t>(green[i] / 257),
                               static_cast<std::uint8_t>(blue[i] / 257)};
    return true;
}

int decode_library_strips(TIFF* tiff, int bits, std::uint32_t width, std::uint32_t height, PaletteImageSink& sink)
{
    const tmsize_t line_bytes = TIFFScanlineSize(tiff);
    // Unpacking reads the packed width rounded up to whole bytes, so a shorter line would be
    // overrun: 10 pixels of 1 bit need (10 + 7) / 8 = 2 bytes.
    if (line_bytes <= 0 || static_cast<std::uint64_t>(line_bytes) < (std::uint64_t{width} * static_cast<unsigned>(bits) + 7) / 8)
        return result_invalid_image;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(line_bytes));
    std::vector<std::uint8_t> indices(width);
    // Rows are asked for in ascending order, which lets libtiff decode a compressed strip straight
    // through instead of restarting it.
    for (std::uint32_t row = 0; row < height; ++row) {
        if (TIFFReadScanline(tiff, line.data(), row, 0) != 1)
            return result_invalid_image;
        unpack_tiff_indices(line.data(), bits, width, indices.data());
        if (int result = sink.put_row(static_cast<int>(row), indices.data()); result != 0)
            return result;
    }
    return result_ok;
}

// Tiles are read one row of tiles at a time and handed on as rows.
int decode_library_tiles(TIFF* tiff, int bits, std::uint32_t width, std::uint32_t height, PaletteImageSink& sink)
{
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    if (!tiff_tile_size(tiff, tile_width, tile_height))
        return result_unsupported_type;
    const tmsize_t tile_bytes = TIFFTileSize(tiff);
    const tmsize_t tile_row_bytes = TIFFTileRowSize(tiff);
    // Each tile row must hold a full packed tile width, and the buffer must hold tile_height such
    // rows, because the loops below step through it by tile_row_bytes.
    if (tile_bytes <= 0 || tile_row_bytes <= 0
        || static_cast<std::uint64_t>(tile_row_bytes) < (std::uint64_t{tile_width} * static_cast<unsigned>(bits) + 7) / 8
        || static_cast<std::uint64_t>(tile_bytes) < static_cast<std::uint64_t>(tile_row_bytes) * tile_height)
        return result_invalid_image;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tile_bytes));
    std::vector<std::uint8_t> tile_indices(tile_width);
    // One byte per pixel across the whole picture width: a row is complete only after every tile
    // across it has been read.
    std::vector<std::uint8_t> band(static_cast<std::size_t>(width) * tile_height);
    for (std::uint32_t top = 0; top < height; top += tile_height) {
        // The last band may be cut short: height 100 with tiles 64 high gives bands at 0 and 64,
        // the second with 36 rows.
        const std::uint32_t rows = std::min(tile_height, height - top);
        for (std::uint32_t left = 0; left < width; left += tile_width) {
            if (TIFFReadTile(tiff, tile.data(), left, top, 0, 0) < 0)
                return result_invalid_image;
            // Edge tiles are stored at full size with padding. With width 100 and tiles 64 wide,
            // the second tile starts at 64 and only 36 columns are kept; copying all 64 would
            // spill into the next row of the band.
            const std::uint32_t columns = std::min(tile_width, width - left);
            for (std::uint32_t r = 0; r < rows; ++r) {
                unpack_tiff_indices(tile.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(tile_row_bytes), bits,
                               tile_width, tile_indices.data());
                std::copy_n(tile_indices.data(), columns, band.data() + static_cast<std::size_t>(r) * width + left);
            }
        }
        for (std::uint32_t r = 0; r < rows; ++r)
            if (int result = sink.put_row(static_cast<int>(top + r), band.data() + static_cast<std::size_t>(r) * width);
                result != 0)
                return result;
    }
    return result_ok;
}

// The palette picture through libtiff; described_result when the file is not
// one the library takes over.
int decode_library_palette(ByteSource& source, PaletteImageSink& sink, int described_result)
{
    // Closes the libtiff handle on every return below, while the source stays with the caller.
    const TiffSourceFile file(source);
    TIFF* tiff = file.get();
    if (tiff == nullptr || !beyond_described_layout(tiff))
        return described_result;
    std::uint16_t photometric = 0;
    std::uint16_t samples = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 0;
    int colors = 0;
    Palette palette{};
    // A missing SamplesPerPixel counts as its default of 1. Depths such as 3 or 6 can have a
    // colour map, but the unpacker handles only 1, 2, 4 and 8 bits.
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || photometric != PHOTOMETRIC_PALETTE
        || TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1 || samples != 1
        || !library_color_map(tiff, bits, colors, palette) || (bits != 1 && bits != 2 && bits != 4 && bits != 8))
        return described_result;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1
        || width == 0 || height == 0)
        return result_invalid_image;
    if (width > library_max_side || height > library_max_side)
        return described_result;
    // The checks above come first so that a file refused by them leaves the sink untouched. From
    // here on a failure may follow rows already delivered.
    if (int result = sink.begin_picture(static_cast<int>(width), static_cast<int>(height), colors, palette); result != 0)
        return result;
    return TIFFIsTiled(tiff) ? decode_library_tiles(tiff, bits, width, height, sink)
                             : decode_library_strips(tiff, bits, width, height, sink);
}

} // namespace

int decode_tiff_file(ByteSource& source, PaletteImageSink& sink)
{
    // Only the described reader needs watching; the library path gets the caller's sink directly.
    BegunSink watched(sink);
    const int result = decode_tiff(source, watched);
    if (result != result_unsupported_type || watched.begun)
        return result;
    return decode_library_palette(source, sink, result);
}

int read_tiff_file_palette(std::string_view path, int display_colors, Palette& palette)
{
    const int described = read_tiff_palette(path, display_colors, palette);
    // Success, a colour-count mismatch or a failed open is final; only the no-palette result,
    // which also covers "MM" files, is worth a second look.
    if (described != result_no_palette)
        return described;
    const int handle = dos_open(path, DosAccess::read);
    if (handle < 0)
        return described;
    int result = described;
    {
        // The inner scope ends both objects before the handle is closed, and the reverse order of
        // destruction closes libtiff while its source still exists.
        DosFileSource source(handle);
        const TiffSourceFile file(source);
        std::uint16_t bits = 0;
        int colors = 0;
        Palette read{};
        if (file.get() != nullptr && TIFFIsBigEndian(file.get()) != 0
            && library_color_map(file.get(), bits, colors, read)) {
            // The map was read into a local palette, so a mismatch, such as 16 colours against a
            // display of 256, leaves the caller's palette unchanged.
            result = colors == display_colors ? result_ok : result_palette_mismatch;
            if (result == result_ok)
                std::copy(read.begin(), read.begin() + colors, palette.begin());
        }
    }
    dos_close(handle);
    return result;
}
