// convimg end to end: the command line, the names and result lines, and
// palette pictures written by ImageMagick converted pixel for pixel as
// ImageMagick converts them.
#include "tests/tools/tool_fixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <sstream>

using namespace tool_fixtures;
using testkit::run_program;
using testkit::run_shell;
using testkit::TempDir;

namespace {

// Every case looks for this text as a substring of the output, so a run may print other lines
// around it. The cases that expect it also expect status 1, while a run in which a file failed
// ends with 2.
const char* const usage_line = "Usage: convimg [options] filename(s)...\n";

// A small picture of 16 colours in ImageMagick's own formats.
bool make_peer_pictures(const TempDir& dir)
{
    // False means either that convert is missing or that one of its two commands failed; callers
    // skip their test in both cases.
    if (!testkit::have_program("convert"))
        return false;
    // Each shell command changes into the temporary directory first, so the picture names after it
    // can stay relative. The single quotes keep a path with blanks in one piece.
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // The sizes are odd on purpose of the row layouts: 29 pixels of 4 bits take 14 and a half
    // bytes, so a row ends inside a byte. The fixed seed gives the plasma picture the same pixels
    // on each run, and the two sizes tell the pictures apart.
    return run_shell(cd + "convert -size 29x11 gradient:red-blue -swirl 90 -colors 16 PNG8:p16.png").status == 0
        && run_shell(cd + "convert -seed 3 -size 23x9 plasma:fractal -colors 200 PNG8:p256.png").status == 0;
}

} // namespace

TEST(Convimg, CommandLineAndNames)
{
    TempDir dir;
    // The file exists, so the refusal of a.b.pcx below comes from its name with two dots and not
    // from a failed open.
    testkit::write_text(dir.file("a.b.pcx"), "not looked at");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    };
    // X.PCX is not created. Its two cases still end with the usage and status 1, not with a failed
    // open and status 2, which shows that the options are judged before a file is touched.
    const Case cases[] = {
        {{}, 1, usage_line},
        {{"/24"}, 1, usage_line},
        {{"/8", "X.PCX"}, 1, usage_line},
        {{"/24x", "X.PCX"}, 1, usage_line},
        // A run in which any file failed ends with status 2.
        {{"noname"}, 2, "NONAME : File is of an unknown type.\n"},
        {{"a.b.pcx"}, 2, "A.B.PCX : File is of an unknown type.\n"},
        {{"picture.bmp"}, 2, "PICTURE.BMP : File is of an unknown type.\n"},
        // A host path is a name, not an option.
        {{"/nowhere/b.gif"}, 2, "/NOWHERE/B.GIF : Could not open input file.\n"},
        {{"/32", "missing.gif", "dir.gif/x"}, 2,
         "MISSING.GIF : Could not open input file.\nDIR.GIF/X : File is of an unknown type.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        auto run = run_program("convimg", c.arguments, dir.path().string());
        EXPECT_EQ(run.status, c.status);
        // Only the presence of the expected lines is tested; for the two-file case they are one
        // string, so they must also follow each other in the order of the arguments.
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    }
    // A refused name must not leave an output either, under the name the picture would have had.
    EXPECT_FALSE(std::filesystem::exists(dir.file("A.B.TGA")));
}

TEST(Convimg, GifFromImageMagickMatchesItsOwnConversion)
{
    TempDir dir;
    if (!make_peer_pictures(dir))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // The commands are joined with &&, so one status covers the whole chain: the first failure
    // ends it and the test stops here instead of reporting a missing input later.
    ASSERT_EQ(run_shell(cd + "convert p16.png GIF87:a.gif && convert p256.png GIF87:b.gif"
                             " && convert p256.png -interlace GIF GIF87:c.gif").status, 0);
    auto run = run_program("convimg", {"/24", "a.gif", "b.gif", "c.gif"}, dir.path().string());
    ASSERT_EQ(run.status, 0);
    // The three lines are searched as one string, which fixes their order and allows nothing
    // between them. Names typed in lower case are shown, and the outputs named, in upper case.
    EXPECT_NE(run.output.find("A.GIF -> A.TGA (T24) : Converted OK.\n"
                              "B.GIF -> B.TGA (T24) : Converted OK.\n"
                              "C.GIF -> C.TGA (T24) : Converted OK.\n"),
              std::string::npos)
        << run.output;
    // ImageMagick decodes both sides, the converted Targa and the GIF it was made from, so the
    // comparison is of final colours and does not depend on how either file orders its rows or its
    // palette.
    EXPECT_EQ(imagemagick_rgb(dir.file("A.TGA")), imagemagick_rgb(dir.file("a.gif")));
    EXPECT_EQ(imagemagick_rgb(dir.file("B.TGA")), imagemagick_rgb(dir.file("b.gif")));
    // Interlacing changes only the order of the rows in the file.
    EXPECT_EQ(testkit::read_file(dir.file("C.TGA")), testkit::read_file(dir.file("B.TGA")));

    Targa out = read_targa(dir.file("B.TGA"));
    EXPECT_EQ(out.header, plain_header(23, 9, 24, 0));
}

