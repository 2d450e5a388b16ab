// TIFF writers, the RGB source reader, the palette reader and decoder, and
// the Microtek plane layout.
#include "formats/tiff.h"

#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "formats/targa.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// ---------------------------------------------------------------- directory

int tiff_open_directory(ByteCursor& cursor, int& entry_count)
{
    // Leaves the cursor on the first directory entry, so that callers can go straight on with
    // tiff_read_entry, entry_count times. The 8 bytes are the byte-order mark, the number 42 and
    // the 32-bit offset of the directory. Files with the big-endian mark "MM" are refused, since
    // the numbers are read as little-endian.
    std::uint8_t head[8];
    if (!cursor.seek(0) || !cursor.read(head, sizeof head) || head[0] != 'I' || head[1] != 'I')
        return result_unsupported_type;
    // This failure has a code of its own. decode_tiff hands it on, while the other readers here
    // turn each failure of this function into one code of theirs.
    if (load_u16(head + 2) != 42)
        return decode_unknown_type;
    std::uint8_t count[2];
    if (!cursor.seek(load_u32(head + 4)) || !cursor.read(count, 2))
        return result_unsupported_type;
    entry_count = load_u16(count);
    return result_ok;
}

bool tiff_read_entry(ByteCursor& cursor, TiffEntry& entry)
{
    // An entry is tag (2 bytes), type (2), count (4) and a last field (4). The field is kept raw
    // because its meaning depends on type and count: it holds the value itself when that fits,
    // else the file offset of the values.
    std::uint8_t bytes[tiff_entry_bytes];
    if (!cursor.read(bytes, sizeof bytes))
        return false;
    entry.tag = load_u16(bytes);
    entry.type = load_u16(bytes + 2);
    entry.count = load_u32(bytes + 4);
    entry.field = load_u32(bytes + 8);
    return true;
}

bool tiff_read_values(ByteCursor& cursor, const TiffEntry& entry, std::uint32_t* values, std::uint32_t count)
{
    // Asking for fewer values than the entry has is fine; read_strip_table does so when a file
    // lists more strips than its rows need.
    if (count > entry.count || (entry.type != tiff_short && entry.type != tiff_long))
        return false;
    const int size = entry.type == tiff_short ? 2 : 4;
    if (entry.values_inline()) {
        // Putting the field back into file byte order lets two inline shorts be picked out by
        // position. Shorts 8 and 3 arrive as 00030008h, are stored as 08 00 03 00, and load_u16 at
        // offsets 0 and 2 gives 8 and 3.
        std::uint8_t field[4];
        store_u32(field, entry.field);
        for (std::uint32_t i = 0; i < count; ++i)
            values[i] = size == 2 ? load_u16(field + 2 * i) : entry.field;
        return true;
    }
    // The values lie elsewhere in the file, so the position is saved and restored.
    // read_tiff_rgb_header calls this in the middle of its walk through the directory and must
    // find the next entry where it left off.
    std::int64_t back = cursor.position();
    // The sum is formed in 64 bits, so a large offset or count cannot wrap round and pass the
    // length test.
    if (std::int64_t{entry.field} + std::int64_t{count} * size > cursor.length() || !cursor.seek(entry.field))
        return false;
    bool ok = true;
    for (std::uint32_t i = 0; i < count && ok; ++i) {
        std::uint8_t bytes[4];
        ok = cursor.read(bytes, static_cast<std::size_t>(size));
        values[i] = size == 2 ? load_u16(bytes) : load_u32(bytes);
    }
    return cursor.seek(back) && ok;
}

