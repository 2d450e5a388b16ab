// Reading, merging and writing back the palettes of palmix.
#include "tools/palmerge/palette_files.h"

#include "formats/byte_io.h"
#include "formats/byte_source.h"
#include "formats/gif.h"
#include "formats/pcx.h"
#include "formats/pic.h"
#include "formats/png.h"
#include "formats/vmg.h"
#include "platform/dos_files.h"

#include <cstring>

namespace {

// Finds the palette inside a picture file of one of six formats, remembers where and how it is
// stored, merges several such palettes into one, and writes the merged colours back over the old
// bytes. read_file_palette picks a reader by kind; each reader checks its header, sets the colour
// count and fills a FilePalette with 8-bit colours, the file offset and the storage form.
// merge_palette then folds each FilePalette into a shared PaletteMerge, and write_file_palette
// uses the same offset, count and storage to encode the result. The new bytes take the room of the
// old ones, so the rest of the file needs no change.
constexpr std::uint16_t tiff_bits_per_sample = 258;
constexpr std::uint16_t tiff_color_map = 320;
constexpr int tiff_entry_bytes = 12;

// Leaves the handle just after the bytes it read; read_tiff relies on that to go on reading from
// there.
bool read_at(int handle, std::int64_t offset, std::uint8_t* buffer, std::size_t count)
{
    return dos_seek(handle, offset, DosSeek::from_start) == offset && dos_read_exact(handle, buffer, count);
}

// The palette of count entries at offset, when it lies inside the file.
int read_triples(int handle, std::int64_t length, FilePalette& file, std::int64_t offset, PaletteStorage storage)
{
    // The caller must have set file.colors to 16 or 256 already: 256 * 3 fills the 768-byte buffer
    // below exactly.
    const std::size_t bytes = static_cast<std::size_t>(file.colors) * 3;
    // A palette that ends exactly at the end of the file still passes.
    if (offset < 0 || offset + static_cast<std::int64_t>(bytes) > length)
        return palmix_unknown_type;
    std::uint8_t values[768];
    if (!read_at(handle, offset, values, bytes))
        return palmix_unknown_type;
    for (int i = 0; i < file.colors; ++i) {
        std::uint8_t* v = values + 3 * i;
        // Six-bit levels are widened to eight bits so that palettes of all formats compare on one
        // scale: 63 becomes 252, and the shift back in write_file_palette gives 63 again.
        if (storage == PaletteStorage::six_bit)
            file.palette[static_cast<std::size_t>(i)] = RgbTriple{static_cast<std::uint8_t>(v[0] << 2),
                                                                  static_cast<std::uint8_t>(v[1] << 2),
                                                                  static_cast<std::uint8_t>(v[2] << 2)};
        else
            file.palette[static_cast<std::size_t>(i)] = RgbTriple{v[0], v[1], v[2]};
    }
    file.offset = offset;
    file.storage = storage;
    return 0;
}

// The palette's place depends on the depth: 256 colours sit behind a marker byte near the end of
// the file, 16 colours inside the header at byte 16.
int read_pcx(int handle, std::int64_t length, FilePalette& file)
{
    std::uint8_t bytes[pcx_header_bytes];
    PcxHeader header;
    ByteReader reader({bytes, sizeof bytes});
    if (!read_at(handle, 0, bytes, sizeof bytes) || !read_pcx_header_fields(reader, header)
        || header.manufacturer != pcx_manufacturer)
        return palmix_unknown_type;
    if (header.bits_per_pixel == 8 && header.planes == 1) {
        file.colors = 256;
        std::uint8_t marker = 0;
        const std::int64_t trailer = length - pcx_trailer_bytes;
        // The trailer must start after the header, otherwise a very short file could have header
        // bytes taken for the marker. An 8-bit picture without this palette is reported as a size
        // mismatch, not as an unknown type.
        if (trailer < pcx_header_bytes || !read_at(handle, trailer, &marker, 1) || marker != pcx_palette_marker)
            return palmix_different_size;
        return read_triples(handle, length, file, trailer + 1, PaletteStorage::bytes);
    }
    if (header.bits_per_pixel == 1 && header.planes == 4) {
        file.colors = 16;
        return read_triples(handle, length, file, 16, PaletteStorage::bytes);
    }
    return palmix_unknown_type;
}

// Accepts only files that flag a palette block and whose palette type gives 16 or 256 colours; the
// block follows the fixed header fields directly.
int read_pic(int handle, std::int64_t length, FilePalette& file)
{
    std::uint8_t bytes[pic_header_bytes + pic_palette_info_bytes];
    PicHeader header;
    ByteReader reader(bytes);
    if (!read_at(handle, 0, bytes, sizeof bytes) || !read_pic_header_fields(reader, header)
        || header.signature != pic_signature || header.palette_flag != 0xFF)
        return palmix_unknown_type;
    if (header.palette_type == 4)
        file.colors = 256;
    else if (header.palette_type == 5)
        file.colors = 16;
    else
        return palmix_unknown_type;
    // A palette block shorter than the colours would put them over the picture data.
    if (header.palette_size < file.colors * 3)
        return palmix_unknown_type;
    return read_triples(handle, length, file, pic_header_bytes + pic_palette_info_bytes, PaletteStorage::six_bit);
}

int read_vmg(int handle, std::int64_t length, FilePalette& file)
{
    std::uint8_t bytes[vmg_header_bytes];
    VmgHeader header;
    ByteReader reader(bytes);
    if (!read_at(handle, 0, bytes, sizeof bytes) || !read_vmg_header_fields(reader, header)
        || !header.signature_ok())
        return palmix_unknown_type;
    if (header.palette_type == vmg_palette_256)
        file.colors = 256;
    else if (header.palette_type == vmg_palette_16)
        file.colors = 16;
    else
        return palmix_unknown_type;
    return read_triples(handle, length, file, vmg_header_bytes, PaletteStorage::six_bit);
}

// Takes the global colour table, which directly follows the screen header.
int read_gif(int handle, std::int64_t length, FilePalette& file)
{
    std::uint8_t bytes[gif_screen_header_bytes];
    GifScreenHeader header;
    ByteReader reader(bytes);
    if (!read_at(handle, 0, bytes, sizeof bytes) || !read_gif_screen_header_fields(reader, header)
        || !gif_signature_is_gif(header) || !header.has_global_table())
        return palmix_unknown_type;
    // Only the global table is rewritten, so a GIF89a whose images (or any
    // image) bring their own table could not be recoloured.
    if (!gif_signature_is_87a(header)) {
        // The scan may leave the file position anywhere, since read_triples seeks to an absolute
        // offset afterwards.
        DosFileSource source(handle);
        GifImageScan scan;
        if (scan_gif_images(source, scan) != 0 || !scan.complete || scan.local_table)
            return palmix_unknown_type;
    }
    // The low three bits n mean a table of 2^(n+1) entries, so 7 gives 256 and 3 gives 16; other
    // sizes are refused.
    if ((header.packed & 7) == 7)
        file.colors = 256;
    else if ((header.packed & 7) == 3)
        file.colors = 16;
    else
        return palmix_unknown_type;
    return read_triples(handle, length, file, gif_screen_header_bytes, PaletteStorage::bytes);
}

// Handles little-endian files only and looks at the first directory only, walking its 12-byte
// entries until the colour map turns up.
int read_tiff(int handle, std::int64_t length, FilePalette& file)
{
    std::uint8_t head[8];
    if (!read_at(handle, 0, head, sizeof head) || head[0] != 'I' || head[1] != 'I')
        return palmix_unknown_type;
    const std::int64_t directory = load_u32(head + 4);
    std::uint8_t count_bytes[2];
    if (!read_at(handle, directory, count_bytes, 2))
        return palmix_unknown_type;
    const int entries = load_u16(count_bytes);
    // Checked before the table is allocated, so a false entry count cannot ask for more than the
    // file holds.
    if (directory + 2 + std::int64_t{entries} * tiff_entry_bytes > length)
        return palmix_unknown_type;
    std::vector<std::uint8_t> table(static_cast<std::size_t>(entries) * tiff_entry_bytes);
    // No seek is needed: the entries start right after the count that read_at has just read.
    if (!table.empty() && !dos_read_exact(handle, table.data(), table.size()))
        return palmix_unknown_type;
    int bits = 0;
    for (int e = 0; e < entries; ++e) {
        const std::uint8_t* entry = table.data() + static_cast<std::size_t>(e) * tiff_entry_bytes;
        const std::uint16_t tag = load_u16(entry);
        if (tag == tiff_bits_per_sample)
            bits = load_u16(entry + 8);
        if (tag != tiff_color_map)
            continue;
        // TIFF keeps directory entries in ascending tag order, so the depth (258) has been seen
        // before the map (320). If it has not, bits is still 0 and the file is refused.
        if (bits == 8)
            file.colors = 256;
        else if (bits == 4)
            file.colors = 16;
        else
            return palmix_unknown_type;
        // The map must hold the three channels of every colour, inside the file.
        const std::int64_t offset = load_u32(entry + 8);
        // Counts 16-bit values, not bytes: 256 colours need 768 values, which take 1536 bytes.
        const std::size_t values = static_cast<std::size_t>(file.colors) * 3;
        if (load_u32(entry + 4) < values || offset + static_cast<std::int64_t>(values) * 2 > length)
            return palmix_unknown_type;
        std::vector<std::uint8_t> map(values * 2);
        if (!read_at(handle, offset, map.data(), map.size()))
            return palmix_unknown_type;
        for (int i = 0; i < file.colors; ++i) {
            // The map holds all reds, then all greens, then all blues. With 256 colours the green
            // of entry 3 is value 259, at byte 518. Dividing by 257 maps 65535 to 255 and rounds
            // down, so 32768 becomes 127.
            auto channel = [&](int plane) {
                return static_cast<std::uint8_t>(
                    load_u16(map.data() + 2 * (static_cast<std::size_t>(plane) * file.colors + i)) / 257);
            };
            file.palette[static_cast<std::size_t>(i)] = RgbTriple{channel(0), channel(1), channel(2)};
        }
        file.offset = offset;
        file.storage = PaletteStorage::tiff_planes;
        return 0;
    }
    return palmix_unknown_type;
}

// A palette PNG of any depth: its PLTE, however many entries it holds, is
// rewritten in place with a new CRC; any chunk after it (tRNS) stays as it is.
int read_png(int handle, FilePalette& file)
{
    DosFileSource source(handle);
    PngPaletteChunk chunk;
    if (read_png_palette_chunk(source, chunk) != 0)
        return palmix_unknown_type;
    file.colors = chunk.entries;
    file.palette = chunk.palette;
    file.offset = chunk.offset;
    file.storage = PaletteStorage::png_chunk;
    return 0;
}

} // namespace

