// VMG files: layout written, and what the decoder refuses.
#include "formats/format_codes.h"
#include "formats/vmg.h"
#include "tests/formats/picture_testing.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

using namespace picture_testing;

// Generated pictures are saved through write_vmg, and the bytes are checked at fixed offsets or
// fed back through decode_vmg into a PictureSink. The checks pin a 10-byte header, a palette of
// three bytes per colour, then the pixels: one byte each at 256 colours, four plane lines per row
// at 16. A two-colour save must fail and leave no bytes, and a picture smaller than its frame must
// come back with margins of index 0.
TEST(VmgWriter, SizesAndPaletteBytes)
{
    testkit::TempDir dir;
    IndexPicture picture = make_picture(320, 200, 256, 1);
    picture.palette[0] = RgbTriple{255, 128, 3};
    std::vector<std::uint8_t> file = save_picture(write_vmg, dir.file("a.vmg"), picture);
    ASSERT_EQ(file.size(), 10u + 768u + 64000u);
    // Width and height are stored low byte first, so 320 is 0x40, 1. Palette components drop their
    // low two bits: 255, 128, 3 become 63, 32, 0.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 13),
              (std::vector<std::uint8_t>{'R', 'I', 'X', '3', 0x40, 1, 200, 0, 0xAF, 0, 63, 32, 0}));
    EXPECT_EQ(file[10 + 768 + 5], picture.at(5, 0));

    // Width 9 with 16 colours: four plane lines of 2 bytes per row.
    IndexPicture sixteen = make_picture(9, 3, 16, 2);
    file = save_picture(write_vmg, dir.file("b.vmg"), sixteen);
    ASSERT_EQ(file.size(), 10u + 48u + 3u * 8u);
    EXPECT_EQ(file[8], 0xAB);
    // Row 0, plane 0: bit 0 of pixels 0..7, then pixel 8 in bit 7 of the second byte.
    std::uint8_t plane0 = 0;
    for (int x = 0; x < 8; ++x)
        plane0 = static_cast<std::uint8_t>(plane0 | ((sixteen.at(x, 0) & 1) << (7 - x)));
    EXPECT_EQ(file[58], plane0);
    // Equality also requires the seven unused bits after pixel 8 to be zero.
    EXPECT_EQ(file[59], (sixteen.at(8, 0) & 1) << 7);

    MemorySource source(file);
    PictureSink sink;
    ASSERT_EQ(decode_vmg(source, sink), 0);
    EXPECT_EQ(sink.picture.palette[0].red, (sixteen.palette[0].red >> 2) << 2);
}

TEST(VmgWriter, TwoColourImagesAreRefusedBeforeWriting)
{
    testkit::TempDir dir;
    IndexPicture picture = make_picture(4, 4, 2, 1);
    MemoryIndexRows rows = index_rows(picture);
    SaveGeometry geometry;
    whole_image_geometry(geometry, rows, 2);
    int result = 0;
    std::vector<std::uint8_t> file = save_file(write_vmg, dir.file("bw.vmg"), geometry, result);
    EXPECT_EQ(result, result_vmg_two_colors);
    EXPECT_TRUE(file.empty());
}

TEST(VmgWriter, MarginsShiftEveryRowByPadLeft)
{
    testkit::TempDir dir;
    IndexPicture picture = make_picture(5, 2, 16, 3);
    MemoryIndexRows rows = index_rows(picture);
    SaveGeometry geometry;
    geometry.image = &rows;
    geometry.area = SaveArea{0, 0, 5, 2};
    geometry.colors = 16;
    setup_save_geometry(geometry, 16, 4, 5, 2);   // pad_left 5, pad_top 1
    current_palette = picture.palette;
    // Starts as a non-zero value so that a result never set fails the assertion below.
    int result = -99;
    std::vector<std::uint8_t> file = save_file(write_vmg, dir.file("m.vmg"), geometry, result);
    ASSERT_EQ(result, 0);
    MemorySource source(file);
    PictureSink sink;
    ASSERT_EQ(decode_vmg(source, sink), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(sink.picture.at(x + 5, y + 1), picture.at(x, y));
    // The picture fills columns 5 to 9, so 4 and 10 are the margin pixels touching it on either
    // side.
    EXPECT_EQ(sink.picture.at(4, 1), 0);
    EXPECT_EQ(sink.picture.at(10, 1), 0);
}