namespace {

// Width and height end up in 16-bit fields, in the TargaHeader of an RGB source and in
// MicrotekLayout, so larger sides are refused before the casts.
constexpr std::uint32_t tiff_max_side = 65535;
constexpr std::uint32_t tiff_max_rows_per_strip = 65535;

// What the readers of RGB and palette files gather from the directory.
struct StripLayout {
    // A size of 0 also stands for a tag that never came; read_strip_table refuses both cases with
    // the same test.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rows_per_strip = 0;
    bool rows_per_strip_given = false;   // without it all rows are one strip
    // The entry is kept as it is and its offsets are read after the walk, because the number
    // needed depends on height and rows per strip, which may come from later entries.
    TiffEntry strips;
    bool have_strips = false;
};

// Takes the entries of the size and the strips; false for any other tag.
bool take_strip_entry(const TiffEntry& entry, StripLayout& layout)
{
    // Shared by the RGB reader and decode_tiff, which look at a tag themselves only when this
    // returns false. When a tag is repeated, the last one counts.
    switch (entry.tag) {
    case tiff_image_width: layout.width = entry.value(); return true;
    case tiff_image_length: layout.height = entry.value(); return true;
    case tiff_strip_offsets:
        layout.strips = entry;
        layout.have_strips = true;
        return true;
    case tiff_rows_per_strip:
        layout.rows_per_strip = entry.value();
        layout.rows_per_strip_given = true;
        return true;
    default: return false;
    }
}

// Checks sizes and the strip table and reads the table; -5 for anything
// that does not fit, before anything is allocated from it.
int read_strip_table(ByteCursor& cursor, StripLayout& layout, std::vector<std::uint32_t>& offsets,
                     std::int32_t& rows_per_strip)
{
    if (layout.width == 0 || layout.width > tiff_max_side || layout.height == 0 || layout.height > tiff_max_side
        || !layout.have_strips)
        return result_unsupported_type;
    // Needs the whole directory to have been walked, since a missing rows-per-strip tag can be
    // told only then.
    std::uint32_t rows = layout.rows_per_strip_given ? layout.rows_per_strip : layout.height;
    // 2^32 - 1 is the TIFF way of writing "all rows in one strip".
    if (rows == 0 || (rows > tiff_max_rows_per_strip && rows != 0xFFFFFFFFu))
        return result_unsupported_type;
    // Brings "all rows in one strip" down to the real height. It also keeps the rounding sum in
    // the next line small: with the unclamped 2^32 - 1 it would wrap.
    rows = std::min(rows, layout.height);
    // Rounds up, so that a shorter last strip counts too: 100 rows at 30 per strip give 129 / 30 =
    // 4 strips, the last with 10 rows.
    const std::uint32_t needed = (layout.height + rows - 1) / rows;
    const TiffEntry& entry = layout.strips;
    // The whole table as the entry declares it must lie in the file, even if fewer offsets are
    // needed. Surplus offsets are ignored.
    if (entry.count < needed
        || (!entry.values_inline() && std::uint64_t{entry.field} + entry.value_bytes() > static_cast<std::uint64_t>(cursor.length())))
        return result_unsupported_type;
    offsets.assign(needed, 0);
    if (!tiff_read_values(cursor, entry, offsets.data(), needed))
        return result_unsupported_type;
    // From here on the value is between 1 and the height, so the readers can divide by it.
    rows_per_strip = static_cast<std::int32_t>(rows);
    return result_ok;
}

// Reads count bytes at offset; bytes past the end of the file are zero.
// False on a read error or when the file ends first.
bool read_file_bytes(int handle, std::int64_t offset, std::uint8_t* buffer, std::size_t count)
{
    // A failed seek or a failed read counts as 0 bytes, so the buffer is completely filled in
    // every case, at worst with zeros.
    std::int64_t got = 0;
    if (dos_seek(handle, offset, DosSeek::from_start) == offset)
        got = dos_read(handle, buffer, count);
    std::size_t done = got > 0 ? static_cast<std::size_t>(got) : 0;
    std::memset(buffer + done, 0, count - done);
    return done == count;
}

int tiff_rgb_row(SourceImage& image, std::int32_t row, std::uint8_t* buffer)
{
    // Reached through image.strip_row_reader, which read_tiff_rgb_header sets. Row 0 is the top
    // row, and a row outside the picture is an error, not a blank row.
    if (row < 0 || row >= image.height() || image.rows_per_strip <= 0 || image.file < 0)
        return result_io_error;
    const std::size_t strip = static_cast<std::size_t>(row / image.rows_per_strip);
    if (strip >= image.strip_offsets.size())
        return result_io_error;
    const std::size_t bytes = static_cast<std::size_t>(image.width()) * 3;
    // The strip gives the start, the rest of the division the row within it. With 30 rows per
    // strip and a width of 100, row 65 is row 5 of strip 2 and begins 5 * 300 = 1500 bytes after
    // that strip's offset.
    const std::int64_t offset = std::int64_t{image.strip_offsets[strip]}
        + std::int64_t{row % image.rows_per_strip} * static_cast<std::int64_t>(bytes);
    // The read that follows moves the file pointer of the shared handle, so a position noted
    // earlier no longer holds.
    image.file_position = -1;
    // A row that the file holds only in part is completed with zeros.
    read_file_bytes(image.file, offset, buffer, bytes);
    // TIFF stores red, green, blue; the image is announced as a 24-bit TARGA picture, whose pixels
    // are blue, green, red.
    for (std::size_t i = 0; i < bytes; i += 3)
        std::swap(buffer[i], buffer[i + 2]);
    return result_ok;
}

} // namespace

