// Palette TIFF files the described reader refuses, read through libtiff:
// Load Palette's colour map of a Motorola-order file, and the results the
// described reader keeps for every other file.
#include "formats/file_dispatch.h"
#include "formats/format_codes.h"
#include "formats/tiff.h"
#include "formats/tiff_library.h"
#include "tests/formats/peer_images.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

namespace {

// Collects the decoded picture as RGB through its palette.
class PictureSink final : public PaletteImageSink {
public:
    int begin_picture(int width, int height, int, const Palette& palette) override
    {
        picture = RgbPicture{width, height, std::vector<RgbTriple>(std::size_t(width) * height)};
        palette_ = palette;
        return 0;
    }
    int put_row(int row, const std::uint8_t* indices) override
    {
        for (int x = 0; x < picture.width; ++x)
            picture.pixels[std::size_t(row) * picture.width + x] = palette_[indices[x]];
        return 0;
    }
    RgbPicture picture;

private:
    Palette palette_{};
};

} // namespace

TEST(TiffLibraryPalettes, MotorolaOrderColourMapsAreLoadedAndOtherFilesKeepTheirResults)
{
    if (!testkit::have_program("convert") || !testkit::have_program("tiffcp"))
        GTEST_SKIP() << "ImageMagick or tiffcp is not installed";
    testkit::TempDir dir;
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    ASSERT_TRUE(run_peer(cd + "convert -seed 3 -size 23x9 plasma:fractal -colors 200 -type palette -depth 8"
                              " -compress none a.tif && convert a.tif -colors 16 -type palette -depth 4 -compress none b.tif"
                              " && convert a.tif -type truecolor -compress none rgb.tif"
                              " && tiffcp -B a.tif mm.tif && tiffcp -B -c lzw b.tif mm16.tif && tiffcp -B rgb.tif mm_rgb.tif"));
    Palette intel{};
    ASSERT_EQ(read_load_palette(palette_tiff, dir.file("a.tif"), 256, intel), result_ok);
    Palette motorola{};
    EXPECT_EQ(read_load_palette(palette_tiff, dir.file("mm.tif"), 256, motorola), result_ok);
    EXPECT_EQ(motorola, intel);

    // The described results stand for every file that is not a Motorola-order palette file.
    const Palette untouched = intel;
    struct Case {
        const char* file;
        int display_colors;
        int expected;
    };
    for (const Case& c : {Case{"mm16.tif", 256, result_palette_mismatch}, Case{"b.tif", 256, result_palette_mismatch},
                          Case{"mm_rgb.tif", 256, result_no_palette}, Case{"rgb.tif", 256, result_no_palette},
                          Case{"missing.tif", 256, result_cannot_open}}) {
        Palette palette = untouched;
        EXPECT_EQ(read_load_palette(palette_tiff, dir.file(c.file), c.display_colors, palette), c.expected) << c.file;
        EXPECT_EQ(palette, untouched) << c.file;
    }
    Palette sixteen{};
    EXPECT_EQ(read_load_palette(palette_tiff, dir.file("mm16.tif"), 16, sixteen), result_ok);

    // The decoder: the Motorola file is the Intel file's picture; the plain
    // file is still read by the described decoder, the RGB ones refused.
    PictureSink from_intel;
    PictureSink from_motorola;
    const std::vector<std::uint8_t> a = testkit::read_file(dir.file("a.tif"));
    const std::vector<std::uint8_t> mm = testkit::read_file(dir.file("mm.tif"));
    MemorySource intel_source(a);
    MemorySource motorola_source(mm);
    ASSERT_EQ(decode_tiff(intel_source, from_intel), result_ok);
    EXPECT_EQ(decode_tiff(motorola_source, from_motorola), result_unsupported_type);
    ASSERT_EQ(decode_tiff_file(motorola_source, from_motorola), result_ok);
    EXPECT_EQ(from_motorola.picture, from_intel.picture);
    EXPECT_EQ(from_intel.picture, peer_to_ppm(dir.file("a.tif"), dir.file("a.ppm")));
    for (const char* file : {"rgb.tif", "mm_rgb.tif"}) {
        const std::vector<std::uint8_t> bytes = testkit::read_file(dir.file(file));
        MemorySource source(bytes);
        PictureSink sink;
        EXPECT_EQ(decode_tiff_file(source, sink), result_unsupported_type) << file;
    }
}
