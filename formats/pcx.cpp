// PCX header fields, line coding and the writer of the reduced image.
#include "formats/pcx.h"

#include "formats/format_codes.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <memory>
#include <new>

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
        while (p + k < length && k < 63 && line[p + k] == value)
            ++k;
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

template <typename T>
std::unique_ptr<T[]> allocate_zeroed(std::size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

PcxHeader header_for(const SaveGeometry& geometry)
{
    PcxHeader header;
    bool full_color = geometry.colors == 256;
    header.bits_per_pixel = full_color ? 8 : 1;
    header.x_max = static_cast<std::uint16_t>(geometry.file_width);
    header.y_max = static_cast<std::uint16_t>(geometry.file_height);
    if (full_color) {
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
    header.bytes_per_line = static_cast<std::uint16_t>(geometry.file_row_bytes);
    return header;
}

// Plane k of a row of indices: bit k of each index (16 colours) or index != 0
// (2 colours), first pixel in the top bit. Unused bits stay 0.
void split_plane(const std::uint8_t* row, int width, int colors, int plane, std::uint8_t* out, int out_bytes)
{
    std::fill(out, out + out_bytes, std::uint8_t{0});
    for (int x = 0; x < width; ++x) {
        bool set = colors == 2 ? row[x] != 0 : ((row[x] >> plane) & 1) != 0;
        if (set)
            out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
}

} // namespace

int write_pcx(int handle, SaveGeometry& geometry)
{
    const int colors = geometry.colors;
    const int planes = colors == 16 ? 4 : 1;
    const std::size_t row_bytes = static_cast<std::size_t>(geometry.file_row_bytes);
    const std::size_t width = static_cast<std::size_t>(geometry.file_width);
    auto scratch = allocate_zeroed<std::uint8_t>(pcx_encoded_line_limit(row_bytes) + 10);
    auto blank = allocate_zeroed<std::uint8_t>(row_bytes + 10);
    auto plane_line = allocate_zeroed<std::uint8_t>(row_bytes + 10);
    auto row = allocate_zeroed<std::uint8_t>(width + 10);
    if (!scratch || !blank || !plane_line || !row)
        return result_out_of_memory;

    ByteWriter writer;
    write_pcx_header_fields(writer, header_for(geometry));
    if (!dos_write_exact(handle, writer.data().data(), writer.size()))
        return result_io_error;

    auto blank_rows = [&](int count) {
        for (int r = 0; r < count; ++r)
            for (int plane = 0; plane < planes; ++plane)
                if (encode_pcx_line(handle, blank.get(), row_bytes, scratch.get()) != result_ok)
                    return result_io_error;
        return result_ok;
    };

    int result = blank_rows(geometry.pad_top);
    for (int r = 0; result == result_ok && r < geometry.image_height; ++r) {
        result = fetch_save_row(geometry, r, row.get() + geometry.pad_left);
        if (result != result_ok)
            break;
        if (colors == 256) {
            result = encode_pcx_line(handle, row.get(), row_bytes, scratch.get());
            continue;
        }
        for (int plane = 0; result == result_ok && plane < planes; ++plane) {
            split_plane(row.get(), geometry.file_width, colors, plane, plane_line.get(), static_cast<int>(row_bytes));
            result = encode_pcx_line(handle, plane_line.get(), row_bytes, scratch.get());
        }
    }
    if (result == result_ok)
        result = blank_rows(geometry.pad_bottom);
    if (result != result_ok)
        return result;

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
