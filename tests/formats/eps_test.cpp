// The colour EPS writers: the exact text, margins, width limit, and what
// Ghostscript draws from the files.
#include "formats/eps.h"

#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "index_image.h"
#include "peer_images.h"
#include "picture_testing.h"
#include "platform/dos_files.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits at CR LF and drops the pairs. The last line needs its CR LF too: a tail without one fails
// the check and is left out of the result. An empty file gives no lines.
std::vector<std::string> lines_of(const std::vector<std::uint8_t>& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Saves through write_eps, checks the result code and returns the bytes of the file. The start
// value -99 makes a result that was never set show up as a failure.
std::vector<std::uint8_t> save_eps_file(const std::string& path, SaveGeometry& geometry, int expected = result_ok)
{
    int result = -99;
    auto bytes = picture_testing::save_file(write_eps, path, geometry, result);
    EXPECT_EQ(result, expected);
    return bytes;
}

} // namespace

TEST(EpsWriter, TwoPixelsGiveTheWholeFileLineByLine)
{
    testkit::TempDir dir;
    MemoryIndexRows image(2, 1);
    image.at(0, 0) = 1;
    image.at(1, 0) = 2;
    // The palette is global and the writer takes its colours from it, so it has to be filled
    // before saving.
    current_palette[1] = RgbTriple{255, 0, 0};
    current_palette[2] = RgbTriple{255, 255, 255};
    SaveGeometry geometry;
    whole_image_geometry(geometry, image, 256);
    // A row of two pixels is 6 bytes, hence the string of 6 and the 12 hex digits of the data
    // line. The matrix with the negated height lets the rows come top first, although PostScript's
    // y axis points up.
    std::vector<std::string> expected = {
        "%!PS-Adobe-2.0 EPSF-1.2",
        "%%Creator: NUVEK(tm) Version 1.40",
        "%%Title: NUVEK(tm) Processed Image",
        "%%Bounding Box 0 0 2 1",
        "%%BoundingBox: 0 0 2 1",
        "%%EndComments",
        "%%EndProlog",
        "/imagewidth 2 def",
        "/imageheight 1 def",
        "/scalewidth 2 def",
        "/scaleheight 1 def",
        "/rgbstr 6 string def",
        "/loadimage {",
        "gsave",
        "imagewidth imageheight 8",
        "[imagewidth 0 0 imageheight neg 0 imageheight]",
        "{currentfile rgbstr readhexstring pop}",
        "false 3",
        "colorimage",
        "grestore",
        "} def",
        "scalewidth scaleheight scale",
        "loadimage",
        "ff0000ffffff",
        "showpage",
    };
    EXPECT_EQ(lines_of(save_eps_file(dir.file("a.eps"), geometry)), expected);
}

TEST(EpsWriter, LineLengthsFollowTheFileWidthAndMarginsAreBlack)
{
    testkit::TempDir dir;
    MemoryIndexRows image(100, 10);
    // Only row 3 gets the colour, so the row found in the file also proves the vertical position.
    for (int x = 0; x < 100; ++x)
        image.at(x, 3) = 5;
    current_palette[5] = RgbTriple{1, 2, 3};
    SaveGeometry geometry;
    geometry.colors = 16; // every colour count writes three bytes per pixel
    geometry.image = &image;
    geometry.area = SaveArea{0, 0, 100, 10};
    // An area of 100 x 10 in a file of 640 x 480 leaves (640 - 100) / 2 = 270 blank pixels on the
    // left.
    setup_save_geometry(geometry, 640, 480, 100, 10);
    std::vector<std::string> lines = lines_of(save_eps_file(dir.file("m.eps"), geometry));
    // There are 23 lines before the pixel data, then one line per file row, then showpage.
    ASSERT_EQ(lines.size(), 23u + 480u + 1u);
    EXPECT_EQ(lines[11], "/rgbstr 1920 string def");
    // Each pixel takes six hex digits: 640 * 6 = 3840, while the string in the header counts
    // bytes, 640 * 3 = 1920.
    for (int r = 0; r < 480; ++r)
        ASSERT_EQ(lines[23 + r].size(), 3840u) << r;
    EXPECT_EQ(lines[23], std::string(3840, '0'));
    // Margin rows come first, so row 3 of the image is found pad_top lines further down.
    const std::string& area_row = lines[23 + geometry.pad_top + 3];
    EXPECT_EQ(area_row.substr(0, 6 * 270), std::string(6 * 270, '0'));
    EXPECT_EQ(area_row.substr(6 * 270, 12), "010203010203");
    EXPECT_EQ(lines.back(), "showpage");

    MemoryIndexRows narrow(100, 1);
    whole_image_geometry(geometry, narrow, 16);
    // The same geometry is set up anew without margins, so the line shrinks to the image's own 100
    // * 6 digits.
    EXPECT_EQ(lines_of(save_eps_file(dir.file("n.eps"), geometry))[23].size(), 600u);
}

