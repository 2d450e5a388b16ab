// nuvekq's PCX files as ImageMagick and netpbm read them: every pixel must
// decode to the palette colour our mapping chose for it.
#include "tests/quantizer/quantizer_fixtures.h"

#include "platform/dos_files.h"
#include "tools/quantizer/quantizer_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

namespace {

using quantizer_fixtures::MemorySink;

// Writes a PCX with nuvekq, lets two independent decoders turn it into a PPM and compares each
// pixel with the palette entry chosen by an in-process run. Both runs read the same nvsample
// picture with matching settings, so the MemorySink holds the rows and palette the file should
// contain. parse_ppm takes the decoder output apart, and the test parameters vary colour count,
// row order and input depth.
struct Ppm {
    int width = 0, height = 0, maxval = 0;
    std::vector<std::uint8_t> pixels;
};

bool parse_ppm(const std::string& data, Ppm& ppm)
{
    std::istringstream in(data);
    std::string magic;
    in >> magic >> ppm.width >> ppm.height >> ppm.maxval;
    // in fails when a number is missing, and maxval 255 ensures one byte per channel.
    if (magic != "P6" || !in || ppm.maxval != 255)
        return false;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would eat
    // pixel bytes that happen to have the value of a blank or newline.
    in.get();
    auto start = static_cast<std::size_t>(in.tellg());
    ppm.pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(start), data.end());
    // The size must match exactly, so missing and surplus bytes are both refused.
    return ppm.pixels.size() == static_cast<std::size_t>(ppm.width) * static_cast<std::size_t>(ppm.height) * 3;
}

using InteropCase = std::tuple<int, bool, int>; // colours, bottom-up, depth

class PcxInterop : public testing::TestWithParam<InteropCase> {};

TEST_P(PcxInterop, PeersDecodeTheChosenColours)
{
    auto [colours, bottom_up, depth] = GetParam();
    if (!testkit::have_program("convert") || !testkit::have_program("pcxtoppm"))
        GTEST_SKIP() << "ImageMagick or netpbm missing";
    testkit::TempDir dir;
    // An odd width, so plane lines end in unused bits.
    std::vector<std::string> sample = {"-w", "67", "-h", "41", "-d", std::to_string(depth), "-s", "11"};
    if (bottom_up)
        sample.push_back("-b");
    sample.push_back("pic.tga");
    ASSERT_EQ(testkit::run_program("nvsample", sample, dir.path().string()).status, 0);
    testkit::RunResult run = testkit::run_program("nuvekq", {"/Z", "/P" + std::to_string(colours), "pic"},
                                                  dir.path().string(), {{"NUVEK", ""}, {"TGAEXT", ""}});
    ASSERT_EQ(run.status, 0) << run.output;

    QuantizerSettings settings;
    // These settings repeat the /Z and /P options above; if the two drift apart, the comparison
    // loses its meaning.
    settings.output = output_pcx;
    settings.colours = static_cast<std::int16_t>(colours);
    // The default geometry is large enough that no row or column is cut off.
    MemorySink expected;
    ASSERT_EQ(quantize(dir.file("pic.tga"), settings, &expected).result, 0);

    const std::string pcx = dir.file("PIC.PCX");
    // ImageMagick writes a planar file at its one bit per plane unless told
    // the depth of the colours.
    for (const std::string& command : {"convert '" + pcx + "' -depth 8 ppm:-", "pcxtoppm '" + pcx + "'"}) {
        SCOPED_TRACE(command);
        testkit::RunResult decoded = testkit::run_shell(command);
        ASSERT_EQ(decoded.status, 0);
        Ppm ppm;
        ASSERT_TRUE(parse_ppm(decoded.output, ppm));
        ASSERT_EQ(ppm.width, 67);
        ASSERT_EQ(ppm.height, 41);
        int wrong = 0;
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 67; ++x) {
                std::uint8_t index = expected.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                // An index beyond the requested colours ends the test before its entry is
                // compared.
                ASSERT_LT(index, colours);
                const RgbTriple& entry = expected.palette[index];
                const std::uint8_t* got = &ppm.pixels[(static_cast<std::size_t>(y) * 67 + static_cast<std::size_t>(x)) * 3];
                // Palette values are 6-bit and the file holds them times 4, so 62 must come back
                // as 248. Mismatches are counted, giving one failure instead of up to 2747.
                wrong += got[0] != entry.red * 4 || got[1] != entry.green * 4 || got[2] != entry.blue * 4;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Twenty-four cases. Counts 16 and 17 lie on either side of the change from four planes to one.
INSTANTIATE_TEST_SUITE_P(ColoursOrdersDepths, PcxInterop,
                         testing::Combine(testing::Values(256, 17, 16, 8), testing::Bool(),
                                          testing::Values(16, 24, 32)),
                         [](const testing::TestParamInfo<InteropCase>& case_info) {
                             // Gives names such as 17colours_bottom_up_24bit, built from letters,
                             // digits and underscores as the test framework requires.
                             return std::to_string(std::get<0>(case_info.param)) + "colours_"
                                 + (std::get<1>(case_info.param) ? "bottom_up_" : "top_down_")
                                 + std::to_string(std::get<2>(case_info.param)) + "bit";
                         });

} // namespace
