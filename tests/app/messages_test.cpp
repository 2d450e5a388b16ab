// The message services on the program's screen: the error table and its
// window, the status window's geometry and line rules, the waits on input,
// the window's close request inside a modal window, and the critical-error
// lines.
#include "app/image_files.h"
#include "app/messages.h"
#include "graphics/save_under.h"
#include "platform/devices/keyboard.h"
#include "platform/dos_files.h"
#include "tests/app/screen_fixture.h"
#include "tests/testkit/testkit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Calls the message services inside the test process and checks the pixels, saved screen areas and
// pending keys they leave. The fixture clears the screen to one known colour, so a pixel that
// still has it shows where a window ends. Tests of windows that wait load a script before the
// call, so that its input can answer them; a snapshot step placed ahead of the answering key
// captures the window while it is up. Error texts and percentages are checked with plain tests
// that need no screen.
class Messages : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        gfx_driver().clear_screen(clear_color);
    }
    void TearDown() override
    {
        // A test may end with its status window open, or stop at a failed assertion with keys
        // unread. Both are cleared before the base fixture goes down, so nothing reaches the next
        // test.
        status_close();
        key_flush();
        ScreenTest::TearDown();
    }

    // Full-width rows of pixel values in one vector, so that comparing two vectors shows whether a
    // closed window put back what it covered.
    static std::vector<int> screen_rows(int top, int height)
    {
        std::vector<int> pixels;
        for (int r = top; r < top + height; ++r)
            for (int c = 0; c < 640; ++c)
                pixels.push_back(pixel(r, c));
        return pixels;
    }
    // One pixel in the text colour is enough. The width comes before the height here, while
    // fill_rect below takes the height first.
    static bool has_ink(int row, int left, int width, int height)
    {
        for (int r = row; r < row + height; ++r)
            for (int c = left; c < left + width; ++c)
                if (pixel(r, c) == text_color)
                    return true;
        return false;
    }
};

std::vector<std::string> lines_of(int code)
{
    std::vector<std::string> lines;
    // The table's entry ends with a null pointer, not a count.
    for (const char* const* line = error_message_lines(code); *line != nullptr; ++line)
        lines.emplace_back(*line);
    return lines;
}

