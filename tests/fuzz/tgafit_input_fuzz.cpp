// tgafit's reading and scaling: the header check and the check that the file
// holds its rows (those tgafit makes before it writes anything), then the
// rows read in file order through the vertical and horizontal passes of the
// scaler, to a frame size, depth and options taken from the input's last
// four bytes.
#include "formats/byte_io.h"
#include "formats/targa.h"
#include "platform/dos_files.h"
#include "tests/fuzz/fuzz_file.h"
#include "tools/scaler/scaler.h"

#include <utility>
#include <vector>

namespace {

struct Choice {
    int file_width, file_height, output_bytes;
    bool keep_aspect, pick_pixels;
};

Choice choice_from(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t* last = data + size - 4;
    return Choice{1 + (last[0] | (last[1] & 0x03) << 8), 1 + (last[2] | (last[3] & 0x03) << 8), 2 + (last[1] >> 2) % 3,
                  (last[3] & 0x10) != 0, (last[3] & 0x20) != 0};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < targa_header_bytes + 4)
        return 0;
    const int handle = dos_open(fuzz_input_file(data, size), DosAccess::read);
    if (handle < 0)
        return 0;
    std::uint8_t head_bytes[targa_header_bytes];
    ByteReader head_reader(head_bytes);
    TargaHeader header;
    const Choice choice = choice_from(data, size);
    if (dos_read_exact(handle, head_bytes, sizeof head_bytes) && read_targa_header_fields(head_reader, header)
        && targa_check_true_color(header, false) == TargaHeaderCheck::usable && targa_rows_fit(header, dos_length(handle))
        && dos_seek(handle, static_cast<std::int64_t>(targa_data_offset(header)), DosSeek::from_start) >= 0
        && std::int64_t{choice.file_width} * choice.file_height <= (1 << 15)) {
        const int width = header.width, height = header.height;
        const int source_bytes = targa_pixel_bytes(header.pixel_depth);
        const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(source_bytes);
        const ScaleFrame frame = scale_frame(width, height, choice.file_width, choice.file_height, choice.keep_aspect);
        const ScaleTables tables = scale_tables(width, height, frame.picture_width, frame.picture_height);
        std::vector<std::uint8_t> current(row_bytes), look_ahead(row_bytes), reading(row_bytes), middle(row_bytes);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(choice.file_width) * 4);
        ScaleRowSums sums(width, source_bytes);
        // Rows in file order; past the last one the last is repeated.
        int rows_left = height;
        auto read_row = [&](std::vector<std::uint8_t>& row) {
            if (rows_left == 0)
                return true;
            --rows_left;
            return dos_read_exact(handle, row.data(), row.size());
        };
        const bool averaging = !choice.pick_pixels && tables.ratio_y >= 1.0f;
        const bool interpolating = !choice.pick_pixels && tables.ratio_y < 1.0f;
        bool read = read_row(current);
        int consumed = 0;
        for (int y = 0; read && y < frame.picture_height;) {
            const int end = tables.y_table[static_cast<std::size_t>(y)];
            const int n = end - consumed > 0 ? end - consumed : 1;
            if (y > 0)
                std::swap(current, look_ahead);
            if (averaging) {
                sums.clear();
                sums.add(current.data());
            }
            for (int i = 1; read && i < n; ++i) {
                read = read_row(reading);
                if (averaging)
                    sums.add(reading.data());
            }
            read = read && read_row(look_ahead);
            const bool one_row = choice.pick_pixels ? tables.ratio_y > 1.0f : averaging;
            const int k = one_row ? 1 : scale_run_length(tables.y_table, y, frame.picture_height);
            if (k <= 0)
                break;
            if (averaging)
                sums.mean(middle.data());
            for (int t = 0; t < k; ++t) {
                const std::uint8_t* row = current.data();
                if (averaging) {
                    row = middle.data();
                } else if (interpolating) {
                    scale_interpolate_row(current.data(), look_ahead.data(), k, t, width, source_bytes, middle.data());
                    row = middle.data();
                }
                if (choice.pick_pixels)
                    scale_row_pick(row, source_bytes, tables, out.data(), choice.output_bytes);
                else
                    scale_row_average(row, width, source_bytes, tables, out.data(), choice.output_bytes);
            }
            consumed = end;
            y += k;
        }
    }
    dos_close(handle);
    return 0;
}