TEST(EpsWriter, RowsLongerThanAPostScriptStringAreRefused)
{
    testkit::TempDir dir;
    // A PostScript string holds at most 65535 bytes. At three bytes per pixel 21845 pixels fill it
    // exactly, while 21846 would need 65538.
    MemoryIndexRows image(21846, 1);
    SaveGeometry geometry;
    whole_image_geometry(geometry, image, 256);
    save_eps_file(dir.file("w.eps"), geometry, result_not_supported);
    MemoryIndexRows widest(21845, 1);
    whole_image_geometry(geometry, widest, 256);
    save_eps_file(dir.file("w.eps"), geometry, result_ok);

    int handle = dos_open(dir.file("w.eps"), DosAccess::read);
    ASSERT_GE(handle, 0);
    // The geometry is the one just saved with success, so the error can only come from writing to
    // a handle opened for reading.
    EXPECT_EQ(write_eps(handle, geometry), result_io_error);
    dos_close(handle);
}

namespace {

// A board of 2 x 2 pixels whose values depend on row and column, so swapped channels, pixels or
// rows change the text that is written.
class PatternBoard : public BufferImage {
public:
    explicit PatternBoard(int format) : format_(format) {}
    int buffer_width() const override { return 2; }
    int buffer_height() const override { return 2; }
    int buffer_pixel_format() const override { return format_; }
    bool read_buffer_row(int row, std::uint8_t* destination) override
    {
        for (int x = 0; x < 2; ++x) {
            std::uint8_t* p = destination + x * buffer_pixel_bytes(format_);
            if (format_ == buffer_pixels_16) {
                // In the top row red is full, green equals the column and blue is 0; the bottom
                // row is white.
                store_u16(p, static_cast<std::uint16_t>(row == 0 ? (31 << 10) | (x << 5) : 0x7FFF));
            } else {
                p[0] = 0x10; // blue
                p[1] = static_cast<std::uint8_t>(row);
                p[2] = static_cast<std::uint8_t>(0xA0 + x); // red
                // The fourth byte is not a colour and must not turn up in the file.
                p[3] = 0xEE;
            }
        }
        return true;
    }

private:
    int format_;
};

} // namespace

TEST(EpsBufferWriter, ConvertsBoardPixelsToRgbUnderTheCapturedTitle)
{
    testkit::TempDir dir;
    for (int format : {buffer_pixels_16, buffer_pixels_32}) {
        PatternBoard board(format);
        int handle = dos_create(dir.file("b.eps"));
        ASSERT_GE(handle, 0);
        ASSERT_EQ(write_buffer_eps(handle, board), result_ok);
        // The file is closed before it is read back by name.
        dos_close(handle);
        std::vector<std::string> lines = lines_of(testkit::read_file(dir.file("b.eps")));
        ASSERT_EQ(lines.size(), 23u + 2 + 1);
        EXPECT_EQ(lines[2], "%%Title: NUVEK(tm) Captured Image");
        if (format == buffer_pixels_16) {
            // Five-bit values are multiplied by eight: 31 becomes f8, not ff, and green 1 in the
            // second pixel becomes 08.
            EXPECT_EQ(lines[23], "f80000f80800");
            EXPECT_EQ(lines[24], "f8f8f8f8f8f8");
        } else {
            // The board stores blue first, the file red first: bytes 10 00 A0 are written as
            // a00010.
            EXPECT_EQ(lines[23], "a00010a10010");
            EXPECT_EQ(lines[24], "a00110a10110");
        }
    }
}

