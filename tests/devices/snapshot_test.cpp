// Snapshots of the screen as PNG and PPM, read back by ImageMagick.
#include "platform/devices/frame_file.h"
#include "platform/devices/host.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/script.h"
#include "platform/devices/video.h"
#include "tests/devices/device_modes.h"
#include "tests/testkit/testkit.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Draws a small known picture and checks the files made from it, either by a direct write or by a
// script's snapshot line. The picture needs a graphics mode, so each test draws it before any file
// is written. ImageMagick serves as an independent reader where it is installed; the script tests
// compare bytes instead and run without it.
void draw_picture()
{
    enter_256_colour_mode(320, 200);
    const std::uint8_t colours[] = {63, 0, 0, 0, 63, 0, 10, 20, 30};
    video_set_dac(1, 3, colours);
    std::uint8_t* window = video_window();
    for (int c = 0; c < 320; ++c)
        window[c] = 1;           // top row red
    // Offset 199 * 320 + 319 = 63999 is the last of the mode's 64000 bytes, so a file cut short by
    // a pixel shows.
    window[199 * 320 + 319] = 2; // last pixel green
    window[100 * 320 + 7] = 3;
}

// The colour ImageMagick reads at a pixel, as "r,g,b".
std::string pixel_by_magick(const std::string& file, int x, int y)
{
    const auto result = testkit::run_shell("convert '" + file + "' -format '%[fx:int(255*p{" + std::to_string(x) +
                                           "," + std::to_string(y) + "}.r)],%[fx:int(255*p{" + std::to_string(x) +
                                           "," + std::to_string(y) + "}.g)],%[fx:int(255*p{" + std::to_string(x) +
                                           "," + std::to_string(y) + "}.b)]' info:");
    return result.output;
}

TEST(Snapshot, PngAndPpmReadByImageMagick)
{
    if (!testkit::have_program("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    testkit::TempDir dir;
    draw_picture();
    for (const char* name : {"screen.png", "screen.ppm"}) {
        const std::string file = dir.file(name);
        ASSERT_EQ(frame_write_file(file, video_frame()), 0);
        const auto size = testkit::run_shell("identify -format '%w %h' '" + file + "'");
        EXPECT_EQ(size.output, "320 200") << name;
        EXPECT_EQ(pixel_by_magick(file, 5, 0), "255,0,0") << name;
        EXPECT_EQ(pixel_by_magick(file, 319, 199), "0,255,0") << name;
        // DAC values run from 0 to 63 and must be stretched to 255, not just multiplied by 4: 20 *
        // 255 / 63 = 80.95 gives 81, not 80.
        EXPECT_EQ(pixel_by_magick(file, 7, 100), "40,81,121") << name;
        EXPECT_EQ(pixel_by_magick(file, 8, 100), "0,0,0") << name;
    }
}

TEST(Snapshot, ScriptTakesItWhenTheProgramAsks)
{
    testkit::TempDir dir;
    draw_picture();
    script_load_text("snapshot " + dir.file("shot.ppm") + "\nkey Enter\n");
    // Waiting for the key plays the script, and the snapshot line stands before the key, so the
    // file is complete when read_key() returns.
    EXPECT_EQ(read_key(), 0x1C0D);
    const auto bytes = testkit::read_file(dir.file("shot.ppm"));
    ASSERT_GT(bytes.size(), 15u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 15), "P6\n320 200\n255\n");
    // The header takes 3 + 8 + 4 = 15 bytes, then come three bytes for each of the 64000 pixels.
    EXPECT_EQ(bytes.size(), 15u + 320 * 200 * 3);

    video_text_mode();
    EXPECT_EQ(frame_write_file(dir.file("text.png"), video_frame()), -1) << "no picture in text mode";
}

// A snapshot after a pointer step waits for the program to settle; one that
// ends at once instead (a click on an exit) still gets it, of the picture
// it left.
TEST(Snapshot, OneStillWaitingIsWrittenWhenTheProgramLeavesGraphics)
{
    testkit::TempDir dir;
    draw_picture();
    script_load_text("moveto 5 5\nsnapshot " + dir.file("last.ppm") + "\n");
    // One step plays the move and leaves the snapshot pending.
    script_step();
    EXPECT_FALSE(std::filesystem::exists(dir.file("last.ppm"))) << "taken before the program settled";
    // The reference has to be written before the switch to text mode, after which there is no
    // picture to write.
    ASSERT_EQ(frame_write_file(dir.file("picture.ppm"), video_frame()), 0);
    video_text_mode();
    ASSERT_TRUE(std::filesystem::exists(dir.file("last.ppm")));
    EXPECT_EQ(testkit::read_file(dir.file("last.ppm")), testkit::read_file(dir.file("picture.ppm")));
    script_clear();
}

} // namespace
