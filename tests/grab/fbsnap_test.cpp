// FBSNAP end to end on the simulated EV680: its messages and exit codes, and
// files that ImageMagick reads as the picture the board held.
#include "tools/grab/snap_file.h"

#include "formats/targa.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace {

using testkit::run_program;

// A 512 x 512 picture for the board's input whose rows all differ: red and
// green carry the row number, blue the column (all multiples of 8, so the
// board's 5 bits keep them whole).
RgbTriple fixture_color(int x, int y)
{
    // Red and green together name the row: row 103 is 3 * 32 + 7, so red is 56 and green 24. The
    // column repeats after 32.
    return RgbTriple{static_cast<std::uint8_t>((y % 32) * 8), static_cast<std::uint8_t>((y / 32) * 8),
                     static_cast<std::uint8_t>((x % 32) * 8)};
}

// Writes a 24-bit TARGA picture. color is asked with y counted from the top, while the loop runs
// from row 511 down to 0 because the descriptor puts the bottom row first in the file.
void write_picture(const std::string& path, const std::function<RgbTriple(int, int)>& color)
{
    TargaHeader header;
    header.image_type = targa_true_color;
    header.width = 512;
    header.height = 512;
    header.pixel_depth = 24;
    header.descriptor = 0;  // bottom row first
    ByteWriter writer;
    write_targa_header_fields(writer, header);
    for (int y = 511; y >= 0; --y) {
        for (int x = 0; x < 512; ++x) {
            RgbTriple c = color(x, y);
            // TARGA stores a true-colour pixel as blue, green, red.
            writer.u8(c.blue);
            writer.u8(c.green);
            writer.u8(c.red);
        }
    }
    testkit::write_file(path, writer.data());
}

// Gives each test its own directory, with the camera picture in place before the test body runs.
class Fbsnap : public ::testing::Test {
protected:
    testkit::TempDir dir;
    // Has to stay below dir: members are initialised in the order of their declaration and this
    // one asks dir for its path.
    std::string picture = dir.file("camera.tga");
    void SetUp() override { write_picture(picture, fixture_color); }
    // An entry of extra replaces the default of the same name, so a test states just the settings
    // in which it differs.
    std::map<std::string, std::string> board(const std::map<std::string, std::string>& extra = {})
    {
        std::map<std::string, std::string> environment{{"NUVEK_BOARD", "EV680"}, {"NUVEK_VIDEO", picture},
                                                       {"EV680", ""}, {"NUVEK_EMS_FRAME", ""}};
        for (const auto& [name, value] : extra)
            environment[name] = value;
        return environment;
    }
    // The program runs inside the temporary directory, so the plain file names in the arguments
    // end up there and go away with it.
    testkit::RunResult snap(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
    {
        return run_program("FBSNAP", arguments, dir.path().string(), environment);
    }
};

// Every bad set-up is tried without arguments and with a file name. The same status and message
// both times show that the board is checked before the arguments are looked at.
TEST_F(Fbsnap, BoardErrorsComeBeforeTheUsage)
{
    struct Case { std::map<std::string, std::string> environment; int status; const char* output; };
    const Case cases[] = {
        {board({{"EV680", "A D000 X"}}), 1, "Your SET EV680=settup string is bad.\n"},
        {board({{"EV680", "A C400"}}), 2, "Your memory address conflicts with an EGA ROM.\n"},
        {board({{"NUVEK_EMS_FRAME", "D000"}}), 3, "Your memory address conflicts with an EMS board.\n"},
        {board({{"NUVEK_BOARD", ""}}), 4, "I can't find your frame buffer memory.\n"},
        {board({{"NUVEK_BOARD", "EV680 300"}}), 4, "I can't find your frame buffer memory.\n"},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"OUT.TGA"}}) {
            auto result = snap(arguments, c.environment);
            EXPECT_EQ(result.status, c.status) << c.output;
            EXPECT_EQ(result.output, c.output);
        }
        // The directory is shared by all cases of this test, so the file must not have been made
        // by this case or by one before it.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "OUT.TGA"));
    }
}

TEST_F(Fbsnap, UsageAfterTheBoardSetUp)
{
    auto result = snap({}, board({{"EV680", "A DC00 P 208"}}));
    // Status 2 is also that of the EGA ROM conflict, so the checks of the text below are needed to
    // tell the two apart.
    EXPECT_EQ(result.status, 2);
    auto usage = result.output.rfind("Usage:FBSNAP filename.ext \n");
    ASSERT_NE(usage, std::string::npos) << result.output;
    // Position plus length equals the size of the output: the usage line is the last thing
    // printed.
    EXPECT_EQ(usage + std::string("Usage:FBSNAP filename.ext \n").size(), result.output.size());
    // two banner lines before it, the first with the version
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 3);
    EXPECT_NE(result.output.find("1.2"), std::string::npos);
}

