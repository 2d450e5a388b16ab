// PNG and JPEG photographs, and TIFF files (the described RGB reader, then
// libtiff), through the interactive program's load path: the header reader
// by the load list's code, then the whole picture decoded into
// the row store and every row read back.
#include "formats/file_dispatch.h"
#include "formats/format_codes.h"
#include "formats/source_image.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_source_rows.h"
#include "tests/fuzz/fuzz_start.h"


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
        fuzz_load_and_read_rows(image, settings);
        return 0;
    }
    release_source_image(image);
    return 0;
}