// Starts from an empty FilePalette, but a reader may set the colour count before it fails, so the
// result is meaningful only when 0 is returned.
int read_file_palette(int handle, PictureKind kind, FilePalette& palette)
{
    palette = FilePalette{};
    const std::int64_t length = dos_length(handle);
    if (length < 0)
        return palmix_io_error;
    switch (kind) {
    case PictureKind::pcx: return read_pcx(handle, length, palette);
    case PictureKind::pic: return read_pic(handle, length, palette);
    case PictureKind::vmg: return read_vmg(handle, length, palette);
    case PictureKind::gif: return read_gif(handle, length, palette);
    case PictureKind::tiff: return read_tiff(handle, length, palette);
    case PictureKind::png: return read_png(handle, palette);
    case PictureKind::unknown: break;
    }
    return palmix_unknown_type;
}

// Expects where as read_file_palette filled it for this same file, and merged to cover
// where.colors entries, which holds once merge_palette has accepted the file.
int write_file_palette(int handle, const FilePalette& where, const Palette& merged)
{
    std::vector<std::uint8_t> bytes;
    const auto colors = static_cast<std::size_t>(where.colors);
    if (where.storage == PaletteStorage::png_chunk) {
        bytes = png_palette_chunk_bytes(merged, where.colors);
    } else if (where.storage == PaletteStorage::tiff_planes) {
        bytes.resize(colors * 6);
        // Multiplying by 257 spreads 0..255 over the full 16 bits (255 gives 65535) and is undone
        // exactly by the division in read_tiff.
        for (std::size_t i = 0; i < colors; ++i) {
            store_u16(&bytes[2 * i], static_cast<std::uint16_t>(merged[i].red * 257));
            store_u16(&bytes[2 * (colors + i)], static_cast<std::uint16_t>(merged[i].green * 257));
            store_u16(&bytes[2 * (2 * colors + i)], static_cast<std::uint16_t>(merged[i].blue * 257));
        }
    } else {
        // A colour merged in from an 8-bit format loses its two low bits here: 255 is stored as
        // 63, which reads back as 252.
        const int shift = where.storage == PaletteStorage::six_bit ? 2 : 0;
        for (std::size_t i = 0; i < colors; ++i)
            for (std::uint8_t value : {merged[i].red, merged[i].green, merged[i].blue})
                bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    if (dos_seek(handle, where.offset, DosSeek::from_start) != where.offset
        || !dos_write_exact(handle, bytes.data(), bytes.size()))
        return palmix_io_error;
    return 0;
}

// Entries are matched by index. A count of 0 in merge means no file has been merged yet; the first
// one fixes the size for those that follow, even if its entries are all black.
int merge_palette(PaletteMerge& merge, const FilePalette& file)
{
    if (merge.colors != 0 && merge.colors != file.colors)
        return palmix_different_size;
    // Works on a copy, so a conflict found halfway leaves the caller's merge as it was.
    PaletteMerge next = merge;
    next.colors = file.colors;
    for (std::size_t i = 0; i < static_cast<std::size_t>(file.colors); ++i) {
        const RgbTriple color = file.palette[i];
        // Black counts as an unused entry: it neither claims the index nor conflicts. If entry 5
        // is red in one file and black in the next, it stays red; red against blue is a conflict,
        // and equal colours are accepted.
        if (color == RgbTriple{})
            continue;
        if (next.used[i] && next.palette[i] != color)
            return palmix_conflict;
        next.used[i] = true;
        next.palette[i] = color;
    }
    merge = std::move(next);
    return 0;
}
