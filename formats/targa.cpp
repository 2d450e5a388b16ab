// TARGA files: the header fields and their check, the writers of the
// interactive program and the row packer.
#include "formats/targa.h"

#include "formats/buffer_image.h"
#include "formats/format_codes.h"
#include "formats/save_geometry.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// ---- header

bool read_targa_header_fields(ByteReader& reader, TargaHeader& header)
{
    // The calls must stay in file order, because each one takes its bytes where the previous one
    // stopped: three bytes, two words, a byte, four words and two bytes make 3 + 4 + 1 + 8 + 2 =
    // 18.
    header.id_length = reader.u8();
    header.color_map_type = reader.u8();
    header.image_type = reader.u8();
    header.color_map_first = reader.u16();
    header.color_map_length = reader.u16();
    header.color_map_entry_bits = reader.u8();
    header.x_origin = reader.u16();
    header.y_origin = reader.u16();
    header.width = reader.u16();
    header.height = reader.u16();
    header.pixel_depth = reader.u8();
    header.descriptor = reader.u8();
    // The reader is asked once, after the last field, so after false the header's fields are not
    // to be used.
    return !reader.failed();
}

void write_targa_header_fields(ByteWriter& writer, const TargaHeader& header)
{
    // Mirrors read_targa_header_fields: a change of order or width here must be made there too, or
    // written files no longer read back.
    writer.u8(header.id_length);
    writer.u8(header.color_map_type);
    writer.u8(header.image_type);
    writer.u16(header.color_map_first);
    writer.u16(header.color_map_length);
    writer.u8(header.color_map_entry_bits);
    writer.u16(header.x_origin);
    writer.u16(header.y_origin);
    writer.u16(header.width);
    writer.u16(header.height);
    writer.u8(header.pixel_depth);
    writer.u8(header.descriptor);
}

TargaHeaderCheck targa_check_true_color(const TargaHeader& header, bool packets_read)
{
    const bool type_read = header.image_type == targa_true_color || (packets_read && header.image_type == targa_true_color_rle);
    // Type and depth are judged before the sides, so a header that is wrong in both ways reports
    // unsupported_type.
    if (!type_read || (header.pixel_depth != 16 && header.pixel_depth != 24 && header.pixel_depth != 32))
        return TargaHeaderCheck::unsupported_type;
    if (header.width == 0 || header.height == 0)
        return TargaHeaderCheck::no_pixels;
    return TargaHeaderCheck::usable;
}

// ---- writers

namespace {

// Compares stored bytes, not colours: two pixels that differ just in the attribute bit or the
// alpha byte do not form a run.
bool same_pixel(const std::uint8_t* a, const std::uint8_t* b, int pixel_bytes)
{
    return std::memcmp(a, b, static_cast<std::size_t>(pixel_bytes)) == 0;
}

// Fills targa_kind_bytes(kind) bytes at out. The kind must have been checked by the caller, since
// the default branch stores the bare index for whatever is not a direct-colour kind.
void put_palette_pixel(std::uint8_t* out, int kind, std::uint8_t index)
{
    const RgbTriple& color = current_palette[index];
    switch (kind) {
    case Targa16:
        store_u16(out, make_key(color.red, color.green, color.blue));
        break;
    case Targa24:
        out[0] = color.blue;
        out[1] = color.green;
        out[2] = color.red;
        break;
    case Targa32:
        out[0] = color.blue;
        out[1] = color.green;
        out[2] = color.red;
        // The palette entry supplies no alpha, so the fourth byte is a fixed 0.
        out[3] = 0;
        break;
    default:
        out[0] = index;
        break;
    }
}

// Header, image-ID text and, for ColorMapped, the colour map of `colors`
// entries blue, green, red.
int write_targa_prologue(int handle, const TargaHeader& header)
{
    // Everything before the pixels is gathered in memory and goes out in one write. A true-colour
    // file gets 18 + 23 = 41 bytes, one with a 256-entry map 41 + 768 = 809, which is what
    // targa_data_offset gives for the same header.
    ByteWriter writer;
    write_targa_header_fields(writer, header);
    writer.text(targa_id_text);
    if (header.color_map_type != 0)
        for (int i = 0; i < header.color_map_length; ++i) {
            writer.u8(current_palette[i].blue);
            writer.u8(current_palette[i].green);
            writer.u8(current_palette[i].red);
        }
    return dos_write_exact(handle, writer.data().data(), writer.size()) ? result_ok : result_io_error;
}

} // namespace