// ---------------------------------------------------------------- writers

namespace {

void write_entry(ByteWriter& out, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value)
{
    // Value is always written as 32 bits, also for a single short. In little-endian order the
    // short then lies in the first two bytes of the field, where TIFF wants it, and the other two
    // are 0.
    out.u16(tag);
    out.u16(type);
    out.u32(count);
    out.u32(value);
}

void write_file_header(ByteWriter& out, int entries)
{
    // The directory offset written here is tiff_file_header_bytes, so that constant must match
    // what precedes the entry count: 8 bytes of TIFF header, 10 of text and the 1Ah, 19 in all.
    // Changing the text means changing the constant.
    out.u8('I');
    out.u8('I');
    out.u16(42);
    out.u32(tiff_file_header_bytes);
    // The length is given explicitly so that the NUL at the end is written as well.
    for (char c : std::string_view{"NUVEK(tm)\0", 10})
        out.u8(static_cast<std::uint8_t>(c));
    out.u8(0x1A);
    out.u16(static_cast<std::uint16_t>(entries));
}

constexpr std::uint32_t directory_end(int entries)
{
    // Entry count (2 bytes), the entries, then the 4-byte offset of the next directory. With 19
    // bytes in front and 12 per entry, 10 entries end at 19 + 2 + 120 + 4 = 145. The writers place
    // their colour map or sample depths right there.
    return tiff_file_header_bytes + 2 + static_cast<std::uint32_t>(entries) * tiff_entry_bytes + 4;
}

// The rows of the reduced image in file order with their margins, each as
// file_width indices, and whether the row is one of the area's.
template <typename RowWriter>
int write_save_rows(SaveGeometry& geometry, std::uint8_t* row, RowWriter&& write_row)
{
    // The caller must pass the row zeroed: the top margin is written from it as it stands, and the
    // left margin of the area's rows is never filled here.
    for (int r = 0; r < geometry.pad_top; ++r)
        if (!write_row(row, false))
            return result_io_error;
    for (int r = 0; r < geometry.image_height; ++r) {
        // An error from fetching keeps its own code; a failed write becomes result_io_error.
        if (int result = fetch_save_row(geometry, r, row + geometry.pad_left); result != 0)
            return result;
        if (!write_row(row, true))
            return result_io_error;
    }
    // The buffer still holds the last row of the area, which would otherwise be repeated in the
    // bottom margin.
    std::memset(row, 0, static_cast<std::size_t>(geometry.file_width));
    for (int r = 0; r < geometry.pad_bottom; ++r)
        if (!write_row(row, false))
            return result_io_error;
    return result_ok;
}

bool write_all(int handle, const ByteWriter& out)
{
    return dos_write_exact(handle, out.data().data(), out.size());
}

} // namespace

