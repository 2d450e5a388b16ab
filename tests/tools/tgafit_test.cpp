// tgafit end to end: usage and errors, averaging, interpolation, picking,
// the aspect fit, depth changes, and what ImageMagick makes of the output.
#include "tests/tools/tool_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tool_fixtures;
using testkit::run_program;
using testkit::TempDir;

namespace {

// Shared by the cases whose arguments are refused before a file is opened.
const char* const usage_line = "Usage: tgafit [options] inputname outputname [destwidth destheight]\n";

// Builds a picture of one colour, so that scaling cannot change the pixels and only size, depth or
// placement matter. The pixel must have depth / 8 bytes, in file order; nothing here compares the
// two.
Targa solid_picture(int width, int height, int depth, std::uint8_t descriptor, std::vector<std::uint8_t> pixel)
{
    Targa picture;
    picture.header = plain_header(width, height, depth, descriptor);
    for (int i = 0; i < width * height; ++i)
        picture.pixels.insert(picture.pixels.end(), pixel.begin(), pixel.end());
    return picture;
}

} // namespace

TEST(Tgafit, UsageAndErrors)
{
    TempDir dir;
    write_targa(dir.file("in.tga"), solid_picture(4, 4, 24, 0, {1, 2, 3}));
    Targa mapped = solid_picture(4, 4, 24, 0, {1, 2, 3});
    // Only the type in the header changes for this picture and the next one; the pixel data stay
    // plain. That is enough, because the type is refused without looking at the pixels.
    mapped.header.image_type = targa_color_mapped;
    write_targa(dir.file("mapped.tga"), mapped);
    Targa packed = solid_picture(4, 4, 24, 0, {1, 2, 3});
    packed.header.image_type = targa_true_color_rle;
    write_targa(dir.file("packed.tga"), packed);
    Targa short_picture = solid_picture(4, 4, 24, 0, {1, 2, 3});
    // Twenty of the 48 bytes that 4 x 4 pixels need, so the data end within the second row.
    short_picture.pixels.resize(20);
    write_targa(dir.file("short.tga"), short_picture);

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // The sizes 0 and 65536 lie just outside what is accepted, a TARGA size being a 16-bit number.
    // Both in.tga and IN.TGA are refused as output for in.tga: a name that differs only in case
    // still counts as the input, which would otherwise be overwritten while being read.
    const Case cases[] = {
        {{}, 1, usage_line},
        {{"in.tga"}, 1, usage_line},
        {{"/A", "in.tga"}, 1, usage_line},
        {{"in.tga", "out.tga", "320"}, 1, usage_line},
        {{"in.tga", "out.tga", "0", "10"}, 1, usage_line},
        {{"in.tga", "out.tga", "10", "65536"}, 1, usage_line},
        {{"missing.tga", "out.tga"}, 255, "Error: Could not open input file.\n"},
        {{"mapped.tga", "out.tga"}, 253, "Error: Input file is of an unsupported type.\n"},
        {{"packed.tga", "out.tga"}, 253, "Error: Input file is of an unsupported type.\n"},
        {{"short.tga", "out.tga"}, 253, "Error: Input file is truncated.\n"},
        {{"in.tga", "in.tga"}, 254, "Error: Could not open output file.\n"},
        {{"in.tga", "IN.TGA", "2", "2"}, 254, "Error: Could not open output file.\n"},
        {{"in.tga", "nodir/out.tga"}, 254, "Error: Could not open output file.\n"},
    };
    // The input is compared with this copy after each case, which matters most for the two that
    // name it as the output.
    const auto original = testkit::read_file(dir.file("in.tga"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
        auto run = run_program("tgafit", c.arguments, dir.path().string());
        EXPECT_EQ(run.status, c.status);
        // Searching backwards from position 0 can only match at the very start, so the banner must
        // come before any message, on failures too.
        EXPECT_EQ(run.output.rfind("TGAFIT  TARGA picture scaler, version 1.0", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.tga")));
        EXPECT_EQ(testkit::read_file(dir.file("in.tga")), original);
    }
}

TEST(Tgafit, HalvingAveragesEachTwoByTwoBlock)
{
    TempDir dir;
    Targa picture;
    picture.header = plain_header(640, 480, 24, 0x20);
    picture.pixels = noise_bytes(640 * 480 * 3, 7);
    write_targa(dir.file("in.tga"), picture);
    // Exactly half in both directions, so each output pixel comes from its own block of 2 x 2 and
    // the expected value can be computed directly.
    auto run = run_program("tgafit", {"in.tga", "out.tga", "320", "240"}, dir.path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Input : in.tga, a 640 x 480 TARGA24 file.\n"
                              "Output: out.tga, a 320 x 240 TARGA24 file.\n\n"),
              std::string::npos);
    // Each figure begins with a carriage return so that it overwrites the last one on the same
    // line.
    EXPECT_NE(run.output.find("\r4%\r8%"), std::string::npos);
    EXPECT_NE(run.output.find("\r100%"), std::string::npos);

    Targa out = read_targa(dir.file("out.tga"));
    EXPECT_EQ(out.header, plain_header(320, 240, 24, 0x20));
    ASSERT_EQ(out.pixels.size(), 320u * 240u * 3u);
    // Rows are averaged first (rounded down), then pairs of pixels of the result.
    auto at = [&](int x, int y, int c) { return int{picture.pixels[(static_cast<std::size_t>(y) * 640 + x) * 3 + c]}; };
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c) {
                // Rounding happens twice, which one division by four would not reproduce. With 0
                // and 1 on the left and 1 and 2 on the right, the columns give 0 and 1, and those
                // give 0, while 4 / 4 is 1.
                int left = (at(2 * x, 2 * y, c) + at(2 * x, 2 * y + 1, c)) / 2;
                int right = (at(2 * x + 1, 2 * y, c) + at(2 * x + 1, 2 * y + 1, c)) / 2;
                ASSERT_EQ(out.pixels[(static_cast<std::size_t>(y) * 320 + x) * 3 + c], (left + right) / 2)
                    << x << "," << y << " channel " << c;
            }

    if (testkit::have_program("convert")) {
        // ImageMagick shows the same picture, top row first.
        std::vector<std::uint8_t> rgb = imagemagick_rgb(dir.file("out.tga"));
        ASSERT_EQ(rgb.size(), out.pixels.size());
        // The file stores blue first and ImageMagick gives red first, so the outer two bytes of
        // each pixel change places. Descriptor 0x20 puts the top row first in both.
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            ASSERT_EQ(rgb[i], out.pixels[i + 2]);
            ASSERT_EQ(rgb[i + 1], out.pixels[i + 1]);
            ASSERT_EQ(rgb[i + 2], out.pixels[i]);
        }
    }
}

