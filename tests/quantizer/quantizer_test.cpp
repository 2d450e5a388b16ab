// The stages of the nuvekq quantizer on hand-computable cases.
#include "tools/quantizer/quantizer.h"
#include "tools/quantizer/render.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Checks the quantizer stage by stage on inputs small enough to work out by hand: histogram,
// popularity and median cut palettes, dither, sorting, mapping and output codes. make_list builds
// the colour list that the palette stages take, and rgb shortens the expected entries. Inputs are
// 5-bit while palette entries are on the 6-bit scale, so an unchanged colour appears doubled.
// Stages that print a counter write to a Console backed by a string.
struct NodeValues {
    int red, green, blue; // 5-bit
    std::uint32_t count;
};

ColorList make_list(std::initializer_list<NodeValues> nodes)
{
    ColorList list;
    list.nodes = std::make_unique<ColorNode[]>(nodes.size());
    for (const NodeValues& s : nodes) {
        // Red takes the top five bits, so {1, 0, 0} becomes key 1024 and {0, 1, 0} becomes 32.
        // Values above 31 would spill into the next channel.
        ColorKey key = static_cast<ColorKey>((s.red << 10) | (s.green << 5) | s.blue);
        list.nodes[static_cast<std::size_t>(list.size++)] =
            ColorNode{key, six_bit(key_red(key)), six_bit(key_green(key)), six_bit(key_blue(key)), s.count};
    }
    return list;
}