TEST(ErrorTable, CodesAndUnknownCodes)
{
    struct Case {
        int code;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> unknown = {"Unknown error occured."};
    // The unknown codes cover gaps between known ones (-9, -12), the first past the last known one
    // (-19), one far outside (-99) and a positive one (3).
    const Case cases[] = {
        {-2, {"Out of memory error."}},
        {-4, {"I/O error accessing file."}},
        {-6, {"Not a valid NUVEK Option File"}},
        {-8, {"No image has been loaded yet!"}},
        {-11, {"Feature not supported yet."}},
        {-13, {"Either the TARGA or TARGASET variable", "is not set correctly."}},
        {-14, {"The EV68x variable is not", "set correctly."}},
        {-16, {"Palette in file does not match", "current video mode."}},
        {-17, {"Only one moused-off area at a time", "can be saved."}},
        {-18, {"VMG files cannot be black & white."}},
        {-9, unknown},
        {-12, unknown},
        {-19, unknown},
        {-99, unknown},
        {3, unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines_of(c.code), c.lines) << c.code;
}

TEST(StatusPercent, LargeCountsDoNotOverflow)
{
    EXPECT_EQ(percent_complete(0, 480), 0);
    // The result is cut, not rounded: 47900 / 480 is 99.79 and gives 99, so 100 appears only when
    // the work is done.
    EXPECT_EQ(percent_complete(479, 480), 99);
    EXPECT_EQ(percent_complete(480, 480), 100);
    // Pixels of a 65535 x 65535 picture: done x 100 is past 32 bits.
    const std::int64_t pixels = std::int64_t{65535} * 65535;
    // The pixel count, 4294836225, is odd, so its integer half is just under 50 percent and is cut
    // to 49.
    EXPECT_EQ(percent_complete(pixels / 2, pixels), 49);
    EXPECT_EQ(percent_complete(pixels - 1, pixels), 99);
    // A total of zero counts as finished and must not be divided by.
    EXPECT_EQ(percent_complete(5, 0), 100);
}

TEST(CriticalError, Lines)
{
    using Lines = std::vector<std::string>;
    // Drives count from 0 for A:. A code without a text of its own, such as 7 below, gets the
    // general line.
    EXPECT_EQ(critical_error_lines(0, dos_critical_write_protected), (Lines{"Error on drive A:", "Disk write protected."}));
    EXPECT_EQ(critical_error_lines(2, dos_critical_not_ready), (Lines{"Error on drive C:", "Drive not ready."}));
    EXPECT_EQ(critical_error_lines(3, dos_critical_general), (Lines{"Error on drive D:", "General error."}));
    EXPECT_EQ(critical_error_lines(3, 7), (Lines{"Error on drive D:", "General error."}));
}

TEST_F(Messages, StatusWindowCentredAndInTheCorner)
{
    // Rows 100 to 479 hold the whole window, which covers rows 141 to 339.
    const std::vector<int> before = screen_rows(100, 380);
    // 30 columns, 12 rows: 243 x 199, centred at (141, 199).
    status_open(30, 12, false, "Loading File");
    EXPECT_TRUE(status_is_open());
    EXPECT_EQ(pixel(141, 199), hot_color) << "frame";
    EXPECT_EQ(pixel(339, 441), hot_color);
    EXPECT_EQ(pixel(140, 199), clear_color);
    EXPECT_EQ(pixel(340, 441), clear_color);
    EXPECT_EQ(pixel(141 + ch + 2, 201), hot_color) << "title band";
    // The title has 12 characters, 96 pixels, so it starts (243 - 96) / 2 = 73 pixels inside the
    // window's left edge.
    EXPECT_TRUE(has_ink(143, 199 + (243 - 12 * cw) / 2, 12 * cw, ch)) << "title centred";
    EXPECT_EQ(pixel(141 + ch + 3, 201), fill_color);
    status_close();
    EXPECT_FALSE(status_is_open());
    EXPECT_EQ(screen_rows(100, 380), before);
    status_close(); // a second close (the pipeline's, then the command's) takes nothing more
    EXPECT_EQ(save_under_depth(), 0);

    // 25 columns, 2 rows: 203 x 59, 5 pixels from the bottom right corner.
    status_open(25, 2, true, "Saving File");
    // The window ends at row 480 - 5 - 1 = 474 and column 640 - 5 - 1 = 634. Taking off 59 rows
    // and 203 columns puts its first pixel at (416, 432).
    EXPECT_EQ(pixel(416, 432), hot_color);
    EXPECT_EQ(pixel(474, 634), hot_color);
    EXPECT_EQ(pixel(475, 634), clear_color);
    EXPECT_EQ(pixel(474, 635), clear_color);
}

TEST_F(Messages, StatusLinesReplaceOrStack)
{
    status_open(20, 4, false, "Working"); // 163 x 87 at (197, 239)
    const int top = 197, left = 239;
    // Text starts two cells and 3 pixels below the window's top and 3 pixels from its left edge:
    // row 228 for the first line, 242 for the second.
    const int line0 = top + 2 * ch + 3, line1 = line0 + ch;
    status_line("MMMMMMMMMM", false);
    EXPECT_TRUE(has_ink(line0, left + 3 + 5 * cw, cw, ch));
    status_line("M", false);
    // The nine cells after the first must have lost the ink of the longer text, which shows that
    // the row was cleared and not just written over.
    EXPECT_FALSE(has_ink(line0, left + 3 + cw, 9 * cw, ch)) << "neither advances: the second replaces the first";
    EXPECT_TRUE(has_ink(line0, left + 3, cw, ch));

    // After a line that advances the next one is written without clearing.
    gfx_driver().fill_rect(static_cast<GfxCoord>(line1), static_cast<GfxCoord>(left + 3), ch, 150, 9);
    status_line("Step one", true);
    status_line("M", false);
    EXPECT_EQ(pixel(line1, left + 3 + 5 * cw), 9);
    EXPECT_TRUE(has_ink(line0, left + 3 + 5 * cw, cw, ch)) << "the step stays";
    // The previous line did not advance, so this one goes to the same row and clears it first,
    // which removes the mark.
    status_line("M", false);
    EXPECT_EQ(pixel(line1, left + 3 + 5 * cw), fill_color) << "after one that does not advance, the line is cleared";

    // The sink of the reduction writes the same lines and closes the window.
    StatusSink& sink = status_window();
    // The last M did not advance, so this step takes the second row and the next text the third,
    // at line1 + ch.
    sink.status_line("Step two", true);
    sink.status_line("MMMM", false);
    EXPECT_TRUE(has_ink(line1 + ch, left + 3 + 3 * cw, cw, ch));
    sink.status_close();
    EXPECT_FALSE(status_is_open());
    status_line("after", true); // nothing is written into a closed window
}

TEST_F(Messages, StatusTextStaysInsideTheWindow)
{
    status_open(10, 2, false, "A title longer than the window");
    // The same sizes as above for 10 columns and 2 rows: 10 * 8 + 3 = 83 wide and (2 + 2) * 14 + 3
    // = 59 high, centred on 640 x 480.
    const int top = 240 - 59 / 2, left = 320 - 83 / 2, width = 83, height = 59;
    EXPECT_FALSE(has_ink(top, left - cw, cw, height));
    EXPECT_FALSE(has_ink(top, left + width, cw, height));
    // Sixty characters need 480 pixels in a window 83 wide, so text that is not cut would show to
    // its right.
    status_line(std::string(60, 'M'), true);
    status_line("second", true);
    status_line("third, past the last row", true);
    EXPECT_FALSE(has_ink(top, left + width, cw, height)) << "nothing right of the window";
    EXPECT_FALSE(has_ink(top + height, left, width, ch)) << "nothing below it";
    // Two rows of text start at top + 31 and top + 45. A third would start at top + 59, the first
    // row below the window.
    EXPECT_TRUE(has_ink(top + 3 * ch + 3, left + 3, cw, ch)) << "the last row took the third line";
}

TEST_F(Messages, WaitOrInputEndsOnInput)
{
    script_load_text("key A\n");
    wait_or_input(500);
    EXPECT_FALSE(key_ready()) << "the key is read and dropped";

    script_load_text("click left\n");
    wait_or_input(500);
    EXPECT_FALSE(key_ready());

    // The window's close button ends the wait and stays for the main loop.
    script_load_text("close\n");
    wait_or_input(500);
    // Unlike the key and the click, the close request must still be readable after the wait, or
    // the main loop would not learn of it.
    ASSERT_TRUE(key_ready());
    EXPECT_EQ(read_key(), key_close_request);
}

TEST_F(Messages, ModalWindowsAnswerTheCloseAndKeepIt)
{
    script_load_text("close\n");
    show_about();
    ASSERT_TRUE(key_ready());
    EXPECT_EQ(read_key(), key_close_request);
    // The About window has to give back its saved screen area also when a close request ends it.
    EXPECT_EQ(save_under_depth(), 0);
}

TEST_F(Messages, ErrorWindowOncePerFailureNoneForCancel)
{
    const std::vector<int> before = screen_rows(0, 480);
    // Only -13 may open a window, and it takes the Enter. A window for -1 or 0 would use up a key
    // as well, and the final check for the A would fail.
    script_load_text("key Enter\nkey A\n");
    show_error(-1);
    show_error(0);
    show_error(-13);
    EXPECT_EQ(screen_rows(0, 480), before);
    ASSERT_TRUE(key_ready()) << "one window took one key";
    EXPECT_EQ(read_key() & 0xFF, 'a');
}

// The picture the script's snapshot took while a window waited for its
// answer: RGB triples, row after row.
struct Snapshot {
    // The height is not kept. at() takes the row first and packs the three bytes as 0xRRGGBB, so
    // that colours compare as single numbers; it does not check its range.
    int width = 0;
    std::vector<unsigned char> rgb;
    std::uint32_t at(int row, int column) const
    {
        const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width)
                               + static_cast<std::size_t>(column)) * 3;
        return std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    }
};