// Ghostscript places the file by its bounding box and draws one device pixel
// per picture pixel at 72 dpi.
TEST(EpsInterop, GhostscriptDrawsTheSamePixels)
{
    // The text tests above still run where Ghostscript is not installed; only the drawing is
    // skipped.
    if (!testkit::have_program("gs"))
        GTEST_SKIP() << "Ghostscript missing";
    testkit::TempDir dir;
    picture_testing::IndexPicture picture = picture_testing::make_picture(31, 17, 256, 8);
    MemoryIndexRows rows = picture_testing::index_rows(picture);
    current_palette = picture.palette;
    SaveGeometry geometry;
    geometry.image = &rows;
    geometry.area = SaveArea{0, 0, 31, 17};
    // The four columns to spare split evenly. Of the three spare rows one goes above and two
    // below, so the picture starts at (2, 1) in the drawing.
    setup_save_geometry(geometry, 35, 20, 31, 17); // pads 2, 2, 1, 2
    save_eps_file(dir.file("g.eps"), geometry);
    ASSERT_TRUE(run_peer("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile='" +
                         dir.file("g.ppm") + "' '" + dir.file("g.eps") + "'"));
    RgbPicture drawn = read_ppm(dir.file("g.ppm"));
    // The sizes are asserted first, because the loops below read pixels by position.
    ASSERT_EQ(drawn.width, 35);
    ASSERT_EQ(drawn.height, 20);
    int worst = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 35; ++x) {
            // The picture covers columns 2 to 32 and rows 1 to 17; everything else must be black
            // margin.
            bool inside = x >= 2 && x < 33 && y >= 1 && y < 18;
            RgbTriple want = inside ? picture.color(x - 2, y - 1) : RgbTriple{};
            RgbTriple got = drawn.at(x, y);
            // Keeps the largest difference in a single channel, so one check at the end speaks for
            // all 700 pixels.
            worst = std::max({worst, std::abs(got.red - want.red), std::abs(got.green - want.green),
                              std::abs(got.blue - want.blue)});
        }
    // Ghostscript's colour handling may move a channel by a step or two.
    EXPECT_LE(worst, 2);
}

TEST(EpsInterop, GhostscriptDrawsTheBoardWritersPixels)
{
    if (!testkit::have_program("gs"))
        GTEST_SKIP() << "Ghostscript missing";
    testkit::TempDir dir;
    for (int format : {buffer_pixels_16, buffer_pixels_32}) {
        SCOPED_TRACE(format);
        PatternBoard board(format);
        int handle = dos_create(dir.file("b.eps"));
        ASSERT_GE(handle, 0);
        ASSERT_EQ(write_buffer_eps(handle, board), result_ok);
        dos_close(handle);
        ASSERT_TRUE(run_peer("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile='" +
                             dir.file("b.ppm") + "' '" + dir.file("b.eps") + "'"));
        RgbPicture drawn = read_ppm(dir.file("b.ppm"));
        ASSERT_EQ(drawn.width, 2);
        ASSERT_EQ(drawn.height, 2);
        int worst = 0;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                // The expected colours follow PatternBoard's formulas, with the five-bit channels
                // already multiplied by eight: 31 is 248 and the green of column x is 8 * x.
                RgbTriple want = format == buffer_pixels_16
                    ? (y == 0 ? RgbTriple{248, static_cast<std::uint8_t>(8 * x), 0} : RgbTriple{248, 248, 248})
                    : RgbTriple{static_cast<std::uint8_t>(0xA0 + x), static_cast<std::uint8_t>(y), 0x10};
                RgbTriple got = drawn.at(x, y);
                worst = std::max({worst, std::abs(got.red - want.red), std::abs(got.green - want.green),
                                  std::abs(got.blue - want.blue)});
            }
        EXPECT_LE(worst, 2);
    }
}