// Fields not set here keep their zeros: the origins, the first map index and, for the
// direct-colour kinds, the whole map description, which makes write_targa_prologue leave the map
// out.
TargaHeader targa_header_for(int kind, bool compressed, int width, int height, int colors)
{
    TargaHeader header;
    // Readers add this length to find the pixels, so it must match the text that
    // write_targa_prologue puts behind the header.
    header.id_length = static_cast<std::uint8_t>(targa_id_text.size());
    header.width = static_cast<std::uint16_t>(width);
    header.height = static_cast<std::uint16_t>(height);
    header.pixel_depth = static_cast<std::uint8_t>(8 * targa_kind_bytes(kind));
    if (kind == ColorMapped) {
        header.color_map_type = 1;
        header.image_type = compressed ? targa_color_mapped_rle : targa_color_mapped;
        header.color_map_length = static_cast<std::uint16_t>(colors);
        // 24 bits stand for the three bytes per entry that write_targa_prologue writes.
        header.color_map_entry_bits = 24;
    } else {
        header.image_type = compressed ? targa_true_color_rle : targa_true_color;
    }
    // The low descriptor bits count attribute bits per pixel, one in the 16-bit word. Bit 5 stays
    // clear, which declares the bottom row first; the writers below therefore run from the last
    // row up.
    header.descriptor = kind == Targa16 ? 1 : 0;
    return header;
}

// Greedy packing: a run if the pixel at p repeats, otherwise a raw packet up to the next run. With
// one-byte pixels, A A A B C C becomes 82h A, 00h B, 81h C. The worst case is a header for each
// single pixel, which is the size targa_encoded_row_limit allows for out.
std::size_t targa_pack_row(const std::uint8_t* row, int width, int pixel_bytes, std::uint8_t* out)
{
    const std::size_t pb = static_cast<std::size_t>(pixel_bytes);
    auto pixel = [&](int i) { return row + static_cast<std::size_t>(i) * pb; };
    std::size_t written = 0;
    int p = 0;
    while (p < width) {
        int k = 1;
        // The header keeps the count less one in 7 bits, so a packet ends at 128 pixels; a longer
        // run continues in a further packet.
        while (p + k < width && k < 128 && same_pixel(pixel(p + k), pixel(p), pixel_bytes))
            ++k;
        if (k >= 2) {
            out[written++] = targa_run_header(k);
            std::memcpy(out + written, pixel(p), pb);
            written += pb;
            p += k;
            continue;
        }
        // Here the next pixel differs or the row has ended. The scan thus reaches at least p + 2
        // or the row end, m is at least 1, and the outer loop moves on.
        int q = p + 1;
        while (q < width && q - p < 128 && !same_pixel(pixel(q), pixel(q - 1), pixel_bytes))
            ++q;
        // Stopped before the row end: the last pixel starts a run or is the 128th.
        int m = q < width ? q - p - 1 : q - p;
        // For 200 pixels without equal neighbours the scan stops at 128 and 127 are written; the
        // second packet reaches the row end and takes the other 73.
        out[written++] = targa_raw_header(m);
        std::memcpy(out + written, pixel(p), static_cast<std::size_t>(m) * pb);
        written += static_cast<std::size_t>(m) * pb;
        p += m;
    }
    return written;
}

int targa_write_row(int handle, int pixel_bytes, bool compressed, const std::uint8_t* row, int width,
                    std::uint8_t* scratch)
{
    // A plain row goes out straight from the caller's buffer and leaves scratch untouched.
    if (!compressed)
        return dos_write_exact(handle, row, static_cast<std::size_t>(width) * pixel_bytes) ? result_ok : result_io_error;
    std::size_t encoded = targa_pack_row(row, width, pixel_bytes, scratch);
    return dos_write_exact(handle, scratch, encoded) ? result_ok : result_io_error;
}

