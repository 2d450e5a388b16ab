// PNG and JPEG photographs, and TIFF files (the described RGB reader, then
// libtiff), through the interactive program's load path: the header reader
// by the load list's code, then the whole picture decoded into
// the row store and every row read back.
#include "formats/file_dispatch.h"
#include "formats/format_codes.h"
#include "formats/source_image.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_start.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool png = size >= 1 && data[0] == 0x89;
    const bool tiff = size >= 2 && (data[0] == 'I' || data[0] == 'M') && data[1] == data[0];
    SourceImage image;
    const int code = tiff ? load_tiff_rgb : png ? load_png : load_jpeg;
    if (read_load_image(code, image, fuzz_input_file(data, size)) != result_ok)
        return 0;
    // A header of a few bytes may promise gigabytes of rows: only pictures
    // of up to 4 MiB are decoded.
    if (image.row_bytes() * image.height() <= (std::int64_t{1} << 22)) {
        SourceLoadSettings settings;
        settings.use_ems = size % 3 != 0;
        SilentStatus status;
        if (load_source_rows(image, settings, status) == result_ok) {
            SourceImageRows rows(image);
            std::vector<std::uint8_t> row(static_cast<std::size_t>(image.row_bytes()));
            for (int r = 0; r < rows.height(); ++r)
                if (rows.read_source_row(r, row.data()) != result_ok)
                    break;
        }
    }
    release_source_image(image);
    return 0;
}