TEST(Convimg, Gif89aFromGifsicleGivesItsFirstFrameAndSaysTheRestWereSkipped)
{
    TempDir dir;
    if (!make_peer_pictures(dir) || !testkit::have_program("gifsicle"))
        GTEST_SKIP() << "ImageMagick or gifsicle is not installed";
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // The comment and the transparent index give one.gif extension blocks that a plain GIF87a does
    // not have. anim.gif gets three frames, the first and last from a.gif and the middle one from
    // b.gif.
    ASSERT_EQ(run_shell(cd + "convert p16.png GIF87:a.gif && convert p256.png GIF87:b.gif"
                             " && gifsicle --comment hello --transparent 2 a.gif > one.gif"
                             " && gifsicle --loopcount=forever a.gif b.gif a.gif > anim.gif 2>/dev/null").status, 0);
    auto run = run_program("convimg", {"/24", "one.gif", "anim.gif"}, dir.path().string());
    // Leaving out the later frames is not a failure: the run still ends with status 0.
    ASSERT_EQ(run.status, 0) << run.output;
    // The note about the skipped images follows the result line of the file it belongs to. Of the
    // 3 frames one is converted, so the count given is 3 - 1 = 2.
    EXPECT_NE(run.output.find("ONE.GIF -> ONE.TGA (T24) : Converted OK.\n"
                              "ANIM.GIF -> ANIM.TGA (T24) : Converted OK.\n"
                              "     Only the first image was converted; 2 more were skipped.\n"),
              std::string::npos)
        << run.output;
    // The transparent index keeps its colour.
    EXPECT_EQ(imagemagick_rgb(dir.file("ONE.TGA")), imagemagick_rgb(dir.file("a.gif")));
    // The first frame is a.gif, 29 x 11 pixels; b.gif is 23 x 9 and has other colours, so
    // converting the second frame, or drawing it over the first, would show here.
    EXPECT_EQ(imagemagick_rgb(dir.file("ANIM.TGA")), imagemagick_rgb(dir.file("a.gif")));
}