int write_targa(int handle, SaveGeometry& geometry, int kind, bool compressed)
{
    // Must come before targa_kind_bytes, which answers 1 for an unknown kind instead of failing.
    if (kind < 0 || kind >= targa_kind_count)
        return result_unsupported_type;
    const int pixel_bytes = targa_kind_bytes(kind);
    const int width = geometry.file_width;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * pixel_bytes;
    // indices spans the image without margins, while the other buffers are sized from the file
    // width, margins included.
    auto indices = allocate_buffer(static_cast<std::size_t>(geometry.image_width) + 10);
    auto row = allocate_buffer(row_bytes + 10);
    auto blank = allocate_buffer(row_bytes + 10);
    auto scratch = allocate_buffer(targa_encoded_row_limit(width, pixel_bytes) + 10);
    if (!indices || !row || !blank || !scratch)
        return result_out_of_memory;

    // result holds the first failure; the loops below test it in their conditions, so nothing more
    // is written after an error.
    int result = write_targa_prologue(handle, targa_header_for(kind, compressed, width, geometry.file_height,
                                                              geometry.colors));
    // The file starts at the bottom of the picture, so the bottom margin comes first and the top
    // margin last.
    for (int r = 0; result == result_ok && r < geometry.pad_bottom; ++r)
        result = targa_write_row(handle, pixel_bytes, compressed, blank.get(), width, scratch.get());
    // Pixels are stored from the left margin on; the margin bytes at both sides are not touched
    // between rows.
    std::uint8_t* area = row.get() + static_cast<std::size_t>(geometry.pad_left) * pixel_bytes;
    for (int r = geometry.image_height - 1; result == result_ok && r >= 0; --r) {
        result = fetch_save_row(geometry, r, indices.get());
        if (result != result_ok)
            break;
        for (int i = 0; i < geometry.image_width; ++i)
            put_palette_pixel(area + static_cast<std::size_t>(i) * pixel_bytes, kind, indices[i]);
        result = targa_write_row(handle, pixel_bytes, compressed, row.get(), width, scratch.get());
    }
    for (int r = 0; result == result_ok && r < geometry.pad_top; ++r)
        result = targa_write_row(handle, pixel_bytes, compressed, blank.get(), width, scratch.get());
    return result;
}

// Source and destination advance by their own pixel sizes. kind must be a direct-colour one:
// ColorMapped would step by one byte while three are stored.
void buffer_pixels_to_targa(const std::uint8_t* source, int source_format, std::uint8_t* destination, int kind,
                            int count)
{
    const int source_bytes = buffer_pixel_bytes(source_format);
    const int destination_bytes = targa_kind_bytes(kind);
    for (int i = 0; i < count; ++i, source += source_bytes, destination += destination_bytes) {
        std::uint8_t blue, green, red;
        if (source_format == buffer_pixels_16) {
            std::uint16_t word = load_u16(source);
            // Both layouts keep blue in bits 0 to 4, green in 5 to 9 and red in 10 to 14, so the
            // word passes unchanged, bit 15 included.
            if (kind == Targa16) {
                store_u16(destination, word);
                continue;
            }
            blue = expand_channel(word & 31u);
            green = expand_channel((word >> 5) & 31u);
            red = expand_channel((word >> 10) & 31u);
        } else {
            blue = source[0];
            green = source[1];
            red = source[2];
        }
        if (kind == Targa16) {
            store_u16(destination, make_key(red, green, blue));
            continue;
        }
        destination[0] = blue;
        destination[1] = green;
        destination[2] = red;
        // Alpha is carried over from a 32-bit source alone; the others get 0.
        if (kind == Targa32)
            destination[3] = source_format == buffer_pixels_32 ? source[3] : 0;
    }
}

int write_buffer_targa(int handle, BufferImage& board, int kind, bool compressed)
{
    // The board delivers colours, not palette indices, and buffer_pixels_to_targa has no branch
    // for an index.
    if (kind < 0 || kind >= targa_kind_count || kind == ColorMapped)
        return result_unsupported_type;
    const int pixel_bytes = targa_kind_bytes(kind);
    const int width = board.buffer_width();
    const int height = board.buffer_height();
    const int format = board.buffer_pixel_format();
    auto board_row = allocate_buffer(static_cast<std::size_t>(width) * buffer_pixel_bytes(format) + 10);
    auto row = allocate_buffer(static_cast<std::size_t>(width) * pixel_bytes + 10);
    auto scratch = allocate_buffer(targa_encoded_row_limit(width, pixel_bytes) + 10);
    if (!board_row || !row || !scratch)
        return result_out_of_memory;
    int result = write_targa_prologue(handle, targa_header_for(kind, compressed, width, height, 0));
    for (int r = height - 1; result == result_ok && r >= 0; --r) {
        // A row the board cannot deliver ends the writing as an I/O error, with the rows below it
        // already in the file.
        if (!board.read_buffer_row(r, board_row.get()))
            return result_io_error;
        buffer_pixels_to_targa(board_row.get(), format, row.get(), kind, width);
        result = targa_write_row(handle, pixel_bytes, compressed, row.get(), width, scratch.get());
    }
    return result;
}