TEST_F(Fbsnap, UnwritableFileIsReported)
{
    // The directory does not exist in the temporary directory, so creating the file fails and the
    // host supplies the second line of the message. The first repeats the name as it was given.
    auto result = snap({"NO_SUCH_DIR/OUT.TGA"}, board());
    EXPECT_EQ(result.output, "Unable to save NO_SUCH_DIR/OUT.TGA.\nNo such file or directory\n") << "with the host's reason";
    EXPECT_NE(result.status, 0);
}

// The file's pixels as ImageMagick reads them, 5 bits a channel.
std::vector<RgbTriple> imagemagick_pixels(const std::string& path)
{
    testkit::TempDir scratch;
    std::string raw = scratch.file("pixels.rgb");
    // The rgb: format has no header, just three bytes a pixel, so the size of the file gives the
    // pixel count.
    auto result = testkit::run_shell("convert '" + path + "' -depth 8 rgb:'" + raw + "'");
    EXPECT_EQ(result.status, 0) << result.errors;
    auto bytes = testkit::read_file(raw);
    std::vector<RgbTriple> pixels;
    // Widening 5 bits to 8 leaves the original value in the top five bits, whether by repeating
    // bits or by scaling: 3 becomes 24 or 25, and either shifted right by 3 is 3 again.
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        pixels.push_back(RgbTriple{static_cast<std::uint8_t>(bytes[i] >> 3), static_cast<std::uint8_t>(bytes[i + 1] >> 3),
                                   static_cast<std::uint8_t>(bytes[i + 2] >> 3)});
    return pixels;
}

// The file's pixels as netpbm's tgatoppm reads them (it keeps the 5-bit
// scale: maxval 31).
std::vector<RgbTriple> netpbm_pixels(const std::string& path)
{
    auto result = testkit::run_shell("tgatoppm '" + path + "'");
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string& ppm = result.output;
    std::size_t at = 0;
    std::vector<long> fields;
    // The text header of a PPM file has four fields: the magic number, width, height and maximum
    // value.
    while (fields.size() < 4 && at < ppm.size()) {
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
        std::size_t end = at;
        while (end < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[end])))
            ++end;
        std::string field = ppm.substr(at, end - at);
        // The magic number is turned into 6 or -1 so that all fields fit one vector. The others go
        // through std::stol, which throws on text that is no number.
        fields.push_back(fields.empty() ? (field == "P6" ? 6 : -1) : std::stol(field));
        // Steps over exactly one separator. After the maximum value the pixels follow at once, and
        // channel values 9 to 13 are whitespace characters, so skipping further could eat pixels.
        at = end + 1;
    }
    std::vector<RgbTriple> pixels;
    // Another format or scale gives an empty result, which the caller's check of the pixel count
    // then reports.
    if (fields.size() != 4 || fields[0] != 6 || fields[3] != 31)
        return pixels;
    for (; at + 3 <= ppm.size(); at += 3)
        pixels.push_back(RgbTriple{static_cast<std::uint8_t>(ppm[at]), static_cast<std::uint8_t>(ppm[at + 1]),
                                   static_cast<std::uint8_t>(ppm[at + 2])});
    return pixels;
}

