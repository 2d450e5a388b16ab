// PCX header fields, line coding and the writer of the reduced image.
#include "formats/pcx.h"

#include "formats/bit_planes.h"
#include "formats/format_codes.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <memory>
#include <new>

// Converts between PCX files and picture rows in both directions. Saving goes through write_pcx,
// which sends the header, then each row run-length coded one plane line at a time, and for 256
// colours a palette trailer at the very end. Loading goes through decode_pcx, which checks the
// header, hands size and palette to the sink before any row, and then delivers the rows from the
// top. One PcxLineDecoder serves the whole picture, because a run may continue from one plane line
// or row into the next. read_pcx_palette takes the same header and trailer steps but stops at the
// colours.
bool read_pcx_header_fields(ByteReader& reader, PcxHeader& header)
{
    header.manufacturer = reader.u8();
    header.version = reader.u8();
    header.encoding = reader.u8();
    header.bits_per_pixel = reader.u8();
    header.x_min = reader.u16();
    header.y_min = reader.u16();
    header.x_max = reader.u16();
    header.y_max = reader.u16();
    header.horizontal_resolution = reader.u16();
    header.vertical_resolution = reader.u16();
    reader.bytes(header.palette16.data(), header.palette16.size());
    header.reserved = reader.u8();
    header.planes = reader.u8();
    header.bytes_per_line = reader.u16();
    reader.bytes(header.filler.data(), header.filler.size());
    return !reader.failed();
}

// Must keep the order and widths of read_pcx_header_fields. The fields add up to the fixed 128
// bytes: 16 up to the resolutions, 48 of palette, 4 for reserved, planes and line length, 60 of
// filler.
void write_pcx_header_fields(ByteWriter& writer, const PcxHeader& header)
{
    writer.u8(header.manufacturer);
    writer.u8(header.version);
    writer.u8(header.encoding);
    writer.u8(header.bits_per_pixel);
    writer.u16(header.x_min);
    writer.u16(header.y_min);
    writer.u16(header.x_max);
    writer.u16(header.y_max);
    writer.u16(header.horizontal_resolution);
    writer.u16(header.vertical_resolution);
    writer.bytes(header.palette16.data(), header.palette16.size());
    writer.u8(header.reserved);
    writer.u8(header.planes);
    writer.u16(header.bytes_per_line);
    writer.bytes(header.filler.data(), header.filler.size());
}

std::size_t pcx_encode_line(const std::uint8_t* line, std::size_t length, std::uint8_t* out)
{
    std::size_t written = 0;
    std::size_t p = 0;
    while (p < length) {
        std::uint8_t value = line[p];
        std::size_t k = 1;
        // The count shares its byte with the two top bits, so a run stops at 63. 100 bytes of 05h
        // become FFh 05h (63) and E5h 05h (37).
        while (p + k < length && k < 63 && line[p + k] == value)
            ++k;
        // A lone byte of C0h or above has to take the pair form, since the reader would take a
        // value above C0h for a count.
        if (k == 1 && value < 0xC0) {
            out[written++] = value;
        } else {
            out[written++] = static_cast<std::uint8_t>(0xC0 | k);
            out[written++] = value;
        }
        p += k;
    }
    return written;
}

int encode_pcx_line(int handle, const std::uint8_t* line, std::size_t length, std::uint8_t* scratch)
{
    std::size_t encoded = pcx_encode_line(line, length, scratch);
    return dos_write_exact(handle, scratch, encoded) ? result_ok : result_io_error;
}