TEST(Convimg, DepthsAndTruncatedInput)
{
    TempDir dir;
    if (!make_peer_pictures(dir))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    ASSERT_EQ(run_shell(cd + "convert p256.png GIF87:b.gif").status, 0);
    // These are the expected colours for both depths: three bytes per pixel, red first, with the
    // top row first.
    std::vector<std::uint8_t> rgb = imagemagick_rgb(dir.file("b.gif"));
    // 23 * 9 * 3 = 621 bytes. The loops below index into this vector with raw pointers, so a wrong
    // size has to end the test here.
    ASSERT_EQ(rgb.size(), 23u * 9u * 3u);

    // Both passes write the same B.TGA. The second replaces the output of the first, so each
    // result is read and compared before the next run.
    for (int depth : {16, 32}) {
        SCOPED_TRACE(depth);
        // 16 bits is the default.
        std::vector<std::string> arguments{"b.gif"};
        // The option is put in front of the name, giving "/32", "b.gif"; the 16-bit pass runs with
        // the name alone.
        if (depth == 32)
            arguments.insert(arguments.begin(), "/32");
        ASSERT_EQ(run_program("convimg", arguments, dir.path().string()).status, 0);
        Targa out = read_targa(dir.file("B.TGA"));
        EXPECT_EQ(out.header, plain_header(23, 9, depth, 0));
        // 2 bytes per pixel at 16 bits and 4 at 32, so the pixel data must be 414 or 828 bytes
        // long.
        const std::size_t bytes = static_cast<std::size_t>(depth / 8);
        ASSERT_EQ(out.pixels.size(), 23u * 9u * bytes);
        // Bottom row first in the file; ImageMagick's rows are from the top.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 23; ++x) {
                // The row is counted from the other end: for y = 0 the factor is 8, so at 16 bits
                // the top left pixel lies at byte 8 * 23 * 2 = 368, and for y = 8 the row starts
                // at byte 0.
                const std::uint8_t* p = out.pixels.data() + (static_cast<std::size_t>(8 - y) * 23 + x) * bytes;
                const std::uint8_t* q = rgb.data() + (static_cast<std::size_t>(y) * 23 + x) * 3;
                // A 16-bit pixel is compared as one stored word with what make_key gives for the
                // three 8-bit channels. A 32-bit pixel is stored as blue, green, red and a fourth
                // byte that must be 0.
                if (depth == 16)
                    ASSERT_EQ(load_u16(p), make_key(q[0], q[1], q[2])) << x << "," << y;
                else
                    ASSERT_EQ((std::vector<std::uint8_t>(p, p + 4)), (std::vector<std::uint8_t>{q[2], q[1], q[0], 0}));
            }
    }

    std::vector<std::uint8_t> gif = testkit::read_file(dir.file("b.gif"));
    // The first half still begins with the GIF signature, so the file is recognised and the
    // failure comes from the data that ends too early.
    gif.resize(gif.size() / 2);
    testkit::write_file(dir.file("cut.gif"), gif);
    // One good file and one that fails: the run fails.
    auto run = run_program("convimg", {"b.gif", "cut.gif"}, dir.path().string());
    // The run has no depth option, hence T16. The second colon belongs to a conversion that had
    // begun when it failed; files refused for their type, in the tests further down, show only
    // one.
    EXPECT_NE(run.output.find("CUT.GIF -> CUT.TGA (T16) : : Input file is truncated.\n"), std::string::npos)
        << run.output;
    // The good file comes first and is converted, but the later failure still decides the status
    // of the whole run.
    EXPECT_EQ(run.status, 2);
    // The result line has already named CUT.TGA, yet a conversion that fails halfway must not
    // leave that file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("CUT.TGA")));
}