int write_tiff(int handle, SaveGeometry& geometry)
{
    const int colors = geometry.colors;
    // A palette file needs its colour map to be read at all, so 2-colour
    // files carry one of two entries too.
    const int entries = 10;
    // The file is laid out as header, directory, colour map and one strip of pixels. The offsets
    // are worked out ahead because the directory has to name places that come after it. Each map
    // value is a 16-bit word, hence the factor 2 in data_offset.
    const std::uint32_t map_values = 3u * static_cast<std::uint32_t>(colors);
    const std::uint32_t map_offset = directory_end(entries);
    const std::uint32_t data_offset = map_offset + 2 * map_values;
    const auto width = static_cast<std::size_t>(geometry.file_width);
    // Rows are rounded up to whole bytes, as TIFF starts each row on a byte. A width of 13 takes
    // 13 bytes with 256 colours, 7 with 16 and 2 with 2.
    const std::size_t line_bytes = colors == 256 ? width : colors == 16 ? (width + 1) / 2 : (width + 7) / 8;
    // The trailing () zeroes the buffer, which write_save_rows relies on for the margins. The
    // nothrow form gives null on failure, so that it can be reported as a result code.
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[width + 10]());
    std::unique_ptr<std::uint8_t[]> line(new (std::nothrow) std::uint8_t[line_bytes + 10]());
    if (!row || !line)
        return result_out_of_memory;

    ByteWriter out;
    out.data().reserve(data_offset);
    write_file_header(out, entries);
    // TIFF wants entries in ascending tag order. Their number must equal `entries`, because
    // map_offset and data_offset are computed from it; a new tag changes both.
    write_entry(out, tiff_new_subfile_type, tiff_long, 1, 0);
    write_entry(out, tiff_image_width, tiff_long, 1, static_cast<std::uint32_t>(geometry.file_width));
    write_entry(out, tiff_image_length, tiff_long, 1, static_cast<std::uint32_t>(geometry.file_height));
    write_entry(out, tiff_bits_per_sample, tiff_short, 1, colors == 256 ? 8 : colors == 16 ? 4 : 1);
    write_entry(out, tiff_compression, tiff_short, 1, 1);
    // Photometric 3 means palette colour, so pixels are indices into the colour map. It is also
    // the one value that decode_tiff accepts for this tag.
    write_entry(out, tiff_photometric, tiff_short, 1, 3);
    write_entry(out, tiff_strip_offsets, tiff_long, 1, data_offset);
    write_entry(out, tiff_samples_per_pixel, tiff_short, 1, 1);
    write_entry(out, tiff_rows_per_strip, tiff_long, 1, static_cast<std::uint32_t>(geometry.file_height));
    write_entry(out, tiff_color_map, tiff_short, map_values, map_offset);
    // A next-directory offset of 0 ends the chain. These 4 bytes are part of directory_end, so the
    // map begins exactly at map_offset.
    out.u32(0);
    // TIFF colour maps hold all reds, then all greens, then all blues, as 16-bit values. The
    // factor 257 spreads 0..255 over the full range: 255 becomes 65535 and 128 becomes 32896, and
    // read_color_map gets the old value back by dividing.
    for (int i = 0; i < colors; ++i)
        out.u16(static_cast<std::uint16_t>(current_palette[i].red * 257));
    for (int i = 0; i < colors; ++i)
        out.u16(static_cast<std::uint16_t>(current_palette[i].green * 257));
    for (int i = 0; i < colors; ++i)
        out.u16(static_cast<std::uint16_t>(current_palette[i].blue * 257));
    if (!write_all(handle, out))
        return result_io_error;

    // The flag for area rows is not needed here: margins are index 0 and take whatever colour the
    // palette has there.
    return write_save_rows(geometry, row.get(), [&](const std::uint8_t* indices, bool) {
        if (colors == 256)
            return dos_write_exact(handle, indices, width);
        // The pixels are ORed into the line, so what the previous row left must go first.
        std::memset(line.get(), 0, line_bytes);
        for (std::size_t x = 0; x < width; ++x) {
            // The left pixel of a pair goes into the high four bits: indices 5 and 10 give the
            // byte 5Ah.
            if (colors == 16)
                line[x / 2] = static_cast<std::uint8_t>(line[x / 2] | ((indices[x] & 15) << (x % 2 == 0 ? 4 : 0)));
            else if (indices[x] != 0)
                line[x / 8] = static_cast<std::uint8_t>(line[x / 8] | (0x80 >> (x % 8)));
        }
        return dos_write_exact(handle, line.get(), line_bytes);
    });
}

namespace {

// Must equal the number of write_entry calls in write_rgb_directory, as the offsets below depend
// on it.
constexpr int rgb_entries = 11;

void write_rgb_directory(ByteWriter& out, int width, int height)
{
    // Three shorts take 6 bytes and do not fit in the 4-byte field, so the entry points to them
    // just behind the directory. With 11 entries they lie at 19 + 2 + 132 + 4 = 157, and the
    // pixels start at 163.
    const std::uint32_t bits_offset = directory_end(rgb_entries);
    const std::uint32_t data_offset = bits_offset + 6;
    write_file_header(out, rgb_entries);
    write_entry(out, tiff_new_subfile_type, tiff_long, 1, 0);
    write_entry(out, tiff_image_width, tiff_long, 1, static_cast<std::uint32_t>(width));
    write_entry(out, tiff_image_length, tiff_long, 1, static_cast<std::uint32_t>(height));
    write_entry(out, tiff_bits_per_sample, tiff_short, 3, bits_offset);
    write_entry(out, tiff_compression, tiff_short, 1, 1);
    write_entry(out, tiff_photometric, tiff_short, 1, 2);
    write_entry(out, tiff_strip_offsets, tiff_long, 1, data_offset);
    write_entry(out, tiff_samples_per_pixel, tiff_short, 1, 3);
    write_entry(out, tiff_rows_per_strip, tiff_long, 1, static_cast<std::uint32_t>(height));
    write_entry(out, tiff_min_sample_value, tiff_short, 1, 0);
    write_entry(out, tiff_max_sample_value, tiff_short, 1, 255);
    // The end of the directory chain and then the three sample depths, which must follow at once
    // because bits_offset names this place.
    out.u32(0);
    out.u16(8);
    out.u16(8);
    out.u16(8);
}

} // namespace

