// PCX line coding, header fields and the writer.
#include "formats/pcx.h"

#include "formats/format_codes.h"
#include "index_image.h"
#include "platform/dos_files.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes encode(const Bytes& line)
{
    Bytes out(pcx_encoded_line_limit(line.size()));
    out.resize(pcx_encode_line(line.data(), line.size(), out.data()));
    return out;
}

// Writes the picture with write_pcx and returns the file's bytes.
Bytes write_to_bytes(const std::string& path, SaveGeometry& geometry, int expected = result_ok)
{
    int handle = dos_create(path);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(write_pcx(handle, geometry), expected);
    EXPECT_EQ(dos_close(handle), 0);
    return testkit::read_file(path);
}

} // namespace

TEST(PcxLine, EncodesRunsLiteralsAndHighBytes)
{
    struct Case {
        Bytes line;
        Bytes encoded;
    };
    const std::vector<Case> cases = {
        {Bytes(64, 5), {0xFF, 5, 5}},          // runs stop at 63
        {{0xE0}, {0xC1, 0xE0}},                // a lone high byte needs a count
        {{0xC0}, {0xC1, 0xC0}},
        {{0xC5, 0xC5}, {0xC2, 0xC5}},
        {{1, 2, 2, 3}, {1, 0xC2, 2, 3}},
        {{0xBF}, {0xBF}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(c.line), c.encoded);
}

TEST(PcxLine, WorstCaseFillsTheLimitExactly)
{
    Bytes line;
    for (int i = 0; i < 100; ++i)
        line.push_back(static_cast<std::uint8_t>(0xC0 + (i & 1)));
    EXPECT_EQ(encode(line).size(), pcx_encoded_line_limit(line.size()));
}

TEST(PcxHeader, HundredTwentyEightLittleEndianBytesRoundTrip)
{
    PcxHeader header;
    header.x_max = 0x1234;
    header.y_max = 480;
    header.planes = 4;
    header.bytes_per_line = 81;
    header.palette16[47] = 9;
    ByteWriter writer;
    write_pcx_header_fields(writer, header);
    ASSERT_EQ(writer.size(), 128u);
    EXPECT_EQ(writer.data()[8], 0x34);
    EXPECT_EQ(writer.data()[9], 0x12);
    EXPECT_EQ(writer.data()[63], 9);
    EXPECT_EQ(writer.data()[65], 4);
    EXPECT_EQ(writer.data()[66], 81);
    ByteReader reader(writer.data());
    PcxHeader back;
    ASSERT_TRUE(read_pcx_header_fields(reader, back));
    EXPECT_EQ(back, header);
    ByteReader short_reader(std::span(writer.data()).first(127));
    EXPECT_FALSE(read_pcx_header_fields(short_reader, back));
}

TEST(PcxWriter, ResolutionFieldsFollowTheFileSize)
{
    testkit::TempDir dir;
    struct Case {
        int width, height, horizontal, vertical;
    };
    for (Case c : {Case{640, 480, 640, 480}, Case{641, 10, 800, 480}, Case{320, 200, 320, 200}, Case{321, 200, 640, 480}}) {
        MemoryIndexRows image(c.width, c.height);
        SaveGeometry geometry;
        whole_image_geometry(geometry, image, 256);
        Bytes file = write_to_bytes(dir.file("r.pcx"), geometry);
        ASSERT_GT(file.size(), 128u + 769u);
        EXPECT_EQ(load_u16(&file[12]), c.horizontal) << c.width << "x" << c.height;
        EXPECT_EQ(load_u16(&file[14]), c.vertical);
    }
}

TEST(PcxWriter, WritesHeaderLinesAndTrailerOfA256ColourImage)
{
    testkit::TempDir dir;
    MemoryIndexRows image(3, 2);
    image.at(0, 0) = 1; image.at(1, 0) = 1; image.at(2, 0) = 0xC8;
    image.at(0, 1) = 7; image.at(1, 1) = 8; image.at(2, 1) = 9;
    current_palette.fill(RgbTriple{});
    current_palette[1] = RgbTriple{10, 20, 30};
    current_palette[255] = RgbTriple{1, 2, 3};
    SaveGeometry geometry;
    whole_image_geometry(geometry, image, 256);
    Bytes file = write_to_bytes(dir.file("a.pcx"), geometry);
    ASSERT_EQ(file.size(), 128u + 4 + 3 + 769);
    EXPECT_EQ(file[0], 0x0A);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(file[3], 8);
    EXPECT_EQ(load_u16(&file[4]), 1);
    EXPECT_EQ(load_u16(&file[6]), 1);
    EXPECT_EQ(load_u16(&file[8]), 3);
    EXPECT_EQ(load_u16(&file[10]), 2);
    EXPECT_EQ(file[65], 1);
    EXPECT_EQ(load_u16(&file[66]), 3);
    EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 135), (Bytes{0xC2, 1, 0xC1, 0xC8, 7, 8, 9}));
    EXPECT_EQ(file[135], 0x0C);
    EXPECT_EQ(file[136 + 3], 10);
    EXPECT_EQ(file[136 + 5], 30);
    EXPECT_EQ(file.back(), 3);
}

TEST(PcxWriter, SixteenColourLinesAreFourBitPlanesPaddedWithZeroBits)
{
    testkit::TempDir dir;
    MemoryIndexRows image(9, 1);
    for (int x = 0; x < 9; ++x)
        image.at(x, 0) = 15;
    current_palette[2] = RgbTriple{200, 100, 50};
    SaveGeometry geometry;
    geometry.screen_width = 640;
    geometry.screen_height = 350;
    whole_image_geometry(geometry, image, 16);
    Bytes file = write_to_bytes(dir.file("b.pcx"), geometry);
    EXPECT_EQ(file[3], 1);
    EXPECT_EQ(file[65], 4);
    EXPECT_EQ(load_u16(&file[66]), 2);
    EXPECT_EQ(load_u16(&file[12]), 640);
    EXPECT_EQ(load_u16(&file[14]), 350);
    EXPECT_EQ(file[16 + 6], 200);
    // Each plane line FFh 80h: the high byte needs a count, 80h stands alone.
    Bytes plane{0xC1, 0xFF, 0x80};
    Bytes expected;
    for (int k = 0; k < 4; ++k)
        expected.insert(expected.end(), plane.begin(), plane.end());
    EXPECT_EQ(Bytes(file.begin() + 128, file.end()), expected);
}

TEST(PcxWriter, FailedRowReadOrWriteIsReported)
{
    testkit::TempDir dir;
    MemoryIndexRows image(4, 4);
    image.failing_row = 2;
    SaveGeometry geometry;
    whole_image_geometry(geometry, image, 256);
    write_to_bytes(dir.file("c.pcx"), geometry, result_io_error);

    image.failing_row = -1;
    int handle = dos_open(dir.file("c.pcx"), DosAccess::read);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(write_pcx(handle, geometry), result_io_error);
    dos_close(handle);
}
