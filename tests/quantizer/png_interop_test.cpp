// nuvekq's palette PNG files (/N) as pngcheck, ImageMagick and netpbm read
// them: the bit depth the colours need, a PLTE of the 6-bit palette times 4,
// and every pixel the colour our mapping chose for it.
#include "tests/quantizer/quantizer_fixtures.h"

#include "tools/quantizer/quantizer_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quantizer_fixtures::MemorySink;

// One row of the depth table: the options go both to the nuvekq process and to the in-process run,
// so the two must be given the same choices.
struct PngCase {
    const char* name;
    std::vector<std::string> options;
    int depth;   // the file's bits per pixel
    // Counts from entry 0 up to the last one used, so unused low entries count too: colours in 7
    // to 14 are eight, but need 15 entries.
    int entries; // its PLTE
};

class PngInterop : public testing::TestWithParam<PngCase> {};

TEST_P(PngInterop, PeersDecodeTheChosenColours)
{
    const PngCase& c = GetParam();
    // A missing peer skips the case rather than failing it; the skip macro returns from the test
    // body at once.
    for (const char* program : {"pngcheck", "convert", "pngtopnm", "ppmtoppm"})
        if (!testkit::have_program(program))
            GTEST_SKIP() << program << " missing";
    testkit::TempDir dir;
    // The odd width leaves the last byte of a row partly filled below 8 bits: 53 pixels at 4 bits
    // are 212 bits, 26 bytes and a half.
    ASSERT_EQ(testkit::run_program("nvsample", {"-w", "53", "-h", "21", "-s", "5", "pic.tga"}, dir.path().string()).status,
              0);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.begin(), "/N");
    arguments.push_back("pic");
    testkit::RunResult run = testkit::run_program("nuvekq", arguments, dir.path().string(), {{"NUVEK", ""}, {"TGAEXT", ""}});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string png = dir.file("PIC.PNG");

    // The same picture is quantized again in this process to get the indices and palette to
    // compare with; png_file stands in for the /N given to the program.
    QuantizerSettings settings;
    parse_quantizer_options(settings, c.options);
    settings.png_file = 1;
    MemorySink expected;
    ASSERT_EQ(quantize(dir.file("pic.tga"), settings, &expected).result, 0);

    testkit::RunResult check = testkit::run_shell("pngcheck -v '" + png + "' 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("53 x 21 image, " + std::to_string(c.depth) + "-bit palette"), std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find(std::to_string(c.entries) + " palette entr"), std::string::npos) << check.output;

    const std::string ppm_file = dir.file("decoded.ppm");
    // Both decoders must end in 8-bit P6, since the comparison below takes one byte per sample;
    // ppmtoppm turns the PGM or PBM that pngtopnm may write for grey pictures into PPM.
    for (const std::string& command : {"convert '" + png + "' -depth 8 ppm:'" + ppm_file + "'",
                                       "pngtopnm '" + png + "' | ppmtoppm > '" + ppm_file + "'"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(testkit::run_shell(command).status, 0);
        testkit::PpmPicture ppm = testkit::read_ppm(ppm_file);
        ASSERT_TRUE(ppm.p6);
        ASSERT_EQ(ppm.width, 53);
        ASSERT_EQ(ppm.height, 21);
        ASSERT_EQ(ppm.rgb.size(), 53u * 21 * 3);
        int wrong = 0;
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 53; ++x) {
                const std::uint8_t index = expected.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                ASSERT_LT(index, c.entries);
                const RgbTriple& entry = expected.palette[index];
                const std::uint8_t* got = &ppm.rgb[(static_cast<std::size_t>(y) * 53 + static_cast<std::size_t>(x)) * 3];
                // The product is an int, so nothing wraps: 63 becomes 252, not 255. Wrong pixels
                // are counted, giving one failure instead of up to 1113.
                wrong += got[0] != entry.red * 4 || got[1] != entry.green * 4 || got[2] != entry.blue * 4;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Palette PNGs have only 1, 2, 4 or 8 bits per pixel, so the depth is rounded up: 17 colours need
// 5 bits and get 8, 5 colours need 3 and get 4.
INSTANTIATE_TEST_SUITE_P(Depths, PngInterop,
                         testing::Values(PngCase{"256colours", {}, 8, 256}, PngCase{"17colours", {"/P17"}, 8, 17},
                                         PngCase{"16colours", {"/P16"}, 4, 16}, PngCase{"5colours", {"/P5"}, 4, 5},
                                         PngCase{"4colours", {"/P4"}, 2, 4}, PngCase{"2colours", {"/P2"}, 1, 2},
                                         // The fixed dither palette lies in entries 7 to 14.
                                         PngCase{"kessa_dither", {"/T"}, 4, 15},
                                         PngCase{"kessa_median_cut", {"/T", "/Am"}, 4, 8}),
                         [](const testing::TestParamInfo<PngCase>& case_info) { return std::string(case_info.param.name); });

} // namespace