int write_tiff_rgb(int handle, SaveGeometry& geometry)
{
    const auto width = static_cast<std::size_t>(geometry.file_width);
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[width + 10]());
    std::unique_ptr<std::uint8_t[]> rgb(new (std::nothrow) std::uint8_t[width * 3 + 10]());
    if (!row || !rgb)
        return result_out_of_memory;
    ByteWriter out;
    write_rgb_directory(out, geometry.file_width, geometry.file_height);
    if (!write_all(handle, out))
        return result_io_error;
    const std::size_t left = static_cast<std::size_t>(geometry.pad_left);
    const std::size_t area_end = left + static_cast<std::size_t>(geometry.image_width);
    return write_save_rows(geometry, row.get(), [&](const std::uint8_t* indices, bool area_row) {
        // Margins are black whatever colour index 0 has.
        for (std::size_t x = 0; x < width; ++x) {
            // The flag rules out the top and bottom margins, the column test the left and right
            // ones. The index alone would not do, since 0 is also a valid index inside the area.
            RgbTriple c = area_row && x >= left && x < area_end ? current_palette[indices[x]] : RgbTriple{};
            rgb[3 * x] = c.red;
            rgb[3 * x + 1] = c.green;
            rgb[3 * x + 2] = c.blue;
        }
        return dos_write_exact(handle, rgb.get(), width * 3);
    });
}

int write_buffer_tiff_rgb(int handle, BufferImage& board)
{
    // Length of a row in the file. Rows follow each other without padding, which fits the single
    // strip that the directory describes.
    const auto bytes = static_cast<std::size_t>(board.buffer_width()) * 3;
    return put_buffer_rgb_rows(
        board,
        [&] {
            ByteWriter out;
            write_rgb_directory(out, board.buffer_width(), board.buffer_height());
            return write_all(handle, out) ? result_ok : result_io_error;
        },
        [&](const std::uint8_t* rgb) { return dos_write_exact(handle, rgb, bytes) ? result_ok : result_io_error; });
}

// ---------------------------------------------------------------- RGB source

