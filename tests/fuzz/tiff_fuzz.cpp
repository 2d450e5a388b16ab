// TIFF files through the palette decoder and its libtiff fallback, the
// colour-map lookup of the palette reader, the Microtek layout and, from a
// file, the palette reader with its libtiff fallback and the RGB source
// reader with its strip rows.
#include "formats/tiff.h"
#include "formats/tiff_library.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_sink.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemorySource source({data, size});
    DiscardingSink sink;
    (void)decode_tiff(source, sink);
    // A few compressed bytes can stand for a picture of 65535 x 65535.
    DiscardingSink bounded(std::int64_t{1} << 22);
    (void)decode_tiff_file(source, bounded);

    int colors = 0;
    TiffEntry map;
    Palette palette{};
    if (tiff_find_color_map(source, colors, map) == 0)
        (void)read_tiff_color_map(source, map, colors, palette);

    MicrotekLayout layout;
    if (read_microtek_layout(source, layout) == 0) {
        std::vector<std::uint8_t> row(std::size_t{layout.width} * 3);
        for (int r = 0; r < layout.height && r < 4; ++r)
            (void)read_microtek_row(source, layout, r, row.data());
    }

    // The file readers open the input by name.
    const std::string& path = fuzz_input_file(data, size);
    (void)read_tiff_file_palette(path, 256, palette);
    SourceImage image;
    if (read_tiff_rgb_header(image, path) == 0) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(image.row_bytes()));
        for (int r = 0; r < image.height(); r += 1 + image.height() / 4)
            (void)read_source_row(image, r, row.data());
        release_source_image(image);
    }
    return 0;
}