namespace {

PcxHeader header_for(const SaveGeometry& geometry)
{
    // x_min and y_min keep their default of 1, so x_max and y_max equal the size itself: a width
    // of 320 is stored as 1 to 320, which check_pcx_header turns back into 320 - 1 + 1.
    PcxHeader header;
    bool full_color = geometry.colors == 256;
    header.bits_per_pixel = full_color ? 8 : 1;
    header.x_max = static_cast<std::uint16_t>(geometry.file_width);
    header.y_max = static_cast<std::uint16_t>(geometry.file_height);
    if (full_color) {
        // Both sides must fit a step: 300 by 240 is too high for 320 by 200 and gets 640 by 480.
        if (geometry.file_width <= 320 && geometry.file_height <= 200) {
            header.horizontal_resolution = 320;
            header.vertical_resolution = 200;
        } else if (geometry.file_width <= 640 && geometry.file_height <= 480) {
            header.horizontal_resolution = 640;
            header.vertical_resolution = 480;
        } else {
            header.horizontal_resolution = 800;
            header.vertical_resolution = 480;
        }
    } else {
        header.horizontal_resolution = static_cast<std::uint16_t>(geometry.screen_width);
        header.vertical_resolution = static_cast<std::uint16_t>(geometry.screen_height);
        for (int i = 0; i < 16; ++i) {
            header.palette16[3 * i] = current_palette[i].red;
            header.palette16[3 * i + 1] = current_palette[i].green;
            header.palette16[3 * i + 2] = current_palette[i].blue;
        }
    }
    header.planes = geometry.colors == 16 ? 4 : 1;
    // The same file_row_bytes sets the length of the lines write_pcx encodes; a reader splits the
    // data into lines by this field, so the two must agree.
    header.bytes_per_line = static_cast<std::uint16_t>(geometry.file_row_bytes);
    return header;
}

} // namespace

int write_pcx(int handle, SaveGeometry& geometry)
{
    const int colors = geometry.colors;
    const int planes = colors == 16 ? 4 : 1;
    const std::size_t row_bytes = static_cast<std::size_t>(geometry.file_row_bytes);
    const std::size_t width = static_cast<std::size_t>(geometry.file_width);
    // One scratch buffer serves every line, because each encoded line is written out before the
    // next is coded.
    auto scratch = allocate_buffer(pcx_encoded_line_limit(row_bytes) + 10);
    auto blank = allocate_buffer(row_bytes + 10);
    auto plane_line = allocate_buffer(row_bytes + 10);
    auto row = allocate_buffer(width + 10);
    if (!scratch || !blank || !plane_line || !row)
        return result_out_of_memory;

    ByteWriter writer;
    write_pcx_header_fields(writer, header_for(geometry));
    if (!dos_write_exact(handle, writer.data().data(), writer.size()))
        return result_io_error;

    // A padding row needs one line for each plane, or the reader would take the following lines
    // for the wrong planes.
    auto blank_rows = [&](int count) {
        for (int r = 0; r < count; ++r)
            for (int plane = 0; plane < planes; ++plane)
                if (encode_pcx_line(handle, blank.get(), row_bytes, scratch.get()) != result_ok)
                    return result_io_error;
        return result_ok;
    };

    int result = blank_rows(geometry.pad_top);
    for (int r = 0; result == result_ok && r < geometry.image_height; ++r) {
        // Image pixel 0 lands in file column pad_left, so the padding at the left is already part
        // of the row when it is encoded.
        result = fetch_save_row(geometry, r, row.get() + geometry.pad_left);
        if (result != result_ok)
            break;
        if (colors == 256) {
            // With 256 colours the row of indices is itself the plane line. It is read for
            // row_bytes bytes, so file_row_bytes may exceed file_width by at most the 10 spare
            // bytes of the buffer.
            result = encode_pcx_line(handle, row.get(), row_bytes, scratch.get());
            continue;
        }
        for (int plane = 0; result == result_ok && plane < planes; ++plane) {
            split_plane_line(row.get(), geometry.file_width, colors, plane, plane_line.get(), static_cast<int>(row_bytes));
            result = encode_pcx_line(handle, plane_line.get(), row_bytes, scratch.get());
        }
    }
    if (result == result_ok)
        result = blank_rows(geometry.pad_bottom);
    if (result != result_ok)
        return result;

    // Written after the bottom padding because readers find the trailer by counting 769 bytes back
    // from the end of the file; nothing may follow it.
    if (colors == 256) {
        ByteWriter trailer;
        trailer.u8(pcx_palette_marker);
        for (const RgbTriple& color : current_palette) {
            trailer.u8(color.red);
            trailer.u8(color.green);
            trailer.u8(color.blue);
        }
        if (!dos_write_exact(handle, trailer.data().data(), trailer.size()))
            return result_io_error;
    }
    return result_ok;
}

