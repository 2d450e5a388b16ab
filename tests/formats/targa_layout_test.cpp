// The TARGA header, pixel layouts and packet headers.
#include "formats/targa.h"

#include <gtest/gtest.h>

TEST(TargaHeader, EighteenLittleEndianBytesRoundTrip)
{
    TargaHeader header;
    header.id_length = 23;
    header.color_map_type = 1;
    header.image_type = targa_true_color;
    header.color_map_length = 256;
    header.color_map_entry_bits = 24;
    // The two bytes differ, so a swapped byte order shows at offsets 12 and 13 below.
    header.width = 0x1234;
    header.height = 480;
    header.pixel_depth = 24;
    header.descriptor = 0x20;
    ByteWriter writer;
    write_targa_header_fields(writer, header);
    ASSERT_EQ(writer.size(), 18u);
    EXPECT_EQ(writer.data()[12], 0x34);
    EXPECT_EQ(writer.data()[13], 0x12);
    EXPECT_EQ(writer.data()[17], 0x20);

    ByteReader reader(writer.data());
    TargaHeader back;
    ASSERT_TRUE(read_targa_header_fields(reader, back));
    // Compares the whole header, which covers the fields that are not checked byte by byte above.
    EXPECT_EQ(back, header);
    // Header, 23 ID bytes, 256 three-byte map entries.
    EXPECT_EQ(targa_data_offset(back), 809u);
    EXPECT_TRUE(targa_top_first(back));
}

TEST(TargaHeader, ShortHeaderFails)
{
    std::vector<std::uint8_t> bytes(17, 0);
    ByteReader reader(bytes);
    TargaHeader header;
    EXPECT_FALSE(read_targa_header_fields(reader, header));
}

TEST(TargaPixels, LayoutsAndIgnoredAttributeBit)
{
    const std::uint8_t word[] = {0x21, 0x04};    // 0421h: 1, 1, 1
    const std::uint8_t marked[] = {0x21, 0x84};  // the same with bit 15 set
    EXPECT_EQ(targa_pixel_key(word, 2), 0x0421);
    EXPECT_EQ(targa_pixel_key(marked, 2), 0x0421);
    // Pixels are stored blue, green, red, so the expected colour lists these bytes in reverse.
    const std::uint8_t bgr[] = {10, 20, 255};
    EXPECT_EQ(targa_pixel_color(bgr, 3), (RgbTriple{255, 20, 10}));
    EXPECT_EQ(targa_pixel_key(bgr, 3), make_key(255, 20, 10));
    // The fourth byte is 0 here and must not affect the key, which equals that of the 3-byte
    // pixel.
    const std::uint8_t bgra[] = {10, 20, 255, 0};
    EXPECT_EQ(targa_pixel_key(bgra, 4), make_key(255, 20, 10));
}

TEST(TargaPackets, HeaderBytes)
{
    struct Case { std::uint8_t header; int pixels; bool run; };
    // The top bit marks a run and the low seven bits hold the count less one: 0xFF is a run of 127
    // + 1 = 128 pixels.
    for (Case c : {Case{0x80, 1, true}, Case{0x7F, 128, false}, Case{0xFF, 128, true}, Case{0x00, 1, false}}) {
        EXPECT_EQ(targa_packet_pixels(c.header), c.pixels);
        EXPECT_EQ(targa_packet_is_run(c.header), c.run);
    }
    EXPECT_EQ(targa_run_header(128), 0xFF);
    EXPECT_EQ(targa_raw_header(3), 0x02);
}

TEST(ByteReader, ReadsPastTheEndGiveZerosAndFail)
{
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    ByteReader reader(bytes);
    EXPECT_EQ(reader.u16(), 0x0201);
    EXPECT_FALSE(reader.failed());
    // One byte is left: it becomes the low byte, and the missing high byte reads as 0. The reader
    // reports failure from then on.
    EXPECT_EQ(reader.u16(), 0x0003);
    EXPECT_TRUE(reader.failed());
    // Filled with 9 to show that the missing fourth byte is written as 0 and not left untouched.
    std::uint8_t out[4] = {9, 9, 9, 9};
    ByteReader second(bytes);
    second.bytes(out, 4);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 0);
    EXPECT_TRUE(second.failed());
}
