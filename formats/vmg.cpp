// VMG writer and decoder.
#include "formats/vmg.h"

#include "formats/bit_planes.h"
#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "platform/dos_files.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Writes and reads pictures made of a header, a palette of 6-bit values and uncompressed rows from
// the top. The writer sends header and palette in one block, then zero rows above the image, the
// image rows and zero rows below. The decoder reads in the same order: it checks the header,
// starts the sink with the palette, then hands over row after row. 16-colour rows are split into
// four plane lines and joined again, 256-colour rows pass as they are.
bool VmgHeader::signature_ok() const
{
    // The field holds four characters without a terminating zero, so the comparison needs a fixed
    // length.
    return std::memcmp(signature, "RIX3", 4) == 0;
}

bool read_vmg_header_fields(ByteReader& reader, VmgHeader& header)
{
    reader.bytes(reinterpret_cast<std::uint8_t*>(header.signature), 4);
    header.width = reader.u16();
    header.height = reader.u16();
    header.palette_type = reader.u8();
    header.storage_type = reader.u8();
    // One test after the last field covers every read above; the fields count only when this gives
    // true.
    return !reader.failed();
}

int write_vmg(int handle, SaveGeometry& geometry)
{
    const int colors = geometry.colors;
    if (colors == 2)
        return result_vmg_two_colors;
    const int planes = colors == 16 ? 4 : 1;
    const auto row_bytes = static_cast<std::size_t>(geometry.file_row_bytes);
    const auto width = static_cast<std::size_t>(geometry.file_width);
    // Zeroed because the top padding rows are written from this buffer before any image row is
    // fetched, so they come out as index 0.
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[width + 10]());
    std::unique_ptr<std::uint8_t[]> lines(new (std::nothrow) std::uint8_t[(row_bytes + 10) * planes]());
    if (!row || !lines)
        return result_out_of_memory;

    ByteWriter head;
    head.data().reserve(vmg_header_bytes + 768);
    for (char c : {'R', 'I', 'X', '3'})
        head.u8(static_cast<std::uint8_t>(c));
    head.u16(static_cast<std::uint16_t>(geometry.file_width));
    head.u16(static_cast<std::uint16_t>(geometry.file_height));
    head.u8(colors == 256 ? vmg_palette_256 : vmg_palette_16);
    head.u8(0);
    for (int i = 0; i < colors; ++i) {
        // Eight bits become six: 255 is stored as 63, and decode_vmg shifts it back to 252, so the
        // two low bits are lost.
        head.u8(static_cast<std::uint8_t>(current_palette[i].red >> 2));
        head.u8(static_cast<std::uint8_t>(current_palette[i].green >> 2));
        head.u8(static_cast<std::uint8_t>(current_palette[i].blue >> 2));
    }
    if (!dos_write_exact(handle, head.data().data(), head.size()))
        return result_io_error;

    // One file row: every plane line, plane 0 first, in one write.
    auto write_row = [&]() {
        if (planes == 1)
            return dos_write_exact(handle, row.get(), row_bytes);
        for (int plane = 0; plane < planes; ++plane)
            split_plane_line(row.get(), geometry.file_width, colors, plane, lines.get() + plane * row_bytes,
                             static_cast<int>(row_bytes));
        return dos_write_exact(handle, lines.get(), row_bytes * planes);
    };
    for (int r = 0; r < geometry.pad_top; ++r)
        if (!write_row())
            return result_io_error;
    for (int r = 0; r < geometry.image_height; ++r) {
        if (int result = fetch_save_row(geometry, r, row.get() + geometry.pad_left); result != 0)
            return result;
        if (!write_row())
            return result_io_error;
    }
    // The buffer still holds the last image row, which the bottom padding would otherwise repeat.
    std::memset(row.get(), 0, width);
    for (int r = 0; r < geometry.pad_bottom; ++r)
        if (!write_row())
            return result_io_error;
    return result_ok;
}

int decode_vmg(ByteSource& source, PaletteImageSink& sink)
{
    ByteCursor cursor(source);
    std::uint8_t bytes[vmg_header_bytes];
    VmgHeader header;
    ByteReader reader(bytes);
    // A file too short for the header gives the same result as a wrong signature; the signature is
    // tested only once all fields are read.
    if (!cursor.read(bytes, sizeof bytes) || !read_vmg_header_fields(reader, header) || !header.signature_ok())
        return decode_unknown_type;
    if (header.storage_type != 0)
        return decode_unsupported;
    if (header.width == 0 || header.height == 0)
        return result_invalid_image;

    const int colors = header.colors();
    std::uint8_t table[768];
    if (!cursor.read(table, static_cast<std::size_t>(colors) * 3))
        return decode_data_ended;
    // With 16 colours the entries from 16 on stay zero.
    Palette palette{};
    for (int i = 0; i < colors; ++i)
        palette[i] = RgbTriple{static_cast<std::uint8_t>(table[3 * i] << 2), static_cast<std::uint8_t>(table[3 * i + 1] << 2),
                               static_cast<std::uint8_t>(table[3 * i + 2] << 2)};
    if (int result = sink.begin_picture(header.width, header.height, colors, palette); result != 0)
        return result;

    const int width = header.width;
    const int planes = colors == 256 ? 1 : 4;
    // Plane lines are rounded up to whole bytes: width 10 takes 2 bytes, so a row of four planes
    // takes 8. No other padding is skipped, so a writer's row_bytes must equal this for the rows
    // to stay aligned.
    const std::size_t line_bytes = colors == 256 ? static_cast<std::size_t>(width) : (width + 7u) / 8u;
    std::vector<std::uint8_t> lines(line_bytes * planes);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width));
    const std::uint8_t* plane_lines[4];
    for (int k = 0; k < planes; ++k)
        plane_lines[k] = lines.data() + k * line_bytes;
    for (int row = 0; row < header.height; ++row) {
        // A file that ends here has already passed its earlier rows to the sink.
        if (!cursor.read(lines.data(), lines.size()))
            return decode_data_ended;
        const std::uint8_t* out = lines.data();
        if (planes == 4) {
            combine_plane_lines(plane_lines, 4, width, indices.data());
            out = indices.data();
        }
        if (int result = sink.put_row(row, out); result != 0)
            return result;
    }
    return result_ok;
}