namespace {

// The 256 colours of a trailer (marker byte first).
void trailer_palette(const std::uint8_t* trailer, Palette& palette)
{
    // Entry i starts at byte 1 + 3 * i, so entry 255 takes bytes 766 to 768, the last of the
    // trailer.
    for (int i = 0; i < 256; ++i)
        palette[i] = RgbTriple{trailer[1 + 3 * i], trailer[2 + 3 * i], trailer[3 + 3 * i]};
}

// The 16 colours of the header into the first palette entries.
void header_palette(const PcxHeader& header, Palette& palette)
{
    for (int i = 0; i < 16; ++i)
        palette[i] = RgbTriple{header.palette16[3 * i], header.palette16[3 * i + 1], header.palette16[3 * i + 2]};
}

} // namespace

int PcxLineDecoder::decode_pcx_line(std::uint8_t* line, std::size_t length)
{
    std::size_t filled = 0;
    // Moves as much of the pending run as the line still has room for and keeps the rest. With 2
    // bytes free, a run of 5 fills both and leaves 3 for the next call.
    auto take_pending = [&] {
        std::size_t count = std::min<std::size_t>(pending_count_, length - filled);
        std::fill(line + filled, line + filled + count, pending_value_);
        filled += count;
        pending_count_ -= static_cast<int>(count);
    };
    // What the previous line left over comes before any new byte. A remainder as long as the line
    // fills it without reading.
    take_pending();
    while (filled < length) {
        int byte = cursor_.next_byte();
        if (byte < 0)
            break;
        if (byte > 0xC0) {
            int value = cursor_.next_byte();
            if (value < 0)
                break;
            // Overwriting the count loses nothing: the loop runs only while the line has room, and
            // then take_pending has used up the earlier run.
            pending_count_ = byte - 0xC0;
            pending_value_ = static_cast<std::uint8_t>(value);
            take_pending();
        } else {
            line[filled++] = static_cast<std::uint8_t>(byte);
        }
    }
    if (filled == length)
        return result_ok;
    // Also reached when the data ends between a count and its value; that count is dropped.
    std::fill(line + filled, line + length, std::uint8_t{0});
    return decode_data_ended;
}

int check_pcx_header(const PcxHeader& header, PcxPicture& picture)
{
    if (header.manufacturer != pcx_manufacturer)
        return decode_unknown_type;
    // Computed in signed 32 bits so that reversed corners show up as zero or negative instead of
    // wrapping: x_min 10 with x_max 9 gives 0.
    std::int32_t width = std::int32_t{header.x_max} - header.x_min + 1;
    std::int32_t height = std::int32_t{header.y_max} - header.y_min + 1;
    if (header.bits_per_pixel == 8 && header.planes == 1)
        picture.colors = 256;
    else if (header.bits_per_pixel == 1 && header.planes == 4)
        picture.colors = 16;
    else
        return decode_unsupported;
    if (width <= 0 || height <= 0)
        return result_invalid_image;
    picture.width = width;
    picture.height = height;
    picture.planes = header.planes;
    // Bit planes round up to whole bytes: 321 pixels need 41.
    picture.line_bytes = picture.colors == 256 ? width : (width + 7) / 8;
    // Lines of other programs may be padded (to an even length); the count
    // in the header says how many bytes each plane line takes in the file.
    picture.file_line_bytes = header.bytes_per_line;
    if (picture.file_line_bytes < picture.line_bytes)
        return result_invalid_image;
    return result_ok;
}

