// Colour keys, table cells, the spot mask, records, option blocks, brightness.
#include "engine/color_types.h"

#include <gtest/gtest.h>

// Pins the exact bit and byte layouts of the colour engine's small types, along with its name
// lists and brightness tables. A colour becomes a 15-bit key with five bits a channel, and that
// key addresses both the cells of a ColorTable and the bits of a SpotMask. Records and option
// blocks are packed to bytes and read back, so a changed field order or width shows up here.
TEST(ColorKey, WhiteAndChannelsRoundTrip)
{
    EXPECT_EQ(make_key(255, 255, 255), 0x7FFF);
    EXPECT_EQ(key_color(0x7FFF), (RgbTriple{248, 248, 248}));
    // The low three bits of each channel are lost: 200, 100 and 50 become 25, 12 and 6, and come
    // back as 200, 96 and 48.
    ColorKey key = make_key(200, 100, 50);
    EXPECT_EQ(key_red(key), 200u >> 3);
    EXPECT_EQ(key_green(key), 100u >> 3);
    EXPECT_EQ(key_blue(key), 50u >> 3);
    EXPECT_EQ(key_color(key), (RgbTriple{200 & 0xF8, 100 & 0xF8, 50 & 0xF8}));
}

TEST(ColorTable, Bit15IgnoredAndKey4000InSecondHalf)
{
    ColorTable table;
    ASSERT_TRUE(table.allocate());
    // 9234h is 1234h with bit 15 set, so both must reach one cell.
    table_cell(table, 0x1234) = 7;
    EXPECT_EQ(table_cell(table, 0x9234), 7u);
    // Half 1, cell 0: the 16385th cell of the table.
    table_cell(table, 0x4000) = 9;
    EXPECT_EQ(table.cells[16384], 9u);
    EXPECT_EQ(table.cells[0], 0u);
}

TEST(ColorTable, CellsHoldCountsAbove65535)
{
    ColorTable table;
    ASSERT_TRUE(table.allocate());
    for (int i = 0; i < 70000; ++i)
        ++table.cell(0x0421);
    // A 16-bit cell would have wrapped to 4464. Records hold only 16 bits, so record_count stops
    // at 65535 instead of wrapping.
    EXPECT_EQ(table.cell(0x0421), 70000u);
    EXPECT_EQ(record_count(70000), 65535);
    EXPECT_EQ(record_count(65536), 65535);
    EXPECT_EQ(record_count(1), 1);
}

TEST(SpotMask, LowestKeyOfEachByteIsItsTopBit)
{
    SpotMask mask;
    // Key 8 lies in byte 8 / 8 = 1 at bit 80h >> 0; key 7FFFh lies in byte 4095 at 80h >> 7 = 01h.
    mask.set(8);
    EXPECT_EQ(mask.bits[1], 0x80);
    EXPECT_TRUE(spot_bit(mask, 8));
    EXPECT_FALSE(spot_bit(mask, 9));
    mask.set(0x7FFF);
    EXPECT_EQ(mask.bits[4095], 0x01);
    mask.set_all();
    EXPECT_TRUE(spot_bit(mask, 12345));
}

TEST(ColorRecord, TenBytesRoundTrip)
{
    ColorRecord record{0x4321, 128, 64, 8, 65535, 1};
    std::uint8_t row[color_record_bytes];
    pack_color_record(record, row);
    EXPECT_EQ(row[0], 0x21);
    EXPECT_EQ(row[1], 0x43);
    ColorRecord back = unpack_color_record(row);
    EXPECT_EQ(back.key, record.key);
    EXPECT_EQ(back.red, 128);
    EXPECT_EQ(back.green, 64);
    EXPECT_EQ(back.blue, 8);
    EXPECT_EQ(back.count, 65535);
    EXPECT_EQ(back.in_spot, 1);
}

TEST(OptionSet, TwentySixLittleEndianBytesInFieldOrder)
{
    // Thirteen 16-bit fields make the 26 bytes, so the fifth field starts at byte 8 and the last
    // at byte 24.
    OptionSet options{1, 2, 3, 4, 256, 5, 1, 0, 2, 6, 1, 3, -1};
    std::uint8_t bytes[option_set_bytes];
    write_option_set(options, bytes);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[8], 0x00);  // target_size 256 = 00h 01h
    EXPECT_EQ(bytes[9], 0x01);
    EXPECT_EQ(bytes[24], 0xFF); // background -1
    EXPECT_EQ(bytes[25], 0xFF);
    EXPECT_EQ(read_option_set(bytes), options);
}

TEST(Names, AsTheOptionsSummaryShowsThem)
{
    EXPECT_EQ(reduction_method_name(0), "Mod. Popularity");
    EXPECT_EQ(reduction_method_name(6), "KessaDither Pal.");
    EXPECT_EQ(reduction_method_name(8), "Custom Palette");
    // A number past the last method gives an empty name.
    EXPECT_EQ(reduction_method_name(9), "");
    EXPECT_EQ(sort_key_name(2), "Saturation");
    EXPECT_EQ(dither_filter_name(5), "Jarvis et al.");
    EXPECT_EQ(dither_filter_name(6), "Fast Filter");
}

// The exact sum means equal channels give back their own level: 38 + 75 + 15 = 128. Rounding each
// table on its own would not guarantee that.
TEST(Brightness, TablesAddUpToTheIndex)
{
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(luma_red[i] + luma_green[i] + luma_blue[i], i) << i;
    EXPECT_EQ(luma_red[128], 38);
    EXPECT_EQ(luma_green[128], 75);
    EXPECT_EQ(luma_blue[128], 15);
    EXPECT_EQ(luma_red[255], 76);
    EXPECT_EQ(luma_green[255], 150);
    EXPECT_EQ(luma_red[1], 0);
    EXPECT_EQ(luma_red[2], 1);
    // Within about one unit of 0.299, 0.587 and 0.114.
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(luma_red[i], 0.299 * i, 1.51) << i;
        EXPECT_NEAR(luma_green[i], 0.587 * i, 1.51) << i;
    }
}