int read_tiff_rgb_header(SourceImage& image, std::string_view path)
{
    int handle = dos_open(path, DosAccess::read);
    if (handle < 0)
        return result_cannot_open;
    // Every refusal after the open goes through here, so that the handle is closed. On success it
    // stays open, because tiff_rgb_row reads the pixels from it later.
    auto fail = [&](int code) {
        dos_close(handle);
        return code;
    };
    DosFileSource source(handle);
    ByteCursor cursor(source, 0, 4096);
    int entry_count = 0;
    if (tiff_open_directory(cursor, entry_count) != result_ok)
        return fail(result_unsupported_type);

    StripLayout layout;
    bool bits_ok = false;
    for (int i = 0; i < entry_count; ++i) {
        TiffEntry entry;
        if (!tiff_read_entry(cursor, entry))
            return fail(result_unsupported_type);
        if (take_strip_entry(entry, layout))
            continue;
        bool ok = true;
        switch (entry.tag) {
        // These tests run only for tags that are present, and unknown tags are passed over. The
        // new subfile type 0 and the old type 1 both mean a full-size picture.
        case tiff_new_subfile_type: ok = entry.value() == 0; break;
        case tiff_subfile_type: ok = entry.value() == 1; break;
        case tiff_bits_per_sample: {
            std::uint32_t bits[3] = {};
            // The count is tested first because exactly three depths are wanted. This tag must be
            // present, which bits_ok records: the TIFF default without it is 1 bit.
            ok = entry.count == 3 && tiff_read_values(cursor, entry, bits, 3) && bits[0] == 8 && bits[1] == 8
                && bits[2] == 8;
            bits_ok = ok;
            break;
        }
        case tiff_compression: ok = entry.value() == 1; break;
        case tiff_photometric: ok = entry.value() == 2; break;
        case tiff_samples_per_pixel: ok = entry.value() == 3; break;
        // Planar configuration 1 means the three samples of a pixel lie together, which the row
        // offsets in tiff_rgb_row take for granted.
        case tiff_planar_configuration: ok = entry.value() == 1; break;
        default: break;
        }
        if (!ok)
            return fail(result_unsupported_type);
    }
    // Everything is gathered in a separate object, so that a refusal leaves the caller's image as
    // it was.
    SourceImage fresh;
    if (!bits_ok || read_strip_table(cursor, layout, fresh.strip_offsets, fresh.rows_per_strip) != result_ok)
        return fail(result_unsupported_type);
    // Every strip must lie whole in the file; a short file is refused while
    // the loaded image is still untouched.
    const std::int64_t row_bytes = std::int64_t{layout.width} * 3;
    for (std::size_t strip = 0; strip < fresh.strip_offsets.size(); ++strip) {
        const std::int64_t first_row = static_cast<std::int64_t>(strip) * fresh.rows_per_strip;
        // The last strip may be shorter: with 100 rows at 30 per strip, strip 3 starts at row 90
        // and needs just 10 rows in the file.
        const std::int64_t rows = std::min<std::int64_t>(fresh.rows_per_strip, layout.height - first_row);
        if (std::int64_t{fresh.strip_offsets[strip]} + rows * row_bytes > source.length())
            return fail(result_invalid_image);
    }

    fresh.file = handle;
    // The picture is described as an uncompressed 24-bit TARGA file with the top row first
    // (descriptor bit 5). This must agree with tiff_rgb_row, which delivers rows counted from the
    // top in blue, green, red order.
    fresh.header.image_type = targa_true_color;
    fresh.header.width = static_cast<std::uint16_t>(layout.width);
    fresh.header.height = static_cast<std::uint16_t>(layout.height);
    fresh.header.pixel_depth = 24;
    fresh.header.descriptor = 0x20;
    fresh.top_down = 1;
    fresh.depth_code = 1;
    fresh.bytes_per_pixel = 3;
    fresh.file_length = source.length();
    fresh.tiff_strips = 1;
    fresh.strip_count = static_cast<std::int32_t>(fresh.strip_offsets.size());
    fresh.strip_row_reader = tiff_rgb_row;
    commit_source_image(image, std::move(fresh));
    return result_ok;
}

// ---------------------------------------------------------------- palettes

namespace {

// The red, green and blue values of a colour map, each / 257.
bool read_color_map(ByteCursor& cursor, const TiffEntry& map, int colors, Palette& palette)
{
    // The palette is filled after the whole map has been read, so a failed read changes nothing in
    // it.
    std::vector<std::uint32_t> values(static_cast<std::size_t>(colors) * 3);
    if (!tiff_read_values(cursor, map, values.data(), static_cast<std::uint32_t>(values.size())))
        return false;
    // Colour i has its red at i, its green at colors + i and its blue at 2 * colors + i. Dividing
    // by 257 maps 65535 to 255 and 32896 to 128.
    for (int i = 0; i < colors; ++i)
        palette[i] = RgbTriple{static_cast<std::uint8_t>(values[i] / 257), static_cast<std::uint8_t>(values[colors + i] / 257),
                               static_cast<std::uint8_t>(values[2 * colors + i] / 257)};
    return true;
}

} // namespace

int tiff_find_color_map(ByteSource& source, int& colors, TiffEntry& map)
{
    ByteCursor cursor(source, 0, 4096);
    int entry_count = 0;
    if (tiff_open_directory(cursor, entry_count) != result_ok)
        return result_no_palette;
    // The depth has to be met before the colour map, which the ascending tag order of TIFF
    // ensures. Otherwise it is still 0 and no number of colours can be derived.
    std::uint32_t bits = 0;
    for (int i = 0; i < entry_count; ++i) {
        TiffEntry entry;
        if (!tiff_read_entry(cursor, entry))
            return result_no_palette;
        if (entry.tag == tiff_bits_per_sample)
            bits = entry.value();
        if (entry.tag != tiff_color_map)
            continue;
        // A depth of 4 gives 16 colours and 8 gives 256. For a depth outside 1 to 8 the answer is
        // 0 colours with result_ok, so callers must check colors themselves.
        colors = bits >= 1 && bits <= 8 ? 1 << bits : 0;
        if (colors != 0 && entry.count < 3u * static_cast<std::uint32_t>(colors))
            return result_unsupported_type;
        map = entry;
        return result_ok;
    }
    return result_no_palette;
}

