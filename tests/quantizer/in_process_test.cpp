// The main flow's stages in process: what reaches a screen sink.
#include "tests/quantizer/quantizer_fixtures.h"

#include "platform/dos_files.h"
#include "tools/quantizer/quantizer_errors.h"
#include "tools/quantizer/quantizer_run.h"

#include <gtest/gtest.h>

namespace {

using namespace quantizer_fixtures;

// Feeds small TARGA pictures through the quantizer inside the test process and checks what arrives
// at a MemorySink. Each test writes its picture to a TempDir and calls quantize, which returns the
// result code and console text, while the sink keeps the palette, EGA codes and rows. The sink's
// geometry stands in for the screen, so it decides how much of a picture is delivered.
TEST(QuantizerScreens, RowsAndColumnsStopAtTheScreen)
{
    testkit::TempDir dir;
    Picture picture = solid(400, 250, RgbTriple{40, 80, 120});
    write_targa(dir.file("big.tga"), picture);
    QuantizerSettings settings;
    MemorySink screen(ScreenGeometry{320, 200});
    ASSERT_EQ(quantize(dir.file("big.tga"), settings, &screen).result, 0);
    ASSERT_EQ(screen.rows.size(), 200u);
    EXPECT_EQ(screen.rows[0].size(), 320u);

    // A picture smaller than the screen keeps its own 200 x 100 size; rows are neither padded nor
    // repeated.
    write_targa(dir.file("small.tga"), solid(200, 100, RgbTriple{40, 80, 120}));
    MemorySink small(ScreenGeometry{320, 200});
    ASSERT_EQ(quantize(dir.file("small.tga"), settings, &small).result, 0);
    ASSERT_EQ(small.rows.size(), 100u);
    EXPECT_EQ(small.rows[0].size(), 200u);
}

TEST(QuantizerScreens, EgaCodesBelongToTheSortedPalette)
{
    testkit::TempDir dir;
    // White is the most frequent colour, so popularity puts it first; the
    // brightness sort moves it last.
    Picture picture = solid(6, 6, RgbTriple{255, 255, 255});
    // That leaves 34 white pixels against one black and one grey.
    picture.at(0, 0) = RgbTriple{0, 0, 0};
    picture.at(1, 0) = RgbTriple{170, 170, 170};
    write_targa(dir.file("pic.tga"), picture);
    QuantizerSettings settings;
    parse_quantizer_options(settings, {"/Pd"});
    MemorySink screen(ScreenGeometry{640, 350});
    ASSERT_EQ(quantize(dir.file("pic.tga"), settings, &screen).result, 0);
    // 255 is 31 in five bits and 62 on the 6-bit scale. Three colours leave thirteen black
    // entries, which sort to the front and push white to 15.
    EXPECT_EQ(screen.palette[15], (RgbTriple{62, 62, 62}));
    EXPECT_EQ(screen.ega_codes[15], 0x3F);
    EXPECT_EQ(screen.ega_codes[14], 0x07) << "6-bit 42 is the EGA grey";
    EXPECT_EQ(screen.rows[2][2], 15);
}

TEST(QuantizerScreens, NoSinkEndsAfterTheMapping)
{
    testkit::TempDir dir;
    write_targa(dir.file("pic.tga"), solid(4, 4, RgbTriple{1, 2, 3}));
    Quantized q = quantize(dir.file("pic.tga"), QuantizerSettings{}, nullptr);
    // Without a sink the run still gets through the mapping before it reports the missing screen.
    EXPECT_EQ(q.result, quantizer_no_screen);
    EXPECT_NE(q.console.find("Calculating color mapping table"), std::string::npos);
}

} // namespace