// A short file reads as black past its end.
Snapshot read_ppm(const std::string& path)
{
    testkit::PpmPicture picture = testkit::read_ppm(path);
    EXPECT_TRUE(picture.p6) << path;
    Snapshot s{picture.width, std::move(picture.rgb)};
    // Only the pixel vector was moved out, so the picture's width and height can still be read
    // here.
    s.rgb.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
    return s;
}

// The message window's frame, as the window library lays it out: (lines + 6)
// cells high, (longest line + 2) cells wide, centred.
void expect_window(const Snapshot& s, int lines, int longest)
{
    // One line of 29 characters gives 7 * 14 + 2 = 100 rows and 31 * 8 = 248 columns, with the
    // first pixel at (190, 196).
    const int height = (lines + 6) * ch + 2;
    const int width = (longest + 2) * cw;
    const int top = 240 - height / 2, left = 320 - width / 2;
    // The frame's colour is taken from its own corner, so the check needs no palette. The opposite
    // corner must match it and the pixels just outside must differ, which fixes both position and
    // size.
    const std::uint32_t frame = s.at(top, left);
    EXPECT_NE(frame, s.at(top - 1, left));
    EXPECT_EQ(s.at(top + height - 1, left + width - 1), frame);
    EXPECT_NE(s.at(top + height, left + width - 1), frame);
    EXPECT_NE(s.at(top + height - 1, left + width), frame);
}