// The file keeps 486 of the board's 512 rows, leaving out three at the top and 23 at the bottom.
// Each mode is checked by its image type and by the pixels other programs read.
TEST_F(Fbsnap, PlainAndPackedFilesHoldBoardRows3To488)
{
    if (!testkit::have_program("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    struct Case { std::vector<std::string> mode; int type; };
    // A second argument "x" still gives the plain type 2. "c" and "Compressed" both give the
    // packed type 10.
    const Case cases[] = {{{}, 2}, {{"x"}, 2}, {{"c"}, 10}, {{"Compressed"}, 10}};
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"snap.tga"};
        arguments.insert(arguments.end(), c.mode.begin(), c.mode.end());
        auto result = snap(arguments, board());
        ASSERT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_EQ(result.output, "");
        auto bytes = testkit::read_file(dir.file("snap.tga"));
        ASSERT_GE(bytes.size(), 18u);
        EXPECT_EQ(bytes[2], c.type);
        if (c.type == 2) {
            // Only the plain file has a fixed size, 18 + 497664 bytes. The packed one depends on
            // the picture, so it is judged by its pixels.
            ASSERT_EQ(bytes.size(), 18u + 512u * 486u * 2u);
            // row 0 of the file is board row 3: picture row 3, red 3
            EXPECT_EQ((bytes[18] | (bytes[19] << 8)), 3 << 10);
        }
        // ImageMagick is required for this test, netpbm joins as a second reader where it is
        // installed.
        std::vector<std::pair<const char*, std::vector<RgbTriple>>> readings{{"ImageMagick", imagemagick_pixels(dir.file("snap.tga"))}};
        if (testkit::have_program("tgatoppm"))
            readings.emplace_back("netpbm", netpbm_pixels(dir.file("snap.tga")));
        for (const auto& [reader, pixels] : readings) {
            ASSERT_EQ(pixels.size(), 512u * 486u) << reader;
            // Wrong pixels are counted and checked once, as a check for each could print 248832
            // failures for a single shifted row.
            int wrong = 0;
            for (int y = 0; y < 486; ++y) {
                for (int x = 0; x < 512; ++x) {
                    RgbTriple expected = fixture_color(x, y + 3);
                    RgbTriple got = pixels[static_cast<std::size_t>(y) * 512 + x];
                    if (got != RgbTriple{static_cast<std::uint8_t>(expected.red >> 3), static_cast<std::uint8_t>(expected.green >> 3),
                                         static_cast<std::uint8_t>(expected.blue >> 3)})
                        ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0) << reader << " type " << c.type;
        }
    }
}

TEST_F(Fbsnap, BoardMemoryFileCarriesThePictureBetweenRuns)
{
    // The memory file holds what an earlier program left on the board; the
    // video input shows something else.
    const std::string memory = dir.file("board.tga");
    // The shift by 100 rows tells the two sources apart: row 0 of the saved file must show fixture
    // row 103, where the video input would have given row 3.
    write_picture(memory, [](int x, int y) { return fixture_color(x, y + 100); });
    auto result = snap({"kept.tga"}, board({{"NUVEK_BOARD_MEMORY", memory}}));
    ASSERT_EQ(result.status, 0) << result.output << result.errors;
    auto bytes = testkit::read_file(dir.file("kept.tga"));
    ASSERT_EQ(bytes.size(), 18u + 512u * 486u * 2u);
    for (int y : {0, 1, 485}) {
        // 18 bytes of header, 1024 bytes for each row of 512 two-byte pixels, then column 5: row 1
        // gives 18 + 1024 + 10 = 1052.
        const std::size_t at = 18 + static_cast<std::size_t>(y) * 1024 + 2 * 5;
        RgbTriple expected = fixture_color(5, y + 103);
        EXPECT_EQ(bytes[at] | (bytes[at + 1] << 8), make_key(expected.red, expected.green, expected.blue)) << y;
    }
    // written back at the end as the board's own 16-bit memory, top row first
    auto kept = testkit::read_file(memory);
    // The memory file holds all 512 rows, not the 486 of the saved picture.
    ASSERT_EQ(kept.size(), 18u + 512u * 512u * 2u);
    EXPECT_EQ(kept[16], 16);
    EXPECT_EQ(kept[17], 0x20);
    // The saved rows must be the same bytes as board rows 3 to 488, so the comparison starts three
    // rows into the memory file.
    EXPECT_TRUE(std::equal(bytes.begin() + 18, bytes.end(), kept.begin() + 18 + 3 * 1024));
}

TEST_F(Fbsnap, OneColourFrameIsRunsOf128)
{
    write_picture(picture, [](int, int) { return RgbTriple{80, 160, 240}; });
    auto result = snap({"flat.tga", "C"}, board());
    ASSERT_EQ(result.status, 0) << result.output;
    auto bytes = testkit::read_file(dir.file("flat.tga"));
    // 512 x 486 pixels in runs of 128 are 1944 packets, four to a row, each with one header byte
    // and one two-byte pixel.
    ASSERT_EQ(bytes.size(), 18u + 1944u * 3u);
    // The picture's 80, 160 and 240 shifted right by 3 are 10, 20 and 30, with red in the highest
    // bits.
    const std::uint16_t word = (10 << 10) | (20 << 5) | 30;
    int runs = 0;
    for (std::size_t at = 18; at + 2 < bytes.size(); at += 3)
        runs += bytes[at] == 0xFF && (bytes[at + 1] | (bytes[at + 2] << 8)) == word;
    EXPECT_EQ(runs, 1944);
    if (testkit::have_program("convert")) {
        auto pixels = imagemagick_pixels(dir.file("flat.tga"));
        ASSERT_EQ(pixels.size(), 512u * 486u);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), RgbTriple{10, 20, 30}), 512 * 486);
    }
}

// The port and window in EV680 match those given for the board. With the default settings a board
// at 300 is not found, as the last case of BoardErrorsComeBeforeTheUsage shows.
TEST_F(Fbsnap, ColourBarsAtAChosenPortReplaceAnOlderFile)
{
    // The colour bars without a picture, at a port and window of the user's
    // choice; a saved file replaces an older one.
    testkit::write_text(dir.file("BARS.TGA"), "old");
    auto result = snap({"bars.tga"}, board({{"NUVEK_VIDEO", ""}, {"NUVEK_BOARD", "EV680 300 D000"}, {"EV680", "p300 a d000 h 7"}}));
    ASSERT_EQ(result.status, 0) << result.output;
    auto bytes = testkit::read_file(dir.file("BARS.TGA"));
    // The older file had three bytes, so the full size shows that its content was replaced.
    ASSERT_EQ(bytes.size(), 18u + 512u * 486u * 2u);
    // The first bar is white at 23 of 31 steps, about three quarters of full brightness.
    const std::uint16_t white = (23 << 10) | (23 << 5) | 23;
    EXPECT_EQ(bytes[18] | (bytes[19] << 8), white);
}

} // namespace