int decode_pcx(ByteSource& source, PaletteImageSink& sink)
{
    ByteCursor cursor(source);
    std::uint8_t bytes[pcx_header_bytes];
    // Once all 128 bytes are here, the field reader cannot run short, so its result is not tested
    // below.
    if (!cursor.read(bytes, sizeof bytes))
        return decode_unknown_type;
    ByteReader reader(bytes);
    PcxHeader header;
    read_pcx_header_fields(reader, header);
    PcxPicture picture;
    if (int result = check_pcx_header(header, picture); result != result_ok)
        return result;

    // Starts out black, which keeps the sink's promise for entries 16 and up of a 16-colour
    // picture.
    Palette palette{};
    if (picture.colors == 256) {
        // Refused before any seek when the file cannot hold header and trailer.
        if (cursor.length() < pcx_header_bytes + pcx_trailer_bytes)
            return decode_unknown_type;
        ByteCursor trailer(source, cursor.length() - pcx_trailer_bytes, pcx_trailer_bytes);
        std::uint8_t table[pcx_trailer_bytes];
        if (!trailer.read(table, sizeof table) || table[0] != pcx_palette_marker)
            return decode_unknown_type;
        trailer_palette(table, palette);
    } else {
        header_palette(header, palette);
    }
    // The sink learns of the picture before the line buffers are allocated, so it can have begun a
    // picture that then ends with result_out_of_memory and no rows.
    if (int result = sink.begin_picture(picture.width, picture.height, picture.colors, palette); result != 0)
        return result;

    const std::size_t file_line = picture.file_line_bytes;
    auto lines = allocate_buffer(file_line * picture.planes);
    auto indices = allocate_buffer(static_cast<std::size_t>(picture.width) + 8);
    if (!lines || !indices)
        return result_out_of_memory;
    const std::uint8_t* plane_lines[4];
    for (int k = 0; k < picture.planes; ++k)
        plane_lines[k] = lines.get() + file_line * k;

    // The pixel data of a 256-colour file ends where its trailer begins: a
    // file whose data is short is truncated, its trailer is not pixels.
    PrefixSource data(source, picture.colors == 256 ? source.length() - pcx_trailer_bytes : source.length());
    // Pixel data starts right behind the header. The earlier length check ensures that the
    // shortened source of a 256-colour file still covers those 128 bytes.
    ByteCursor data_cursor(data, pcx_header_bytes);
    PcxLineDecoder decoder(data_cursor);
    int outcome = result_ok;
    for (std::int32_t row = 0; row < picture.height && outcome == result_ok; ++row) {
        for (int k = 0; k < picture.planes; ++k)
            if (decoder.decode_pcx_line(lines.get() + file_line * k, file_line) != result_ok)
                outcome = decode_data_ended;
        const std::uint8_t* out = lines.get();
        if (picture.planes == 4) {
            combine_plane_lines(plane_lines, 4, picture.width, indices.get());
            out = indices.get();
        }
        // A stop requested by the sink takes precedence over decode_data_ended from the same row.
        if (int result = sink.put_row(row, out); result != 0)
            return result;
    }
    return outcome;
}

int read_pcx_palette(std::string_view path, int display_planes, Palette& loaded_palette)
{
    int handle = dos_open(path, DosAccess::read);
    if (handle < 0)
        return result_cannot_open;
    DosFileSource source(handle);
    ByteCursor cursor(source, 0, pcx_header_bytes);
    std::uint8_t bytes[pcx_header_bytes];
    // Stands for a short header, a file too small for a trailer and a wrong marker byte alike; the
    // branches below replace it only when they know better.
    int result = result_no_palette;
    if (cursor.read(bytes, sizeof bytes)) {
        ByteReader reader(bytes);
        PcxHeader header;
        read_pcx_header_fields(reader, header);
        if (header.planes != display_planes) {
            result = result_palette_mismatch;
        } else if (header.planes == 4) {
            // Replaces only the first 16 entries; the others keep what the caller had in them.
            header_palette(header, loaded_palette);
            result = result_ok;
        } else if (source.length() >= pcx_header_bytes + pcx_trailer_bytes) {
            ByteCursor trailer(source, source.length() - pcx_trailer_bytes, pcx_trailer_bytes);
            std::uint8_t table[pcx_trailer_bytes];
            // The table is read and its marker checked before loaded_palette is touched, so a
            // failure cannot leave it half changed.
            if (trailer.read(table, sizeof table) && table[0] == pcx_palette_marker) {
                trailer_palette(table, loaded_palette);
                result = result_ok;
            }
        }
    }
    // Every outcome after a successful open comes through here, so a new early return above would
    // leave the handle open.
    dos_close(handle);
    return result;
}
