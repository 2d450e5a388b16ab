// Median cut: axis choice, splitting, the means, the passes and the
// progress counter.
#include "engine/median_cut.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

namespace {

// Checks how colour records are cut into boxes and how the mean of each box becomes a palette
// entry. The helpers make records from 5-bit colours, set_records hands them to the rig, and
// median_cut_palette writes its entries from begin_location on. Spot colours are cut in a first
// pass, and the other colours share the entries it leaves. Order within the record list matters,
// because keys equal on the cut axis keep it.
ColorRecord record(ColorKey key, std::uint8_t in_spot = 1)
{
    const RgbTriple colour = key_color(key);
    return ColorRecord{key, colour.red, colour.green, colour.blue, 1, in_spot};
}

// The parts must lie within 0 to 31, as nothing is masked. key5(1, 2, 3) is 1024 + 64 + 3 = 0443h.
ColorKey key5(unsigned red, unsigned green, unsigned blue)
{
    return static_cast<ColorKey>((red << 10) | (green << 5) | blue);
}

} // namespace

TEST(MedianCut, AxisChoice)
{
    struct Case {
        int red, green, blue;
        bool biased;
        int axis;
    };
    // Red or green must be strictly the largest to be chosen, otherwise the cut is along blue. In
    // the first case red and green tie at 10, and blue wins with just 3. With the bias the extents
    // are weighed first, 8 times the extent being the index into the luma tables.
    const Case cases[] = {
        {10, 10, 3, false, 3},  // a tie goes to blue
        {10, 8, 4, false, 1},
        {10, 8, 4, true, 2},    // luma_red[80] 24, luma_green[64] 38, luma_blue[32] 4
        {3, 9, 2, false, 2},
        {5, 5, 5, false, 3},
        {31, 0, 0, true, 1},
        {0, 0, 31, true, 3},
        {0, 0, 0, false, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cut_axis(c.red, c.green, c.blue, c.biased), c.axis)
            << c.red << "," << c.green << "," << c.blue << (c.biased ? " biased" : "");
    // These are the weights behind the third case, where green 38 overtakes red 24 although red
    // has the wider extent.
    EXPECT_EQ(luma_red[80], 24);
    EXPECT_EQ(luma_green[64], 38);
    EXPECT_EQ(luma_blue[32], 4);
}

TEST(MedianCut, FewColoursGiveOneEntryEach)
{
    EngineRig rig(1, 1);
    rig.options.method = 1;
    rig.options.begin_location = 10;
    rig.options.target_size = 8;
    // A filler colour that none of the records yields marks the entries that were not written.
    for (RgbTriple& entry : rig.palette)
        entry = RgbTriple{7, 7, 7};
    rig.set_records({record(key5(1, 2, 3)), record(key5(20, 0, 0)), record(key5(0, 31, 31))});
    ASSERT_EQ(median_cut_palette(rig.engine), 0);
    std::vector<RgbTriple> written(rig.palette.begin() + 10, rig.palette.begin() + 13);
    // The order of the boxes is not under test here, so both sides are compared in order of red,
    // then green, then blue.
    std::sort(written.begin(), written.end(), [](RgbTriple a, RgbTriple b) { return a.red * 65536 + a.green * 256 + a.blue < b.red * 65536 + b.green * 256 + b.blue; });
    EXPECT_EQ(written, (std::vector<RgbTriple>{{0, 248, 248}, {8, 16, 24}, {160, 0, 0}}));
    // Entries 13 to 17 belong to the target but have no colour to hold, and they keep what they
    // had.
    for (int i = 13; i < 18; ++i)
        EXPECT_EQ(rig.palette[i], (RgbTriple{7, 7, 7})) << i;
    EXPECT_EQ(rig.palette[9], (RgbTriple{7, 7, 7}));
}

TEST(MedianCut, SplitsLowerHalfFirstAndMeansRoundDown)
{
    // Five keys along red (0, 1, 2, 3, 4): 3 lower and 2 higher.
    EngineRig rig(1, 1);
    rig.options.method = 1;
    rig.options.target_size = 2;
    // The records come unsorted, so the cut has to order them by red. With an odd number the
    // middle key goes to the lower box.
    rig.set_records({record(key5(4, 0, 0)), record(key5(0, 0, 0)), record(key5(3, 0, 0)), record(key5(1, 0, 0)),
                     record(key5(2, 0, 0))});
    ASSERT_EQ(median_cut_palette(rig.engine), 0);
    EXPECT_EQ(rig.palette[0], (RgbTriple{8, 0, 0}));        // 8 * 3 / 3
    EXPECT_EQ(rig.palette[1], (RgbTriple{28, 0, 0}));       // 8 * 7 / 2

    // 300 colours all with red 31 give red 248.
    std::vector<ColorRecord> reds;
    for (unsigned g = 0; g < 20; ++g)
        for (unsigned b = 0; b < 15; ++b)
            reds.push_back(record(key5(31, g, b)));
    // With a target of one entry nothing is cut, and the mean runs over all 300 records. 8 x 31 x
    // 300 is 74400, more than 16 bits hold.
    rig.options.target_size = 1;
    rig.set_records(reds);
    ASSERT_EQ(median_cut_palette(rig.engine), 0);
    EXPECT_EQ(rig.palette[0].red, 248);
    // The greens 0 to 19 occur equally often, so their mean is 8 x 190 / 20 = 76; the blues 0 to
    // 14 give 56.
    EXPECT_EQ(rig.palette[0].green, 8 * (19 * 20 / 2) / 20);
    EXPECT_EQ(rig.palette[0].blue, 8 * 7);
}

TEST(MedianCut, KeysEqualOnTheCutAxisKeepTheirRecordOrder)
{
    // 30 keys of red 0 and 10 of red 31: the cut falls inside the red-0
    // keys, and the first 20 of them in record order stay in the first box.
    EngineRig rig(1, 1);
    rig.options.method = 1;
    rig.options.target_size = 2;
    std::vector<ColorRecord> list;
    unsigned first_greens = 0, other_greens = 0;
    for (unsigned i = 0; i < 30; ++i) {
        // 7 and 30 share no factor, so this visits each green from 0 to 29 once, out of order.
        // Ordering the ties by green would thus change the means.
        const unsigned green = (7 * i) % 30;
        list.push_back(record(key5(0, green, 0)));
        (i < 20 ? first_greens : other_greens) += green;
    }
    for (unsigned i = 0; i < 10; ++i) {
        list.push_back(record(key5(31, 29 - i, 0)));
        other_greens += 29 - i;
    }
    rig.set_records(list);
    ASSERT_EQ(median_cut_palette(rig.engine), 0);
    // The first 20 greens add up to 280, which gives 112. Had the red-0 keys been sorted by green,
    // 0 to 19 would add up to 190 and give 76.
    EXPECT_EQ(rig.palette[0], (RgbTriple{0, static_cast<std::uint8_t>(8 * first_greens / 20), 0}));
    // The second box has 10 keys of red 0 and 10 of red 31, so red is 124; its greens add up to
    // 400 and give 160.
    EXPECT_EQ(rig.palette[1], (RgbTriple{8 * 31 * 10 / 20, static_cast<std::uint8_t>(8 * other_greens / 20), 0}));
}

TEST(MedianCut, SpotColoursFirstAndProgressCountsOn)
{
    EngineRig rig(1, 1);
    rig.options.method = 1;
    rig.options.begin_location = 4;
    rig.options.target_size = 16;
    std::vector<ColorRecord> list;
    list.push_back(record(key5(31, 0, 0), 1));
    list.push_back(record(key5(0, 31, 0), 1));
    for (unsigned i = 0; i < 1000; ++i)
        list.push_back(record(key5(i % 10, (i / 10) % 10, 10 + i / 100), 0));
    rig.set_records(list);
    ASSERT_EQ(median_cut_palette(rig.engine), 0);
    EXPECT_EQ(rig.palette[4], (RgbTriple{248, 0, 0}));
    EXPECT_EQ(rig.palette[5], (RgbTriple{0, 248, 0}));
    // The two spot colours took one entry each, and the 14 entries left over must not contain any
    // of their blue 0.
    for (int i = 6; i < 20; ++i)
        EXPECT_GE(rig.palette[i].blue, 80) << i;
    const std::vector<std::string> texts = rig.status.texts();
    // One line per walk; the second pass makes 14 boxes in 4 walks.
    EXPECT_EQ(texts, (std::vector<std::string>{"Partitioning color space...", "  1/ 16 complete", "  2/ 16 complete",
                                               "  3/ 16 complete", "  5/ 16 complete", "  9/ 16 complete",
                                               "Forming new palette..."}));
    // A line shows the count before its walk. The spot pass makes 1 cut, then the walks of the
    // second pass make 1, 2, 4 and 6, so the count goes 1, 2, 3, 5, 9 and ends at 15.
    EXPECT_EQ(rig.engine.cuts_shown, 15);
    for (std::size_t i = 1; i + 1 < texts.size(); ++i)
        EXPECT_FALSE(rig.status.lines[i].advance) << "progress lines replace each other";
}

TEST(MedianCut, PassWithoutColoursWritesNothing)
{
    // A marked area that holds no colour: the spot pass has nothing to cut.
    EngineRig rig(1, 1);
    rig.options.method = 2;
    rig.options.target_size = 4;
    for (RgbTriple& entry : rig.palette)
        entry = RgbTriple{7, 7, 7};
    rig.set_records({record(key5(1, 1, 1), 0), record(key5(9, 9, 9), 0)});
    ASSERT_EQ(rig.engine.spot_color_count, 0);
    ASSERT_EQ(median_cut_palette(rig.engine), 0);
    // The other colours start at entry 0, so the empty spot pass used up no entry. Two of the four
    // entries get written.
    EXPECT_EQ(rig.palette[0], (RgbTriple{8, 8, 8}));
    EXPECT_EQ(rig.palette[1], (RgbTriple{72, 72, 72}));
    EXPECT_EQ(rig.palette[2], (RgbTriple{7, 7, 7}));
}
