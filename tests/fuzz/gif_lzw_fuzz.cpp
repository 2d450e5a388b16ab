// GIF87a and GIF89a files through the converter's decoder (header, tables,
// extensions, interlace, LZW, the count of later frames), the image scan of
// palmix and the palette reader.
#include "formats/gif.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemorySource source({data, size});
    DiscardingSink sink;
    int later_images = 0;
    (void)decode_gif(source, sink, later_images);
    GifImageScan scan;
    (void)scan_gif_images(source, scan);
    Palette palette{};
    const std::string& path = fuzz_input_file(data, size);
    (void)read_gif_palette(path, 256, palette);
    (void)read_gif_palette(path, 16, palette);
    return 0;
}
