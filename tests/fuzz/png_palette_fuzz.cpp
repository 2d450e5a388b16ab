// Palette PNG files through the converter's decoder (libpng, interlaced
// files gathered in a row store), the PLTE chunk walk of palmix and Load
// Palette, and Load Palette itself for each display.
#include "formats/png.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_sink.h"

namespace {

// A header of a few bytes may promise gigabytes of rows, and an interlaced
// picture is gathered whole: only pictures of up to 4 MiB are decoded.
class BoundedSink final : public PaletteImageSink {
public:
    int begin_picture(int width, int height, int colors, const Palette& palette) override
    {
        if (std::int64_t{width} * height > (std::int64_t{1} << 22))
            return 1;
        return inner_.begin_picture(width, height, colors, palette);
    }
    int put_row(int row, const std::uint8_t* indices) override { return inner_.put_row(row, indices); }

private:
    DiscardingSink inner_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemorySource source({data, size});
    BoundedSink sink;
    (void)decode_png_palette(source, sink);
    PngPaletteChunk chunk;
    (void)read_png_palette_chunk(source, chunk);
    Palette palette{};
    const std::string& path = fuzz_input_file(data, size);
    for (int colors : {2, 16, 256})
        (void)read_png_palette(path, colors, palette);
    return 0;
}