int read_tiff_color_map(ByteSource& source, const TiffEntry& map, int colors, Palette& palette)
{
    ByteCursor cursor(source, 0, 4096);
    // The range test also catches the 0 colours that tiff_find_color_map can report.
    return colors >= 1 && colors <= 256 && read_color_map(cursor, map, colors, palette) ? result_ok : result_no_palette;
}

int read_tiff_palette(std::string_view path, int display_colors, Palette& palette)
{
    int handle = dos_open(path, DosAccess::read);
    if (handle < 0)
        return result_cannot_open;
    DosFileSource source(handle);
    int colors = 0;
    TiffEntry map;
    // Each later step runs only while the result is still result_ok, so all paths meet at the one
    // dos_close.
    int result = tiff_find_color_map(source, colors, map);
    if (result == result_ok && colors != display_colors)
        result = result_palette_mismatch;
    // Read into a local palette first: on failure the caller's palette keeps its contents, and on
    // success just its first `colors` entries are replaced.
    Palette read{};
    if (result == result_ok)
        result = read_tiff_color_map(source, map, colors, read);
    if (result == result_ok)
        std::copy(read.begin(), read.begin() + colors, palette.begin());
    dos_close(handle);
    return result;
}

void unpack_tiff_indices(const std::uint8_t* packed, int bits, std::uint32_t width, std::uint8_t* indices)
{
    if (bits == 8) {
        std::copy_n(packed, width, indices);
        return;
    }
    // For depths of 1, 2 and 4 bits, which divide a byte evenly.
    const unsigned mask = (1u << bits) - 1;
    const unsigned per_byte = 8u / static_cast<unsigned>(bits);
    for (std::uint32_t x = 0; x < width; ++x) {
        // The leftmost pixel sits in the highest bits. With 4 bits, pixel 0 is shifted by 4 and
        // pixel 1 by 0; with 1 bit, pixel 0 is shifted by 7.
        const unsigned shift = 8u - static_cast<unsigned>(bits) * (x % per_byte + 1);
        indices[x] = static_cast<std::uint8_t>((packed[x / per_byte] >> shift) & mask);
    }
}

int decode_tiff(ByteSource& source, PaletteImageSink& sink)
{
    ByteCursor cursor(source, 0, 4096);
    int entry_count = 0;
    if (int result = tiff_open_directory(cursor, entry_count); result != result_ok)
        return result;
    StripLayout layout;
    TiffEntry map;
    bool have_map = false;
    // TIFF's default depth, so a file without the tag ends up refused by the depth test after the
    // loop.
    std::uint32_t bits = 1;
    for (int i = 0; i < entry_count; ++i) {
        TiffEntry entry;
        if (!tiff_read_entry(cursor, entry))
            return result_unsupported_type;
        if (take_strip_entry(entry, layout))
            continue;
        bool ok = true;
        switch (entry.tag) {
        case tiff_bits_per_sample: bits = entry.value(); break;
        case tiff_compression: ok = entry.value() == 1; break;
        case tiff_photometric: ok = entry.value() == 3; break;
        case tiff_samples_per_pixel: ok = entry.value() == 1; break;
        case tiff_color_map:
            // Just remembered here; how many values to read depends on the depth, which is checked
            // after the walk.
            map = entry;
            have_map = true;
            break;
        default: break;
        }
        if (!ok)
            return result_unsupported_type;
    }
    if (bits != 8 && bits != 4)
        return result_unsupported_type;
    const int colors = 1 << bits;
    std::vector<std::uint32_t> offsets;
    std::int32_t rows_per_strip = 0;
    if (int result = read_strip_table(cursor, layout, offsets, rows_per_strip); result != result_ok)
        return result;
    // Without a colour map the sink gets an all-black palette. A map that is present but too short
    // or unreadable is refused instead.
    Palette palette{};
    if (have_map && (map.count < 3u * static_cast<std::uint32_t>(colors) || !read_color_map(cursor, map, colors, palette)))
        return result_unsupported_type;
    // The sink hears of the size and palette once, before the first row, and only after the
    // directory, strip table and map have passed. A non-zero answer from it here or in put_row
    // ends the decoding and is returned as it is.
    if (int result = sink.begin_picture(static_cast<int>(layout.width), static_cast<int>(layout.height), colors, palette);
        result != 0)
        return result;

    const std::size_t width = layout.width;
    const std::size_t row_bytes = bits == 8 ? width : (width + 1) / 2;
    std::vector<std::uint8_t> bytes(row_bytes);
    std::vector<std::uint8_t> indices(width);
    for (std::uint32_t row = 0; row < layout.height; ++row) {
        // A seek is needed only at the first row of a strip; within a strip the rows follow each
        // other and the cursor is already in place. At 30 rows per strip, row 60 seeks to
        // offsets[2].
        if (row % static_cast<std::uint32_t>(rows_per_strip) == 0
            && !cursor.seek(offsets[row / static_cast<std::uint32_t>(rows_per_strip)]))
            return decode_data_ended;
        // If the data stop early, the sink has already received the rows before this one.
        if (!cursor.read(bytes.data(), row_bytes))
            return decode_data_ended;
        unpack_tiff_indices(bytes.data(), static_cast<int>(bits), layout.width, indices.data());
        if (int result = sink.put_row(static_cast<int>(row), indices.data()); result != 0)
            return result;
    }
    return result_ok;
}