TEST(Convimg, PcxFromPeersMatchesTheirConversion)
{
    TempDir dir;
    if (!make_peer_pictures(dir))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    ASSERT_EQ(run_shell(cd + "convert p256.png b.pcx").status, 0);

    // The rows hold 0 to 8, 5 to 13, and 10 to 15 followed by 0 to 2, so all 16 indices occur and
    // a swapped bit plane or row changes the picture. A width of 9 also needs one pixel beyond a
    // full byte in each plane.
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x)
            indices.push_back(static_cast<std::uint8_t>((x + 5 * y) % 16));
    // Entry i is (16i, 255 - 16i, 5i): entry 1 is 16, 239, 5 and entry 15 is 240, 15, 75. The
    // three channels run differently, so exchanged channels cannot go unnoticed.
    std::vector<std::uint8_t> colors;
    for (int i = 0; i < 16; ++i)
        colors.insert(colors.end(), {static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16),
                                     static_cast<std::uint8_t>(i * 5)});
    testkit::write_file(dir.file("d.pcx"), four_plane_pcx(9, 3, indices, colors));

    auto run = run_program("convimg", {"/24", "b.pcx", "d.pcx"}, dir.path().string());
    EXPECT_NE(run.output.find("B.PCX -> B.TGA (T24) : Converted OK.\nD.PCX -> D.TGA (T24) : Converted OK.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(imagemagick_rgb(dir.file("B.TGA")), imagemagick_rgb(dir.file("b.pcx")));

    // The 16 header colours, bottom row first.
    Targa out = read_targa(dir.file("D.TGA"));
    // 9 * 3 pixels of 3 bytes are 81; the pointer arithmetic below relies on it.
    ASSERT_EQ(out.pixels.size(), 9u * 3u * 3u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
            const int i = (x + 5 * y) % 16;
            // Pixel (0, 1) has index 5 and lies at byte (1 * 9 + 0) * 3 = 27. The bytes there must
            // be 25, 175, 80: blue 5 * 5, green 255 - 80, red 5 * 16.
            const std::uint8_t* p = out.pixels.data() + (static_cast<std::size_t>(2 - y) * 9 + x) * 3;
            ASSERT_EQ((std::vector<std::uint8_t>(p, p + 3)),
                      (std::vector<std::uint8_t>{static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(255 - i * 16),
                                                 static_cast<std::uint8_t>(i * 16)}))
                << x << "," << y;
        }
    // A second opinion from netpbm, where it is installed: the expected values above come from the
    // same arrays that built the file, while pcxtoppm reads the file on its own.
    if (testkit::have_program("pcxtoppm")) {
        // The plain PNM text starts with three lines for the kind, the size and the largest value;
        // tail drops them so that only the samples remain.
        auto peer = run_shell(cd + "pcxtoppm d.pcx | pnmtopnm -plain | tail -n +4");
        // -auto-orient applies the orientation recorded for the Targa, so that the rows run from
        // the top as they do in the output of pcxtoppm. -compress none makes the PPM plain text.
        auto ours = run_shell(cd + "convert D.TGA -auto-orient -compress none ppm:- | tail -n +4");
        ASSERT_EQ(peer.status, 0);
        std::istringstream a(peer.output), b(ours.output);
        // Reading whitespace-separated numbers makes the comparison independent of where each
        // program breaks its lines.
        std::vector<int> peer_values{std::istream_iterator<int>(a), {}}, our_values{std::istream_iterator<int>(b), {}};
        // The status of a pipeline is that of its last command, tail, so a failed pcxtoppm would
        // pass the status check. The count of 81 catches that, and keeps two empty lists from
        // comparing equal.
        ASSERT_EQ(peer_values.size(), 9u * 3u * 3u);
        EXPECT_EQ(our_values, peer_values);
    }
}

namespace {

// Palette entry i of the hand-made pictures, in 6-bit units.
std::uint8_t six_bit(int i, int channel) { return static_cast<std::uint8_t>((i * 7 + channel * 21) % 64); }

std::vector<std::uint8_t> six_bit_palette(int colors)
{
    // The bytes go entry by entry, red, green, blue; entry 1 is 7, 28, 49. Values stay in 0 to 63,
    // and the colours repeat after 64 entries because 7 * 64 is a multiple of 64.
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < colors; ++i)
        for (int c = 0; c < 3; ++c)
            palette.push_back(six_bit(i, c));
    return palette;
}

// Checks a 24-bit convimg output against the indices and the 6-bit palette.
void expect_six_bit_picture(const Targa& out, int width, int height, const std::vector<std::uint8_t>& indices)
{
    // A failed ASSERT in this helper returns only from the helper; the calling test goes on with
    // its next picture.
    ASSERT_EQ(out.header, plain_header(width, height, 24, 0));
    ASSERT_EQ(out.pixels.size(), static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int i = indices[static_cast<std::size_t>(y * width + x)];
            // The indices are listed from the top row, the Targa rows from the bottom, so row y is
            // looked up at height - 1 - y. With a height of 4, row 0 is the last one in the file.
            const std::uint8_t* p = out.pixels.data() + (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
            // A 6-bit value is widened by multiplying by 4, so 63 becomes 252 and not 255. For
            // index 1 the file holds 196, 112, 28, blue first.
            ASSERT_EQ(p[2], six_bit(i, 0) * 4) << x << "," << y;
            ASSERT_EQ(p[1], six_bit(i, 1) * 4) << x << "," << y;
            ASSERT_EQ(p[0], six_bit(i, 2) * 4) << x << "," << y;
        }
}

} // namespace

TEST(Convimg, VmgAndPicPictures)
{
    TempDir dir;
    std::vector<std::uint8_t> wide, small;
    for (int i = 0; i < 11 * 4; ++i) {
        // The values stay within 2 to 255: i = 0 gives 4, i = 1 gives 41, and i = 7 wraps round to
        // 9. The values 0 and 1 do not occur. The same list serves the PIC below.
        wide.push_back(static_cast<std::uint8_t>((i * 37 + 2) % 254 + 2));
        small.push_back(static_cast<std::uint8_t>(i % 16));
    }
    // a.vmg and c.pic get the same indices and palette, so two different formats must end in the
    // same picture. b.vmg has a palette of 16 entries, and its indices stay below 16.
    testkit::write_file(dir.file("a.vmg"), vmg_file(11, 4, 256, wide, six_bit_palette(256)));
    testkit::write_file(dir.file("b.vmg"), vmg_file(11, 4, 16, small, six_bit_palette(16)));
    testkit::write_file(dir.file("c.pic"), pic_file(11, 4, wide, six_bit_palette(256)));
    std::vector<std::uint8_t> cut = vmg_file(11, 4, 256, wide, six_bit_palette(256));
    // Only the last 5 bytes go. The header and the palette at the front are whole, so the
    // conversion starts and then runs out of data.
    cut.resize(cut.size() - 5);
    testkit::write_file(dir.file("cut.vmg"), cut);
    auto run = run_program("convimg", {"/24", "a.vmg", "b.vmg", "c.pic", "cut.vmg"}, dir.path().string());
    EXPECT_NE(run.output.find("A.VMG -> A.TGA (T24) : Converted OK.\n"
                              "B.VMG -> B.TGA (T24) : Converted OK.\n"
                              "C.PIC -> C.TGA (T24) : Converted OK.\n"
                              "CUT.VMG -> CUT.TGA (T24) : : Input file is truncated.\n"),
              std::string::npos)
        << run.output;
    expect_six_bit_picture(read_targa(dir.file("A.TGA")), 11, 4, wide);
    expect_six_bit_picture(read_targa(dir.file("B.TGA")), 11, 4, small);
    expect_six_bit_picture(read_targa(dir.file("C.TGA")), 11, 4, wide);
    EXPECT_FALSE(std::filesystem::exists(dir.file("CUT.TGA")));
}

TEST(Convimg, PaletteTiffFromImageMagickMatchesItsOwnConversion)
{
    TempDir dir;
    if (!make_peer_pictures(dir))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // The two files hold 8-bit and 4-bit indices. At 4 bits a row of 29 pixels fills 15 bytes,
    // with half of the last one unused.
    ASSERT_EQ(run_shell(cd + "convert p256.png -type palette -depth 8 -compress none a.tif"
                             " && convert p16.png -type palette -depth 4 -compress none b.tif").status, 0);
    auto run = run_program("convimg", {"/24", "a.tif", "b.tif"}, dir.path().string());
    EXPECT_NE(run.output.find("A.TIF -> A.TGA (T24) : Converted OK.\nB.TIF -> B.TGA (T24) : Converted OK.\n"),
              std::string::npos)
        << run.output;
    // The reference is the TIFF itself and not the PNG it came from, so a colour changed while
    // writing the TIFF does not count against convimg.
    EXPECT_EQ(imagemagick_rgb(dir.file("A.TGA")), imagemagick_rgb(dir.file("a.tif")));
    EXPECT_EQ(imagemagick_rgb(dir.file("B.TGA")), imagemagick_rgb(dir.file("b.tif")));
}

TEST(Convimg, PcxAndGifInOneRunAndSixteenBitDefault)
{
    TempDir dir;
    if (!make_peer_pictures(dir))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // Here the names on disk are in upper case already, unlike the lower-case inputs of the other
    // tests; the result lines must look the same.
    ASSERT_EQ(run_shell(cd + "convert p256.png A.PCX && convert p16.png GIF87:B.GIF").status, 0);
    auto run = run_program("convimg", {"/24", "A.PCX", "B.GIF"}, dir.path().string());
    EXPECT_NE(run.output.find("A.PCX -> A.TGA (T24) : Converted OK.\nB.GIF -> B.TGA (T24) : Converted OK.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(read_targa(dir.file("A.TGA")).header.pixel_depth, 24);
    EXPECT_EQ(read_targa(dir.file("B.TGA")).header.pixel_depth, 24);

    // Without an option a 4-plane PCX gives 16-bit pixels from its header colours.
    std::vector<std::uint8_t> colors;
    // Entry i is (17i, 8i, 200): red covers 0 to 255, green 0 to 120, and blue stays fixed.
    for (int i = 0; i < 16; ++i)
        colors.insert(colors.end(), {static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(i * 8), 200});
    // The ten pixels count down from index 15 to index 6.
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < 10; ++i)
        indices.push_back(static_cast<std::uint8_t>(15 - i));
    testkit::write_file(dir.file("c.pcx"), four_plane_pcx(10, 1, indices, colors));
    run = run_program("convimg", {"c.pcx"}, dir.path().string());
    EXPECT_NE(run.output.find("C.PCX -> C.TGA (T16) : Converted OK.\n"), std::string::npos) << run.output;
    Targa out = read_targa(dir.file("C.TGA"));
    EXPECT_EQ(out.header, plain_header(10, 1, 16, 0));
    ASSERT_EQ(out.pixels.size(), 20u);
    for (int x = 0; x < 10; ++x) {
        const int i = 15 - x;
        // Pixel 0 has index 15 and must be make_key(255, 120, 200). With a single row the
        // bottom-first order plays no part, so the offset is just 2 * x.
        EXPECT_EQ(load_u16(&out.pixels[static_cast<std::size_t>(2 * x)]), make_key(i * 17, i * 8, 200)) << x;
    }
}

TEST(Convimg, PaletteTiffInOtherByteOrdersCompressionsAndTilesThroughLibtiffAndNetpbmFiles)
{
    TempDir dir;
    if (!make_peer_pictures(dir) || !testkit::have_program("tiffcp") || !testkit::have_program("pnmtotiff"))
        GTEST_SKIP() << "ImageMagick, tiffcp or netpbm is not installed";
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // a, b, c and d hold 8, 4, 2 and 1 bits per index, and the peers repack them. -B writes
    // big-endian files, and tiles of 16 x 16 need two across for both widths, the second partly
    // padding. With 3 rows per strip, 11 rows make strips of 3, 3, 3 and 2.
    ASSERT_EQ(run_shell(cd + "convert p256.png -type palette -depth 8 -compress none a.tif"
                             " && convert p16.png -type palette -depth 4 -compress none b.tif"
                             " && convert p16.png -colors 4 -type palette -depth 2 -compress none c.tif"
                             " && convert p16.png -colors 2 -type palette -depth 1 -compress none d.tif"
                             " && tiffcp -c lzw a.tif lzw.tif && tiffcp -c zip a.tif zip.tif"
                             " && tiffcp -c packbits b.tif packbits.tif && tiffcp -B a.tif mm.tif"
                             " && tiffcp -B -c lzw b.tif mm_lzw.tif && tiffcp -B c.tif mm2.tif"
                             " && tiffcp -c lzw d.tif lzw1.tif && tiffcp -t -w 16 -l 16 a.tif tiled.tif"
                             " && tiffcp -B -c zip -t -w 16 -l 16 b.tif mm_tiled.tif"
                             " && convert p16.png p16.ppm && pnmtotiff -lzw p16.ppm > netpbm_lzw.tif"
                             " && pnmtotiff -packbits -rowsperstrip=3 p16.ppm > netpbm_pb.tif"
                             " && pamtogif -comment netpbm p16.ppm > netpbm89a.gif").status, 0)
        << "the peers could not make the files";
    // The uncompressed sources are left out. d.tif in particular is refused further down, while
    // lzw1.tif, the same 1-bit picture compressed with LZW, must convert.
    const std::vector<std::string> files = {"lzw.tif",  "zip.tif",   "packbits.tif", "mm.tif",        "mm_lzw.tif",
                                            "mm2.tif",  "lzw1.tif",  "tiled.tif",    "mm_tiled.tif",  "netpbm_lzw.tif",
                                            "netpbm_pb.tif", "netpbm89a.gif"};
    std::vector<std::string> arguments = {"/24"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    auto run = run_program("convimg", arguments, dir.path().string());
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string upper;
        for (char c : file)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Each name ends in a dot and three letters, so dropping 4 characters leaves the base:
        // LZW.TIF gives LZW. The bases are all different, so no output of this run replaces
        // another.
        const std::string base = upper.substr(0, upper.size() - 4);
        EXPECT_NE(run.output.find(upper + " -> " + base + ".TGA (T24) : Converted OK.\n"), std::string::npos)
            << run.output;
        EXPECT_EQ(imagemagick_rgb(dir.file(base + ".TGA")), imagemagick_rgb(dir.file(file)));
    }

    // A damaged compressed picture leaves nothing behind; pictures that are not
    // palette pictures stay refused; a plain 1-bit file is still the described
    // decoder's to refuse.
    std::vector<std::uint8_t> lzw = testkit::read_file(dir.file("lzw.tif"));
    // tiffcp writes the strip first, the directory after it.
    for (std::size_t i = 16; i < 120; ++i)
        lzw[i] = static_cast<std::uint8_t>(i * 7);
    testkit::write_file(dir.file("bad.tif"), lzw);
    ASSERT_EQ(run_shell(cd + "convert p256.png -colorspace gray -compress lzw gray.tif"
                             " && convert p256.png -type truecolor -compress lzw rgb.tif").status, 0);
    run = run_program("convimg", {"/24", "bad.tif", "gray.tif", "rgb.tif", "d.tif"}, dir.path().string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("BAD.TIF -> BAD.TGA (T24) : : Not a valid image file.\n"), std::string::npos)
        << run.output;
    // These three are refused for their type, so the message follows a single colon; the damaged
    // file above got as far as decoding and shows two.
    for (const char* name : {"GRAY", "RGB", "D"})
        EXPECT_NE(run.output.find(std::string(name) + ".TIF -> " + name
                                  + ".TGA (T24) : Input file is of an unsupported type.\n"),
                  std::string::npos)
            << run.output;
    for (const char* name : {"BAD.TGA", "GRAY.TGA", "RGB.TGA", "D.TGA"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
}

TEST(Convimg, PalettePngOfEveryDepthMatchesThePeers)
{
    TempDir dir;
    if (!make_peer_pictures(dir) || !testkit::have_program("pnmtopng"))
        GTEST_SKIP() << "ImageMagick or netpbm is not installed";
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // The defined bit depths force 1, 2 and 4 bits per index, where the encoder might otherwise
    // choose its own; i8.png adds interlacing and netpbm.png another encoder. rgb.png has no
    // palette and is kept for the refusal below.
    ASSERT_EQ(run_shell(cd + "convert p16.png -colors 2 -define png:bit-depth=1 PNG8:d1.png"
                             " && convert p16.png -colors 4 -define png:bit-depth=2 PNG8:d2.png"
                             " && convert p16.png -define png:bit-depth=4 PNG8:d4.png"
                             " && convert p256.png -interlace PNG PNG8:i8.png"
                             " && convert p16.png p16.ppm && pnmtopng p16.ppm > netpbm.png"
                             " && convert p16.png PNG24:rgb.png").status, 0)
        << "the peers could not make the files";
    const std::vector<std::string> files = {"p256.png", "d1.png", "d2.png", "d4.png", "i8.png", "netpbm.png"};
    // The lambda is called on the spot and yields "/24" followed by the six names, so a single run
    // converts them all.
    auto run = run_program("convimg", [&] {
        std::vector<std::string> arguments{"/24"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        return arguments;
    }(), dir.path().string());
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string shown = file;
        for (char& c : shown)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string stem = shown.substr(0, shown.find('.'));
        EXPECT_NE(run.output.find(shown + " -> " + stem + ".TGA (T24) : Converted OK.\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(imagemagick_rgb(dir.file(stem + ".TGA")), imagemagick_rgb(dir.file(file)));
    }

    // An RGB PNG is refused, a cut one is truncated; neither leaves a file.
    std::vector<std::uint8_t> cut = testkit::read_file(dir.file("p256.png"));
    // The first two thirds keep the signature and the header at the front, so the file is still
    // recognised as a PNG.
    cut.resize(cut.size() * 2 / 3);
    testkit::write_file(dir.file("cut.png"), cut);
    run = run_program("convimg", {"rgb.png", "cut.png"}, dir.path().string());
    EXPECT_NE(run.output.find("RGB.PNG -> RGB.TGA (T16) : Input file is of an unsupported type.\n"
                              "CUT.PNG -> CUT.TGA (T16) : : Input file is truncated.\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("RGB.TGA")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("CUT.TGA")));
}
