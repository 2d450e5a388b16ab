// tgafit's reading and scaling: the header check and the check that the file
// holds its rows (those tgafit makes before it writes anything), then its
// scaling loop over the rows of the file, to a frame size, depth and options
// taken from the input's last four bytes.
#include "formats/byte_io.h"
#include "formats/targa.h"
#include "platform/dos_files.h"
#include "tests/fuzz/fuzz_file.h"
#include "tools/scaler/tgafit.h"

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
        const ScaleFrame frame =
            scale_frame(header.width, header.height, choice.file_width, choice.file_height, choice.keep_aspect);
        const TgafitScale scale{choice.file_width, choice.output_bytes, choice.pick_pixels};
        (void)tgafit_scale_rows(
            header, frame, scale, [&](std::vector<std::uint8_t>& row) { return dos_read_exact(handle, row.data(), row.size()); },
            [](const std::vector<std::uint8_t>& row) { return row.size() > 0; }, [](int) {});
    }
    dos_close(handle);
    return 0;
}
