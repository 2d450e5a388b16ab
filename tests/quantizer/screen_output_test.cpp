// nuvekq's four screens, headless: each shows the reduced picture cropped to
// the screen, index 0 beyond it, and ends on a key. The snapshot is compared
// with the PCX file of the same reduction as ImageMagick decodes it.
#include "tests/testkit/testkit.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Runs nuvekq twice on one generated picture, once to a headless screen and once to a PCX file,
// and compares the two pixel by pixel. Both results arrive as binary PPM, the screen from the
// scripted snapshot and the file through ImageMagick, and parse_ppm turns each into an Image. The
// PCX run keeps the full picture size, so it also serves as the reference for screens that crop.
// Bytes go through unsigned char because plain char may be signed and would turn 200 into -56.
struct Image {
    int width = 0;
    int height = 0;
    std::string pixels; // RGB bytes
    int channel(int x, int y, int k) const
    {
        return static_cast<unsigned char>(pixels[(static_cast<std::size_t>(y) * width + x) * 3 + k]);
    }
};

bool parse_ppm(const std::string& data, Image& image)
{
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> image.width >> image.height >> maxval;
    // Only 8-bit binary RGB is accepted. A header that holds a comment fails here too, since the
    // number reads stop at it.
    if (magic != "P6" || !in || maxval != 255)
        return false;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could
    // swallow pixel bytes that happen to look like whitespace.
    const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
    image.pixels = data.substr(start);
    // Missing or extra bytes are both refused, so channel() can index any pixel inside the stated
    // size.
    return image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 3;
}

struct ScreenCase {
    const char* option;
    const char* pcx_option; // the same reduction written as PCX
    int width;
    int height;
    bool ega;
    // 400 x 300 by default: wider and taller than 320 x 200, smaller than
    // 640 x 480; the larger pictures show only their top left corner.
    int picture_width = 400;
    int picture_height = 300;
};

// GoogleTest finds this by its name and signature and uses it to describe the parameter in failure
// messages.
void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.option << " " << c.picture_width << " x " << c.picture_height;
}

class NuvekqScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(NuvekqScreen, ShowsTheCroppedPictureUntilAKey)
{
    const ScreenCase c = GetParam();
    if (!testkit::have_program("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    testkit::TempDir dir;
    const int pw = c.picture_width, ph = c.picture_height;
    ASSERT_EQ(testkit::run_program("nvsample",
                                   {"-w", std::to_string(pw), "-h", std::to_string(ph), "-d", "24", "-s", "5", "pic.tga"},
                                   dir.path().string())
                  .status,
              0);
    // The snapshot must come before the key, because the key ends the display.
    testkit::write_text(dir.file("script"), "snapshot screen.ppm\nkey Space\n");
    // NUVEK and TGAEXT are set here so that values in the tester's own environment cannot change
    // the options or the input name.
    const std::map<std::string, std::string> environment = {
        {"NUVEK", ""}, {"TGAEXT", ""}, {"NUVEK_HEADLESS", "1"}, {"NUVEK_SCRIPT", dir.file("script")}};
    const auto shown = testkit::run_program("nuvekq", {c.option, "pic"}, dir.path().string(), environment);
    ASSERT_EQ(shown.status, 0) << shown.output << shown.errors;
    // /Z comes after the palette option to send the same reduction to the file.
    const auto written = testkit::run_program("nuvekq", {c.pcx_option, "/Z", "pic"}, dir.path().string(), environment);
    ASSERT_EQ(written.status, 0) << written.output;

    Image screen, pcx;
    ASSERT_TRUE(parse_ppm(std::string(reinterpret_cast<const char*>(testkit::read_file(dir.file("screen.ppm")).data()),
                                      testkit::read_file(dir.file("screen.ppm")).size()),
                          screen));
    // The binary PPM at depth 8 gives the P6 header and the maximum of 255 that parse_ppm insists
    // on.
    ASSERT_TRUE(parse_ppm(testkit::run_shell("convert '" + dir.file("PIC.PCX") + "' -depth 8 ppm:-").output, pcx));
    ASSERT_EQ(screen.width, c.width);
    ASSERT_EQ(screen.height, c.height);
    ASSERT_EQ(pcx.width, pw);
    ASSERT_EQ(pcx.height, ph);
    int mismatches = 0;
    // Only the area both images share is compared: 320 x 200 for a 400 x 300 picture on the small
    // screen, 640 x 480 for one of 700 x 520.
    for (int y = 0; y < std::min(c.height, ph); ++y)
        for (int x = 0; x < std::min(c.width, pw); ++x)
            for (int k = 0; k < 3; ++k) {
                // For EGA, dividing by 4 gives a 6-bit value, by 16 its top two bits, and 85
                // spreads these over 0 to 255: 168 becomes 42, then 2, then 170.
                int want = pcx.channel(x, y, k);
                // The EGA screen shows each channel at one of four levels.
                if (c.ega)
                    want = (want / 4 / 16) * 85;
                // The tolerance of 3 stays below one 6-bit step of 4. Only the first four
                // mismatches are printed, but the count goes on for the check below.
                if (std::abs(screen.channel(x, y, k) - want) > 3 && ++mismatches < 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << k << ": " << screen.channel(x, y, k)
                                  << " for " << want;
            }
    EXPECT_EQ(mismatches, 0);
    // Beyond the picture the screen shows colour 0, the same everywhere.
    if (c.width > pw && c.height > ph) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(screen.channel(pw, 10, k), screen.channel(c.width - 1, c.height - 1, k));
            EXPECT_EQ(screen.channel(10, ph, k), screen.channel(c.width - 1, 0, k));
        }
    }
    EXPECT_EQ(shown.output.find("Error"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Outputs, NuvekqScreen,
                         ::testing::Values(ScreenCase{"/Pa", "/Pa", 640, 480, false},
                                           ScreenCase{"/Pd", "/Pd", 640, 350, true},
                                           ScreenCase{"/Vv", "/Pv", 320, 200, false},
                                           ScreenCase{"/Vo", "/Pv", 640, 480, false},
                                           ScreenCase{"/Vp", "/Pv", 640, 480, false},
                                           ScreenCase{"/Pa", "/Pa", 640, 480, false, 700, 520},
                                           ScreenCase{"/Vo", "/Pv", 640, 480, false, 1024, 768},
                                           ScreenCase{"/Vp", "/Pv", 640, 480, false, 700, 520}));

} // namespace