RgbTriple rgb(int r, int g, int b)
{
    return RgbTriple{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

TEST(QuantizerHistogram, ToleranceFromTheColourCount)
{
    // Both sides of each step are tested; 32768 is the number of possible 15-bit colours.
    const std::pair<int, int> cases[] = {{0, 0},    {999, 0},  {1000, 1}, {2199, 1}, {2200, 2},
                                         {3499, 2}, {3500, 3}, {4999, 3}, {5000, 4}, {32768, 4}};
    for (auto [colors, tolerance] : cases)
        EXPECT_EQ(automatic_combine_value(colors), tolerance) << colors;
}

TEST(QuantizerHistogram, ColourListInRecordOrder)
{
    ColorTable table;
    ASSERT_TRUE(table.allocate());
    table.cell(0x4001) = 3;
    table.cell(0x0001) = 70000; // more than a 16-bit cell holds
    table.cell(0x4000) = 1;
    table.cell(0x0002) = 2;
    ColorList list;
    ASSERT_EQ(build_color_list(table, list), 0);
    ASSERT_EQ(list.size, 4);
    // Not numeric order: 0x4000 comes before 0x0001, and 0x0001 and 0x4001 stand side by side.
    // Ties between equal counts depend on list order, so it must stay fixed.
    const ColorKey order[] = {0x4000, 0x0001, 0x4001, 0x0002};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.nodes[static_cast<std::size_t>(i)].key, order[i]);
    EXPECT_EQ(list.nodes[1].count, 70000u);
    EXPECT_EQ(list.nodes[0].red, 32); // 5-bit 16 on the 6-bit scale
}

TEST(QuantizerPopularity, MostFrequentFirstAndBlackBeyondTheColours)
{
    ColorList list = make_list({{1, 0, 0, 5}, {0, 1, 0, 9}, {0, 0, 1, 7}});
    QuantizerPalette palette{};
    // The return value is the number of merges, not of colours.
    EXPECT_EQ(popularity_palette(list, 5, false, 0, palette), 0);
    EXPECT_EQ(palette[0], rgb(0, 2, 0));
    EXPECT_EQ(palette[1], rgb(0, 0, 2));
    EXPECT_EQ(palette[2], rgb(2, 0, 0));
    EXPECT_EQ(palette[3], rgb(0, 0, 0));
    EXPECT_EQ(palette[4], rgb(0, 0, 0));
}

TEST(QuantizerPopularity, EqualCountsRankTheLaterColourFirst)
{
    // With equal counts the second node takes the first place.
    ColorList list = make_list({{1, 0, 0, 4}, {0, 1, 0, 4}});
    QuantizerPalette palette{};
    popularity_palette(list, 2, false, 0, palette);
    EXPECT_EQ(palette[0], rgb(0, 2, 0));
    EXPECT_EQ(palette[1], rgb(2, 0, 0));
}

TEST(QuantizerPopularity, ToleranceOneMergesNothingToleranceTwoMerges)
{
    // 6-bit (20, 20, 20) with 50 pixels and (22, 18, 22) with 30 pixels.
    ColorList list = make_list({{10, 10, 10, 50}, {11, 9, 11, 30}, {20, 20, 20, 5}});
    QuantizerPalette palette{};
    // The colours differ by 2 in each channel, so a tolerance of 1 keeps them apart.
    EXPECT_EQ(popularity_palette(list, 8, true, 1, palette), 0);
    EXPECT_EQ(palette[1], rgb(22, 18, 22));

    // Cleared so that entries of the previous call cannot satisfy the checks below.
    palette = {};
    EXPECT_EQ(popularity_palette(list, 8, true, 2, palette), 1);
    // w = 50 / 30 = 1: the mean of the two, and of their counts (40).
    EXPECT_EQ(palette[0], rgb(21, 19, 21));
    EXPECT_EQ(palette[1], rgb(40, 40, 40));
    EXPECT_EQ(palette[2], rgb(0, 0, 0));

    palette = {};
    EXPECT_EQ(popularity_palette(list, 8, false, 2, palette), 0) << "combining off";
}

TEST(QuantizerPopularity, MergeWeighsTheLargerCount)
{
    // 100 pixels of 6-bit 40 and 10 of 42: w = 10, (10 x 40 + 42) / 11 = 40,
    // count (10 x 100 + 10) / 11 = 91, which still ranks above 90.
    ColorList list = make_list({{20, 20, 20, 100}, {21, 21, 21, 10}, {0, 0, 0, 90}});
    QuantizerPalette palette{};
    EXPECT_EQ(popularity_palette(list, 4, true, 2, palette), 1);
    // Had the counts been averaged without weight, (100 + 10) / 2 = 55 would have fallen behind
    // the 90 black pixels.
    EXPECT_EQ(palette[0], rgb(40, 40, 40));
    EXPECT_EQ(palette[1], rgb(0, 0, 0));
}

TEST(QuantizerPopularity, CountEqualToTheLastEntryIsDroppedNotMerged)
{
    // Three entries: after the third the list is full and min_count is 8.
    // A fourth colour of 8 pixels next to entry 0 is dropped; with 9 it merges.
    for (std::uint32_t fourth : {8u, 9u}) {
        ColorList list = make_list({{0, 0, 0, 10}, {31, 0, 0, 9}, {0, 31, 0, 8}, {1, 1, 1, fourth}});
        QuantizerPalette palette{};
        int combines = popularity_palette(list, 3, true, 2, palette);
        // A full list looks at a new colour only when its count is above min_count. With 9 pixels
        // the merged count is (10 + 9) / 2 = 9, level with the second entry, and the merged colour
        // still keeps first place.
        EXPECT_EQ(combines, fourth == 8 ? 0 : 1);
        EXPECT_EQ(palette[0], fourth == 8 ? rgb(0, 0, 0) : rgb(1, 1, 1)) << "w = 1: (0 + 2) / 2 = 1";
        EXPECT_EQ(palette[2], rgb(0, 62, 0));
    }
}

TEST(QuantizerPopularity, OneColourNeverCombines)
{
    ColorList list = make_list({{0, 0, 0, 3}, {0, 0, 1, 5}});
    QuantizerPalette palette{};
    // The two blues differ by 2, well inside the tolerance of 4, yet with one palette entry the
    // more frequent colour simply replaces the other.
    EXPECT_EQ(popularity_palette(list, 1, true, 4, palette), 0);
    EXPECT_EQ(palette[0], rgb(0, 0, 2));
}

TEST(QuantizerMedianCut, EightBoxesFromManyColoursWithTheCounter)
{
    ColorList list;
    list.nodes = std::make_unique<ColorNode[]>(32768);
    // All 15-bit colours once each. The 6-bit fields are left at 0, as the median cut works from
    // the key.
    for (int key = 0; key < 32768; ++key)
        list.nodes[static_cast<std::size_t>(list.size++)] = ColorNode{static_cast<ColorKey>(key), 0, 0, 0, 1};
    QuantizerPalette palette{};
    std::string text;
    Console console(&text);
    EXPECT_EQ(median_cut_palette(list, 8, false, palette, console), 8);
    EXPECT_EQ(text, "Partitioning color space - total boxes =   1\b\b\b  1\b\b\b  2\b\b\b  4\b\b\b  8\n"
                    "Forming new palette....\n");
    // Equal ranges go to blue, and so do equal red and green ranges above
    // blue's: every cut is along blue.
    EXPECT_EQ(palette[0], rgb(31, 31, 3));
    // The eight boxes hold four blues each. The last has 28 to 31, mean 29.5, doubled to 59; red
    // and green average 15.5 and give 31.
    EXPECT_EQ(palette[7], rgb(31, 31, 59));
}

TEST(QuantizerMedianCut, BoxColourIsTwiceTheMeanOfTheFiveBitValues)
{
    ColorList list;
    list.nodes = std::make_unique<ColorNode[]>(1024);
    for (int g = 0; g < 32; ++g)
        for (int b = 0; b < 32; ++b)
            list.nodes[static_cast<std::size_t>(list.size++)] =
                ColorNode{static_cast<ColorKey>((31 << 10) | (g << 5) | b), 0, 0, 0, 1};
    QuantizerPalette palette{};
    std::string text;
    Console console(&text);
    EXPECT_EQ(median_cut_palette(list, 1, false, palette, console), 1);
    // Red is fixed at 31 and gives 62. Green and blue average 15.5, and 31 shows that the fraction
    // survives until after the doubling; rounding down first would give 30.
    EXPECT_EQ(palette[0], rgb(62, 31, 31));
}

TEST(QuantizerMedianCut, BiasedRangesChooseAnotherAxis)
{
    // Ranges R = 10, G = 8, B = 4: plain cuts red, biased weighs them 24, 38, 4
    // and cuts green.
    auto cut = [](bool biased) {
        ColorList list = make_list({{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 8, 0, 1}, {0, 0, 4, 1}});
        QuantizerPalette palette{};
        std::string text;
        Console console(&text);
        median_cut_palette(list, 2, biased, palette, console);
        return std::make_pair(palette[0], palette[1]);
    };
    // Each box gets two of the four colours. Here black and the green share the first: mean green
    // 4, doubled to 8. The red and the blue make (10, 0, 4).
    EXPECT_EQ(cut(false), std::make_pair(rgb(0, 8, 0), rgb(10, 0, 4)));
    // Cut along green, the first box holds black and the red, the second the green and the blue.
    EXPECT_EQ(cut(true), std::make_pair(rgb(10, 0, 0), rgb(0, 8, 4)));
}

TEST(QuantizerMedianCut, NoMoreBoxesThanColours)
{
    ColorList list = make_list({{1, 2, 3, 1}, {4, 5, 6, 1}, {7, 8, 9, 1}});
    QuantizerPalette palette{};
    // A marker in the first unused entry, to show that entries beyond the boxes are left
    // untouched.
    palette[3] = rgb(9, 9, 9);
    std::string text;
    Console console(&text);
    EXPECT_EQ(median_cut_palette(list, 8, false, palette, console), 3);
    EXPECT_EQ(palette[3], rgb(9, 9, 9));
    // A box with one colour gives that colour doubled: (1, 2, 3) becomes (2, 4, 6).
    EXPECT_EQ(palette[0], rgb(2, 4, 6));
}

TEST(QuantizerKessaDither, PaletteOnTheSixBitScale)
{
    QuantizerPalette palette{};
    kessa_dither_palette(palette);
    EXPECT_EQ(palette[1], rgb(0, 0, 42));
    EXPECT_EQ(palette[7], rgb(0, 0, 0));
    EXPECT_EQ(palette[8], rgb(63, 0, 0));
    EXPECT_EQ(palette[14], rgb(63, 63, 63));
    // Entry 15 repeats the white of 14; the dither tests below expect white pixels as 14.
    EXPECT_EQ(palette[15], rgb(63, 63, 63));
}

TEST(QuantizerKessaDither, BurkesSharesAddUpToTheError)
{
    EXPECT_EQ(burkes6(63), (BurkesShares{4, 8, 15, 16}));
    // Negative errors are not the mirror image of positive ones: 2 x -4 + 3 x -7 - 17 - 17 = -63,
    // whereas 63 splits into 2 x 4 + 3 x 8 + 15 + 16.
    EXPECT_EQ(burkes6(-63), (BurkesShares{-4, -7, -17, -17}));
    EXPECT_EQ(burkes6(4), (BurkesShares{0, 1, 0, 1}));
    EXPECT_EQ(burkes6(0), (BurkesShares{0, 0, 0, 0}));
    EXPECT_EQ(burkes6(-31), (BurkesShares{-2, -3, -9, -9}));
    EXPECT_EQ(burkes6(23), (BurkesShares{1, 3, 6, 6}));
    // The range covers every difference between two 6-bit values. A share sum that is off by one
    // would make the picture drift lighter or darker.
    for (int e = -63; e <= 63; ++e) {
        BurkesShares s = burkes6(e);
        // Two positions of w2, three of w4, one each of the w8 slots.
        EXPECT_EQ(2 * s.w2 + 3 * s.w4 + s.w8_right + s.w8_below, e) << e;
    }
}

TEST(QuantizerKessaDither, GreyRowBeginsWhiteBlackWhiteBlack)
{
    QuantizerPalette palette{};
    kessa_dither_palette(palette);
    KessaDitherRows rows;
    ASSERT_TRUE(rows.start(16, palette, kessa_first_entry, kessa_entries));
    std::vector<std::uint8_t> grey(16, 32), indices(16);
    // The same buffer serves as all three channels, which makes the row grey.
    rows.dither_row(grey.data(), grey.data(), grey.data(), indices.data());
    // 32 is 31 away from white and 32 from black, so white wins and leaves an error of -31.
    EXPECT_EQ(indices[0], 14);
    // The right-hand share of -31 is -9, so this pixel counts as 32 - 9 = 23 and goes to black.
    EXPECT_EQ(indices[1], 7);
    EXPECT_EQ(indices[2], 14);
    EXPECT_EQ(indices[3], 7);
    for (std::uint8_t index : indices)
        EXPECT_TRUE(index == 7 || index == 14);
    // The second row carries the first row's errors: it is not a copy.
    std::vector<std::uint8_t> second(16);
    rows.dither_row(grey.data(), grey.data(), grey.data(), second.data());
    EXPECT_NE(second, indices);
}

TEST(QuantizerKessaDither, OnePixelWideDropsSharesBesideTheRow)
{
    QuantizerPalette palette{};
    kessa_dither_palette(palette);
    KessaDitherRows rows;
    ASSERT_TRUE(rows.start(1, palette, kessa_first_entry, kessa_entries));
    std::uint8_t grey = 32, index = 0;
    rows.dither_row(&grey, &grey, &grey, &index);
    // As in the wider row, 32 goes to white with an error of -31.
    EXPECT_EQ(index, 14);
    // Only the share straight down reaches the next row: 32 - 9 = 23, black.
    rows.dither_row(&grey, &grey, &grey, &index);
    EXPECT_EQ(index, 7);
}

TEST(QuantizerSorting, AscendingBrightness)
{
    QuantizerPalette palette{};
    palette[0] = rgb(0, 63, 0);
    palette[1] = rgb(63, 0, 0);
    palette[2] = rgb(0, 0, 63);
    palette[3] = rgb(63, 63, 63);
    sort_palette_by_brightness(palette, 3);
    // Blue weighs least and green most; an unweighted sum would make all three equal.
    EXPECT_EQ(palette[0], rgb(0, 0, 63));
    EXPECT_EQ(palette[1], rgb(63, 0, 0));
    EXPECT_EQ(palette[2], rgb(0, 63, 0));
    EXPECT_EQ(palette[3], rgb(63, 63, 63)) << "entries past the colours stay";
}

TEST(QuantizerMapping, PlainSumOfSquaresAndTheLowerIndexOnTies)
{
    QuantizerPalette palette{};
    palette[0] = rgb(0, 0, 0);
    palette[1] = rgb(2, 2, 2);
    palette[2] = rgb(1, 1, 1);
    // The exact match has distance 0 and the others 3. Divided by 8 all would be 0, and the lowest
    // index would win instead.
    EXPECT_EQ(nearest_entry(palette, 0, 3, 1, 1, 1), 2) << "no division by 8 on this scale";
    EXPECT_EQ(nearest_entry(palette, 0, 2, 1, 1, 1), 0) << "equal distances: the lower index";
    // The search covers entries 1 and 2. Entry 2 is nearer to black, with 3 against 12, and is
    // reported as 1.
    EXPECT_EQ(nearest_entry(palette, 1, 2, 0, 0, 0), 1) << "relative to the first entry searched";
    palette[3] = rgb(63, 0, 0);
    EXPECT_EQ(nearest_entry(palette, 0, 4, 63, 63, 63), 3) << "2 x 63 x 63 against 3 x 61 x 61";
}

TEST(QuantizerMapping, TableAndItsCounter)
{
    ColorList list;
    list.nodes = std::make_unique<ColorNode[]>(250);
    for (int i = 0; i < 250; ++i) {
        // Keys from 0 to 24900 in steps of 100, all distinct and within 15 bits.
        ColorKey key = static_cast<ColorKey>(i * 100);
        list.nodes[static_cast<std::size_t>(list.size++)] =
            ColorNode{key, six_bit(key_red(key)), six_bit(key_green(key)), six_bit(key_blue(key)), 1};
    }
    QuantizerPalette palette{};
    // Exactly the 6-bit form of the last key, 24900, while key 0 matches the black of entry 0.
    palette[1] = rgb(48, 20, 8);
    ColorTable table;
    ASSERT_TRUE(table.allocate());
    std::string text;
    Console console(&text);
    build_mapping_table(list, table, palette, 2, console);
    // The counter is printed after each hundred colours, five characters wide over five
    // backspaces, so 250 colours end at 200.
    EXPECT_EQ(text, "Calculating color mapping table...     \b\b\b\b\b  100\b\b\b\b\b  200");
    EXPECT_EQ(table.cell(0), 0u);
    EXPECT_EQ(table.cell(24900), 1u); // 5-bit (24, 10, 4)
}

TEST(QuantizerOutput, EgaCodes)
{
    QuantizerPalette palette{};
    palette[0] = rgb(63, 63, 63);
    palette[1] = rgb(42, 42, 42);
    palette[2] = rgb(21, 0, 0);
    palette[3] = rgb(0, 0, 42);
    auto codes = ega_palette_codes(palette);
    // Each channel becomes two bits: 63 sets both, 42 the strong bit and 21 the weak one. Strong
    // bits are 0x07 and weak bits 0x38, so red at 21 gives 0x20.
    EXPECT_EQ(codes[0], 0x3F);
    EXPECT_EQ(codes[1], 0x07);
    EXPECT_EQ(codes[2], 0x20);
    EXPECT_EQ(codes[3], 0x01);
    EXPECT_EQ(codes[4], 0x00);
}

TEST(QuantizerOutput, PlanesOfARow)
{
    const std::uint8_t indices[10] = {1, 2, 4, 8, 15, 0, 0, 0, 3, 1};
    std::uint8_t plane[2];
    split_index_plane(indices, 10, 0, plane);
    // The first pixel is the highest bit. Of the first eight indices 1 and 15 have bit 0 set.
    EXPECT_EQ(plane[0], 0b10001000);
    // Indices 3 and 1 fill the top two bits, and the six unused bits must be 0.
    EXPECT_EQ(plane[1], 0b11000000);
    split_index_plane(indices, 10, 3, plane);
    // Bit 3 is set in the 8 and the 15, the fourth and fifth pixels.
    EXPECT_EQ(plane[0], 0b00011000);
    EXPECT_EQ(plane[1], 0);
}

} // namespace
