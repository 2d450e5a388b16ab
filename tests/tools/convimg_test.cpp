// convimg end to end: the command line, the names and result lines, and
// palette pictures written by ImageMagick converted pixel for pixel as
// ImageMagick converts them.
#include "tests/tools/tool_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tool_fixtures;
using testkit::run_program;
using testkit::run_shell;
using testkit::TempDir;

namespace {

const char* const usage_line = "Usage: convimg [options] filename(s)...\n";

// A small picture of 16 colours in ImageMagick's own formats.
bool make_peer_pictures(const TempDir& dir)
{
    if (!testkit::have_program("convert"))
        return false;
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    return run_shell(cd + "convert -size 29x11 gradient:red-blue -swirl 90 -colors 16 PNG8:p16.png").status == 0
        && run_shell(cd + "convert -size 23x9 plasma:fractal -seed 3 -colors 200 PNG8:p256.png").status == 0;
}

} // namespace

TEST(Convimg, CommandLineAndNames)
{
    TempDir dir;
    testkit::write_text(dir.file("a.b.pcx"), "not looked at");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {{}, 1, usage_line},
        {{"/24"}, 1, usage_line},
        {{"/8", "X.PCX"}, 1, usage_line},
        {{"/24x", "X.PCX"}, 1, usage_line},
        {{"noname"}, 0, "NONAME : File is of an unknown type.\n"},
        {{"a.b.pcx"}, 0, "A.B.PCX : File is of an unknown type.\n"},
        {{"picture.bmp"}, 0, "PICTURE.BMP : File is of an unknown type.\n"},
        {{"/32", "missing.gif", "dir.gif/x"}, 0,
         "MISSING.GIF : Could not open input file.\nDIR.GIF/X : File is of an unknown type.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        auto run = run_program("convimg", c.arguments, dir.path().string());
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("A.B.TGA")));
}

TEST(Convimg, GifFromImageMagickMatchesItsOwnConversion)
{
    TempDir dir;
    if (!make_peer_pictures(dir))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    ASSERT_EQ(run_shell(cd + "convert p16.png GIF87:a.gif && convert p256.png GIF87:b.gif"
                             " && convert p256.png -interlace GIF GIF87:c.gif").status, 0);
    auto run = run_program("convimg", {"/24", "a.gif", "b.gif", "c.gif"}, dir.path().string());
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("A.GIF -> A.TGA (T24) : Converted OK.\n"
                              "B.GIF -> B.TGA (T24) : Converted OK.\n"
                              "C.GIF -> C.TGA (T24) : Converted OK.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(imagemagick_rgb(dir.file("A.TGA")), imagemagick_rgb(dir.file("a.gif")));
    EXPECT_EQ(imagemagick_rgb(dir.file("B.TGA")), imagemagick_rgb(dir.file("b.gif")));
    // Interlacing changes only the order of the rows in the file.
    EXPECT_EQ(testkit::read_file(dir.file("C.TGA")), testkit::read_file(dir.file("B.TGA")));

    Targa out = read_targa(dir.file("B.TGA"));
    EXPECT_EQ(out.header, plain_header(23, 9, 24, 0));
}

TEST(Convimg, DepthsAndTruncatedInput)
{
    TempDir dir;
    if (!make_peer_pictures(dir))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    ASSERT_EQ(run_shell(cd + "convert p256.png GIF87:b.gif").status, 0);
    std::vector<std::uint8_t> rgb = imagemagick_rgb(dir.file("b.gif"));
    ASSERT_EQ(rgb.size(), 23u * 9u * 3u);

    for (int depth : {16, 32}) {
        SCOPED_TRACE(depth);
        // 16 bits is the default.
        std::vector<std::string> arguments{"b.gif"};
        if (depth == 32)
            arguments.insert(arguments.begin(), "/32");
        ASSERT_EQ(run_program("convimg", arguments, dir.path().string()).status, 0);
        Targa out = read_targa(dir.file("B.TGA"));
        EXPECT_EQ(out.header, plain_header(23, 9, depth, 0));
        const std::size_t bytes = static_cast<std::size_t>(depth / 8);
        ASSERT_EQ(out.pixels.size(), 23u * 9u * bytes);
        // Bottom row first in the file; ImageMagick's rows are from the top.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 23; ++x) {
                const std::uint8_t* p = out.pixels.data() + (static_cast<std::size_t>(8 - y) * 23 + x) * bytes;
                const std::uint8_t* q = rgb.data() + (static_cast<std::size_t>(y) * 23 + x) * 3;
                if (depth == 16)
                    ASSERT_EQ(load_u16(p), make_key(q[0], q[1], q[2])) << x << "," << y;
                else
                    ASSERT_EQ((std::vector<std::uint8_t>(p, p + 4)), (std::vector<std::uint8_t>{q[2], q[1], q[0], 0}));
            }
    }

    std::vector<std::uint8_t> gif = testkit::read_file(dir.file("b.gif"));
    gif.resize(gif.size() / 2);
    testkit::write_file(dir.file("cut.gif"), gif);
    auto run = run_program("convimg", {"cut.gif"}, dir.path().string());
    EXPECT_NE(run.output.find("CUT.GIF -> CUT.TGA (T16) : : Input file is truncated.\n"), std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("CUT.TGA")));
}
