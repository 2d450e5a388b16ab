// scanconv end to end: the three planes into B, G, R pixels, the names, and
// the files it refuses, which stop the run and leave nothing behind.
#include "tests/tools/tool_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tool_fixtures;
using testkit::run_program;
using testkit::TempDir;

using Bytes = std::vector<std::uint8_t>;

TEST(Scanconv, PlanesBecomeTopDownPixels)
{
    TempDir dir;
    MicrotekFile scan;
    // With the default size of 2 x 1 the planes are red 10, 20, green 30, 40 and blue 50, 60. The
    // first pixel takes the first byte of each, in the order blue, green, red: 50, 30, 10.
    scan.planes = {10, 20, 30, 40, 50, 60};
    testkit::write_file(dir.file("scan.tif"), microtek_bytes(scan));
    MicrotekFile tall;
    tall.width = 3;
    tall.height = 2;
    // Each plane has six bytes in two rows of three, so a mix-up of width and height or a wrong
    // row order would show, which the single row above cannot reveal.
    tall.planes = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26};
    testkit::write_file(dir.file("tall"), microtek_bytes(tall));

    auto run = run_program("scanconv", {"scan.tif", "tall"}, dir.path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    // The output name is in capitals, with the extension replaced, or added when the input has
    // none.
    EXPECT_NE(run.output.find("Converting SCAN.TIF -> SCAN.TGA ...done.\nConverting TALL -> TALL.TGA ...done.\n"),
              std::string::npos)
        << run.output;
    Targa out = read_targa(dir.file("SCAN.TGA"));
    // Descriptor 0x20 marks the top row as first, so the rows keep the order they have in the
    // scan.
    EXPECT_EQ(out.header, plain_header(2, 1, 24, 0x20));
    EXPECT_EQ(out.pixels, (Bytes{50, 30, 10, 60, 40, 20}));
    Targa second = read_targa(dir.file("TALL.TGA"));
    EXPECT_EQ(second.pixels, (Bytes{21, 11, 1, 22, 12, 2, 23, 13, 3, 24, 14, 4, 25, 15, 5, 26, 16, 6}));
    if (testkit::have_program("convert")) {
        // ImageMagick's bytes are red, green, blue from the top row down, so this confirms that
        // another reader sees the colours and rows the right way round.
        EXPECT_EQ(imagemagick_rgb(dir.file("TALL.TGA")), (Bytes{1, 11, 21, 2, 12, 22, 3, 13, 23, 4, 14, 24, 5, 15, 25, 6, 16, 26}));
    }
}

TEST(Scanconv, RefusalsStopTheRun)
{
    TempDir dir;
    MicrotekFile good;
    good.planes = {1, 2, 3, 4, 5, 6};
    testkit::write_file(dir.file("good.tif"), microtek_bytes(good));
    // The refused scans are copies of the good one with a single property changed, so each refusal
    // has one possible cause.
    MicrotekFile interleaved = good;
    interleaved.planar = 1;
    testkit::write_file(dir.file("mixed.tif"), microtek_bytes(interleaved));
    MicrotekFile strips = good;
    strips.strip_count = 2;
    testkit::write_file(dir.file("strips.tif"), microtek_bytes(strips));
    MicrotekFile cut = good;
    // Five of the six plane bytes: the directory is still acceptable, and only the last blue byte
    // is missing.
    cut.planes.resize(5);
    testkit::write_file(dir.file("cut.tif"), microtek_bytes(cut));
    // For this input the output name is the input itself. Its three bytes must survive, which the
    // comparison after the loop confirms.
    testkit::write_file(dir.file("X.TGA"), {1, 2, 3});

    struct Case {
        std::vector<std::string> files;
        int status;
        std::string message;
        std::string left_alone;   // the output that must not exist
    };
    // The program's status is the low eight bits of the tool's own, so -1, -2 and -3 appear as
    // 255, 254 and 253. The case that converts good.tif must stay last: an earlier one requires
    // that GOOD.TGA does not exist.
    const Case cases[] = {
        {{}, 1, "usage: scanconv infile\n", ""},
        {{"missing.tif", "good.tif"}, 254, "Could not open input file.\n", "GOOD.TGA"},
        {{"mixed.tif"}, 255, "Converting MIXED.TIF -> MIXED.TGA ...\nInput file is of an unsupported type.\n", "MIXED.TGA"},
        {{"strips.tif", "good.tif"}, 255, "Input file is of an unsupported type.\n", "STRIPS.TGA"},
        {{"cut.tif"}, 255, "Input file is truncated.\n", "CUT.TGA"},
        {{"X.TGA"}, 253, "Could not open output file.\n", ""},
        {{"good.tif", "nodir/a.tif"}, 254, "Could not open input file.\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto run = run_program("scanconv", c.files, dir.path().string());
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // Cases with no output to look for leave this name empty and skip the check.
        if (!c.left_alone.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir.file(c.left_alone)));
        }
    }
    EXPECT_EQ(testkit::read_file(dir.file("X.TGA")), (Bytes{1, 2, 3}));
    // The first file of the last run was converted before the run stopped.
    EXPECT_EQ(read_targa(dir.file("GOOD.TGA")).pixels, (Bytes{5, 3, 1, 6, 4, 2}));
}