TEST(Tgafit, EnlargingStepsBetweenDifferentNeighboursAndRepeatsEqualOnes)
{
    TempDir dir;
    // Rows from the bottom: (0, 90) over (60, 90); blue, green, red all equal.
    Targa picture;
    picture.header = plain_header(2, 2, 24, 0);
    // Two rows of two grey pixels in file order: 0 and 90, then 60 and 90. The right column is
    // equal in both rows, so it must stay at 90 whatever happens on the left.
    picture.pixels = {0, 0, 0, 90, 90, 90, 60, 60, 60, 90, 90, 90};
    write_targa(dir.file("in.tga"), picture);
    auto run = run_program("tgafit", {"in.tga", "out.tga", "5", "5"}, dir.path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    Targa out = read_targa(dir.file("out.tga"));
    // The second output row traced: halfway from 0 to 60 is 30; then 30 to 90 in three steps of 20
    // gives 30, 50, 70, and 90 is reached and repeated.
    ASSERT_EQ(out.pixels.size(), 5u * 5u * 3u);
    // Rows in file order: the first row, half a step towards the second, then
    // the second repeated. Across: three steps from a pixel to a different
    // neighbour, the last pixel repeated.
    const int expected[5][5] = {
        {0, 30, 60, 90, 90},
        {30, 50, 70, 90, 90},
        {60, 70, 80, 90, 90},
        {60, 70, 80, 90, 90},
        {60, 70, 80, 90, 90},
    };
    // Only the first byte of each pixel is compared, since the three channels were given equal
    // values.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out.pixels[static_cast<std::size_t>(y * 5 + x) * 3], expected[y][x]) << x << "," << y;

    // 100 x 100 to 250 x 250: between two source values 6 apart the output
    // steps by 3 (two positions) or 2 (three positions).
    Targa ramp;
    ramp.header = plain_header(100, 100, 24, 0);
    // The ramp rises by 6 a pixel and starts again after column 42, where the next value, 258, no
    // longer fits a byte.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ramp.pixels.insert(ramp.pixels.end(), {static_cast<std::uint8_t>(x * 6 % 256), 7, 7});
    write_targa(dir.file("ramp.tga"), ramp);
    ASSERT_EQ(run_program("tgafit", {"ramp.tga", "big.tga", "250", "250"}, dir.path().string()).status, 0);
    Targa big = read_targa(dir.file("big.tga"));
    ASSERT_EQ(big.pixels.size(), 250u * 250u * 3u);
    // Five output pixels cover two source pixels, a rise of 12, as 3 + 3 and 2 + 2 + 2. The loop
    // ends at output column 99, which lies near source column 40, so it never meets the place
    // where the ramp drops back.
    for (int x = 1; x < 100; ++x) {
        int step = big.pixels[static_cast<std::size_t>(x) * 3] - big.pixels[static_cast<std::size_t>(x - 1) * 3];
        EXPECT_TRUE(step == 2 || step == 3) << x;
        // The two flat channels must stay at exactly 7: interpolating between equal neighbours may
        // not add a rounding error.
        EXPECT_EQ(big.pixels[static_cast<std::size_t>(x) * 3 + 1], 7);
    }
    // Every row is the same, since all source rows are.
    for (int y = 1; y < 250; ++y)
        ASSERT_TRUE(std::equal(big.pixels.begin(), big.pixels.begin() + 750, big.pixels.begin() + y * 750)) << y;
}

TEST(Tgafit, PixelPickingRepeatsPixels)
{
    TempDir dir;
    Targa picture;
    picture.header = plain_header(3, 1, 24, 0);
    picture.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    write_targa(dir.file("in.tga"), picture);
    // From three pixels to six, each is written twice and no value in between is made up. The two
    // runs of this test also show that the option works with a slash or a dash and in either case.
    ASSERT_EQ(run_program("tgafit", {"/p", "in.tga", "out.tga", "6", "1"}, dir.path().string()).status, 0);
    EXPECT_EQ(read_targa(dir.file("out.tga")).pixels,
              (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 7, 8, 9, 7, 8, 9}));
    // Shrinking by picking takes the first pixel of each group.
    ASSERT_EQ(run_program("tgafit", {"-P", "in.tga", "out.tga", "1", "1"}, dir.path().string()).status, 0);
    EXPECT_EQ(read_targa(dir.file("out.tga")).pixels, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(Tgafit, AspectFitCentresThePicture)
{
    struct Case {
        int width, height;
        std::string line;
        int left, top;
        int picture_width, picture_height;
    };
    // The tighter direction sets the scale and the other size is rounded down: 200 * 320 / 400 is
    // 160, and 100 * 320 / 321 is 99. The margin is half of what is left, also rounded down: (240
    // - 160) / 2 is 40 and (240 - 99) / 2 is 70.
    const Case cases[] = {
        {400, 200, "Output: out.tga, a 320 x 160 image in a 320 x 240 TARGA24 file.", 0, 40, 320, 160},
        {200, 400, "Output: out.tga, a 120 x 240 image in a 320 x 240 TARGA24 file.", 100, 0, 120, 240},
        {321, 100, "Output: out.tga, a 320 x 99 image in a 320 x 240 TARGA24 file.", 0, 70, 320, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new directory for each case, so an output from the case before cannot be taken for
        // this one.
        TempDir dir;
        write_targa(dir.file("in.tga"), solid_picture(c.width, c.height, 24, 0, {10, 20, 30}));
        auto run = run_program("tgafit", {"/a", "in.tga", "out.tga", "320", "240"}, dir.path().string());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
        Targa out = read_targa(dir.file("out.tga"));
        ASSERT_EQ(out.header.width, 320);
        ASSERT_EQ(out.header.height, 240);
        ASSERT_EQ(out.pixels.size(), 320u * 240u * 3u);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                // Inside the fitted rectangle the first byte is the picture's blue, 10, and
                // outside it must be 0. The top margin counts rows in file order, so in the 99-row
                // case 70 empty rows come first and 71 follow.
                bool inside = x >= c.left && x < c.left + c.picture_width && y >= c.top && y < c.top + c.picture_height;
                ASSERT_EQ(out.pixels[static_cast<std::size_t>(y * 320 + x) * 3], inside ? 10 : 0) << x << "," << y;
            }
    }
}

TEST(Tgafit, DepthChangesAndDescriptor)
{
    struct Case {
        int depth;
        std::uint8_t descriptor;
        std::vector<std::uint8_t> pixel;
        std::string option;
        std::vector<std::uint8_t> expected;
        std::uint8_t expected_descriptor;
    };
    // To 16 bits each channel loses its low three bits: 200, 100, 50 become 25, 12, 6, and 25 + 12
    // * 32 + 6 * 1024 is 0x1999, stored as 0x99, 0x19. The attribute bit and the alpha byte are
    // dropped, and so is their count in the low four bits of the descriptor, while the row order
    // in 0x20 stays: 0x28 becomes 0x20.
    const Case cases[] = {
        // 16-bit white (channel 31) becomes 248 in 24 bits.
        {16, 0x21, {0xFF, 0x7F}, "/24", {248, 248, 248}, 0x20},
        {16, 0x01, {0x1F, 0x80}, "/32", {248, 0, 0, 0}, 0x00},
        {32, 0x28, {200, 100, 50, 255}, "/16", {0x99, 0x19}, 0x20},
        {32, 0x08, {200, 100, 50, 255}, "", {200, 100, 50, 0}, 0x00},
        {24, 0x00, {8, 16, 248}, "/16", {0x41, 0x7C}, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " " + c.option);
        TempDir dir;
        write_targa(dir.file("in.tga"), solid_picture(4, 2, c.depth, c.descriptor, c.pixel));
        std::vector<std::string> arguments;
        if (!c.option.empty())
            arguments.push_back(c.option);
        // The 4 x 2 picture shrinks to 2 x 1, but averaging equal pixels changes nothing, so
        // differences come from the depth change alone.
        arguments.insert(arguments.end(), {"in.tga", "out.tga", "2", "1"});
        ASSERT_EQ(run_program("tgafit", arguments, dir.path().string()).status, 0);
        Targa out = read_targa(dir.file("out.tga"));
        EXPECT_EQ(out.header.descriptor, c.expected_descriptor);
        // The number of expected bytes for one pixel also states the expected depth: two bytes
        // mean 16 bits.
        EXPECT_EQ(out.header.pixel_depth, c.expected.size() * 8);
        std::vector<std::uint8_t> two = c.expected;
        two.insert(two.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out.pixels, two);
        // ImageMagick takes every 32-bit TARGA as carrying alpha, whatever the
        // attribute bits say; the others must show as opaque.
        if (testkit::have_program("convert") && c.expected.size() < 4) {
            EXPECT_FALSE(imagemagick_sees_transparency(dir.file("out.tga")));
        }
    }
}

TEST(Tgafit, SkipsIdAndMapAndKeepsTheSizeWithoutDimensions)
{
    TempDir dir;
    Targa picture = solid_picture(3, 2, 24, 0, {5, 6, 7});
    // Four bytes of id and a map of two 3-byte entries now stand between header and pixels. If
    // those ten bytes were not skipped, they would be read as the first pixels.
    picture.header.id_length = 4;
    picture.id = {'n', 'o', 't', 'e'};
    picture.header.color_map_type = 1;
    picture.header.color_map_length = 2;
    picture.header.color_map_entry_bits = 24;
    picture.map = {9, 9, 9, 9, 9, 9};
    write_targa(dir.file("in.tga"), picture);
    ASSERT_EQ(run_program("tgafit", {"in.tga", "out.tga"}, dir.path().string()).status, 0);
    Targa out = read_targa(dir.file("out.tga"));
    // The output's header is a plain one: neither the id nor the map is carried over, and without
    // dimensions the size remains 3 x 2.
    EXPECT_EQ(out.header, plain_header(3, 2, 24, 0));
    EXPECT_EQ(out.pixels, solid_picture(3, 2, 24, 0, {5, 6, 7}).pixels);
}

TEST(Tgafit, HostPathsAreNamesNotOptions)
{
    TempDir dir;
    write_targa(dir.file("in.tga"), solid_picture(4, 4, 24, 0, {1, 2, 3}));
    // Full host paths start with a slash, just like an option written as /a. They must still be
    // taken as the input and output names here, next to a real option given with a dash.
    auto run = run_program("tgafit", {"-a", dir.file("in.tga"), dir.file("out.tga"), "2", "2"});
    ASSERT_EQ(run.status, 0) << run.output;
    // The wording "image in a" belongs to the aspect fit, so it shows that -a was obeyed even
    // though a square picture fills the square output completely.
    EXPECT_NE(run.output.find("a 2 x 2 image in a 2 x 2 TARGA24 file."), std::string::npos) << run.output;
    EXPECT_EQ(read_targa(dir.file("out.tga")).pixels, solid_picture(2, 2, 24, 0, {1, 2, 3}).pixels);
}

TEST(Tgafit, ShrinkingManyRowsIntoOneTakesTheirMean)
{
    TempDir dir;
    Targa picture;
    picture.header = plain_header(3, 300, 16, 0);
    int sum = 0;
    for (int r = 0; r < 300; ++r) {
        // As 7 and 32 share no factor, the values run through all 32 levels before they repeat.
        // The sum over 300 rows is 4638.
        const int value = (r * 7) % 32;
        sum += value;
        // The three pixels of a row are equal, so only the mean over the rows decides the result.
        // The low byte puts the value in the blue bits; shifted by 2 in the high byte it lands in
        // the red bits, and even 31 leaves bit 15 clear.
        for (int x = 0; x < 3; ++x)
            picture.pixels.insert(picture.pixels.end(), {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value << 2)});
    }
    write_targa(dir.file("in.tga"), picture);
    ASSERT_EQ(run_program("tgafit", {"/24", "in.tga", "out.tga", "1", "1"}, dir.path().string()).status, 0);
    // Blue and red 5-bit channels carry the value; green is 0.
    const auto mean = static_cast<std::uint8_t>((sum / 300) * 8);
    EXPECT_EQ(read_targa(dir.file("out.tga")).pixels, (std::vector<std::uint8_t>{mean, 0, mean}));
}