TEST_F(Messages, ImageInformationBeforeAndAfterALoad)
{
    testkit::TempDir dir;
    const std::string before_load = dir.file("before.ppm");
    // The snapshot step comes before the Enter, because the window is gone once the key is read.
    script_load_text("snapshot " + before_load + "\nkey Enter\n");
    show_image_info();
    expect_window(read_ppm(before_load), 1, static_cast<int>(std::strlen("No image has been loaded yet!")));

    load_picture(40, 30);
    file_commands.paths.loaded_name = "PHOTO.TGA";
    program.image_colors = 1234;
    program.image_bits = 24;
    const std::string after_load = dir.file("after.ppm");
    script_load_text("snapshot " + after_load + "\nkey Enter\n");
    show_image_info();
    expect_window(read_ppm(after_load), 3, static_cast<int>(std::strlen("Image has 24 bits of color res.")));
    // Each of the two windows took exactly its own Enter.
    EXPECT_FALSE(key_ready());
}

// Whether the 8 x 14 cell at (row, column) shows the font's glyph `code`:
// one colour where its bits are set, another where they are clear.
bool shows_glyph(const Snapshot& s, int row, int column, unsigned char code)
{
    std::uint32_t ink = 0, paper = 0;
    bool seen_ink = false, seen_paper = false;
    for (int r = 0; r < ch; ++r)
        for (int c = 0; c < cw; ++c) {
            // A glyph is 14 bytes, one for each row, with the leftmost pixel in bit 7.
            const bool set = (gfx_glyphs_8x14[code * ch + r] >> (7 - c) & 1) != 0;
            std::uint32_t& colour = set ? ink : paper;
            bool& seen = set ? seen_ink : seen_paper;
            const std::uint32_t here = s.at(row + r, column + c);
            // The first pixel of each kind sets the colour that the rest of that kind must have.
            if (seen && here != colour)
                return false;
            colour = here;
            seen = true;
        }
    // A cell of one flat colour would pass the loop, so ink and paper must both occur and differ.
    return seen_ink && seen_paper && ink != paper;
}

// The loaded file's name in the fonts' codes: é of a UTF-8 name is one cell,
// the font's 82h, where a byte-by-byte drawing would show two.
TEST_F(Messages, ImageInformationDrawsTheNameInTheFontsCodes)
{
    // When e and 82h have the same glyph, the two pictures could not be told apart.
    if (std::equal(gfx_glyphs_8x14 + 'e' * ch, gfx_glyphs_8x14 + ('e' + 1) * ch, gfx_glyphs_8x14 + 0x82 * ch))
        GTEST_SKIP() << "built without console fonts";
    testkit::TempDir dir;
    load_picture(40, 30);
    program.image_bits = 24;
    auto shot_with = [&](const std::string& name) {
        file_commands.paths.loaded_name = name;
        const std::string path = dir.file("info.ppm");
        script_load_text("snapshot " + path + "\nkey Enter\n");
        show_image_info();
        return read_ppm(path);
    };
    const Snapshot plain = shot_with("cafe.tga");
    const Snapshot accented = shot_with("caf\xC3\xA9.tga");
    // The box around the differing pixels starts inside out, so the first difference sets all four
    // sides; bottom stays -1 when there is none.
    int top = 480, bottom = -1, left = 640, right = -1;
    for (int r = 0; r < 480; ++r)
        for (int c = 0; c < 640; ++c)
            if (plain.at(r, c) != accented.at(r, c)) {
                top = std::min(top, r);
                bottom = std::max(bottom, r);
                left = std::min(left, c);
                right = std::max(right, c);
            }
    ASSERT_GE(bottom, 0) << "the names look alike";
    ASSERT_LT(bottom - top, ch) << "more than one cell changed";
    ASSERT_LT(right - left, cw) << "more than one cell changed";
    bool found = false;
    // The box can be smaller than the cell, as e and é share pixels, so every cell position that
    // covers it is tried. With differences in rows 200 to 203 the cell can start at rows 190 to
    // 200.
    for (int row = bottom - ch + 1; row <= top && !found; ++row)
        for (int column = right - cw + 1; column <= left && !found; ++column)
            found = shows_glyph(plain, row, column, 'e') && shows_glyph(accented, row, column, 0x82);
    EXPECT_TRUE(found) << "the changed cell shows e and 82h";
}

} // namespace

namespace {

TEST_F(Messages, CriticalErrorWindowAnsweredWithOk)
{
    critical_error_install();
    // Setting a null handler hands back the installed one, which the test then calls directly; it
    // also leaves no handler behind.
    const DosCriticalHandler handler = dos_set_critical_handler(nullptr);
    ASSERT_NE(handler, nullptr);
    testkit::TempDir dir;
    const std::string shot = dir.file("critical.ppm");
    script_load_text("snapshot " + shot + "\nkey Enter\n");
    handler(0, dos_critical_write_protected);
    expect_window(read_ppm(shot), 2, static_cast<int>(std::strlen("Disk write protected.")));
    EXPECT_FALSE(key_ready());
    EXPECT_EQ(save_under_depth(), 0);
}

} // namespace