// ---------------------------------------------------------------- Microtek

int read_microtek_layout(ByteSource& source, MicrotekLayout& layout)
{
    ByteCursor cursor(source, 0, 4096);
    int entry_count = 0;
    if (tiff_open_directory(cursor, entry_count) != result_ok)
        return result_unsupported_type;
    MicrotekLayout found;
    std::uint32_t width = 0, height = 0;
    for (int i = 0; i < entry_count; ++i) {
        TiffEntry entry;
        if (!tiff_read_entry(cursor, entry))
            return result_unsupported_type;
        bool ok = true;
        switch (entry.tag) {
        case tiff_image_width: width = entry.value(); break;
        case tiff_image_length: height = entry.value(); break;
        // The raw field is compared, so the depth is expected as a single value within the entry.
        case tiff_bits_per_sample: ok = entry.field == 8; break;
        case tiff_compression: ok = entry.field == 1; break;
        case tiff_samples_per_pixel: ok = entry.field == 3; break;
        // Planar configuration 2 means separate planes: the whole red picture, then green, then
        // blue, as read_microtek_row expects.
        case tiff_planar_configuration: ok = entry.field == 2; break;
        case tiff_strip_offsets:
            // With a single strip the field is itself the offset of the data, and the three planes
            // can be found from it by arithmetic alone.
            ok = entry.count == 1;
            found.data_offset = entry.field;
            break;
        default: break;
        }
        if (!ok)
            return result_unsupported_type;
    }
    // An offset of 0 would point at the file header, so it cannot be pixel data.
    if (width == 0 || width > tiff_max_side || height == 0 || height > tiff_max_side || found.data_offset == 0)
        return result_unsupported_type;
    found.width = static_cast<std::uint16_t>(width);
    found.height = static_cast<std::uint16_t>(height);
    layout = found;
    return result_ok;
}

int read_microtek_row(ByteSource& source, const MicrotekLayout& layout, int row, std::uint8_t* bgr)
{
    const std::size_t width = layout.width;
    // Kept in 64 bits, since a plane of 65535 by 65535 bytes does not fit in a signed 32-bit
    // number.
    const std::int64_t plane = std::int64_t{layout.width} * layout.height;
    std::vector<std::uint8_t> line(width);
    bool whole = row >= 0 && row < layout.height;
    // Cleared ahead of the reads, so bytes that the file does not supply stay 0. A row outside the
    // picture gives a black row along with decode_data_ended.
    std::memset(bgr, 0, width * 3);
    for (int channel = 0; channel < 3 && whole; ++channel) {
        // With width 100 and height 50, the green bytes (channel 1) of row 2 lie 5000 + 200 bytes
        // after data_offset.
        const std::int64_t offset = std::int64_t{layout.data_offset} + channel * plane + std::int64_t{row} * layout.width;
        std::int64_t got = source.read_at(offset, line.data(), width);
        std::size_t done = got > 0 ? static_cast<std::size_t>(got) : 0;
        // A short read ends the loop after its bytes have been stored, so the caller gets what was
        // there together with the error.
        whole = done == width;
        // Channels 0, 1 and 2 go to bytes 2, 1 and 0 of each pixel, which turns red, green, blue
        // planes into blue, green, red pixels.
        for (std::size_t x = 0; x < done; ++x)
            bgr[3 * x + 2 - channel] = line[x];
    }
    return whole ? result_ok : decode_data_ended;
}
