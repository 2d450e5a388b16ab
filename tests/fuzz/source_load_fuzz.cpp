// The interactive program's load path: the TARGA or RGB TIFF reader by the
// load list's code, then load_source_rows (rows cached, packets decoded
// through the packet cache or from the file) and every row through the
// engine's row source, in a small memory budget so that the stores spread
// over conventional memory, the simulated EMS and the swap file.
#include "formats/file_dispatch.h"
#include "formats/format_codes.h"
#include "formats/source_image.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_source_rows.h"
#include "tests/fuzz/fuzz_start.h"

#include <algorithm>
#include <cstdlib>

extern "C" void fuzz_setup()
{
    // 400 KiB of memory (128000 bytes of it held back for the program) and
    // 24 EMS pages: a picture of 1 MiB lies in all three tiers.
    setenv("NUVEK_MEMORY", "400K", 1);
    setenv("NUVEK_EMS_PAGES", "24", 1);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool tiff = size >= 2 && data[0] == 'I' && data[1] == 'I';
    SourceImage image;
    if (read_load_image(tiff ? load_tiff_rgb : load_tga, image, fuzz_input_file(data, size)) != result_ok)
        return 0;
    // Only as large as the input could fill (packets give 128 pixels from a
    // few bytes): a header alone may promise gigabytes of zero rows.
    const std::int64_t most = std::min<std::int64_t>(1 << 20, 128 * static_cast<std::int64_t>(size) + 4096);
    if (image.row_bytes() * image.height() <= most) {
        SourceLoadSettings settings;
        settings.use_ems = size % 3 != 0;
        settings.cache_on_disk = size % 5 == 0;
        fuzz_load_and_read_rows(image, settings);
        return 0;
    }
    release_source_image(image);
    return 0;
}
