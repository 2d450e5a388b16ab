// Modified popularity: ranking, ties, combining and the two passes.
#include "engine/popularity.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

namespace {

// Takes the channels from key_color(key), so the record always agrees with its key and the tests
// can compare a palette entry with key_color of the same key. Unless told otherwise the record
// counts as a spot colour.
ColorRecord record(ColorKey key, std::uint16_t count, std::uint8_t in_spot = 1)
{
    const RgbTriple colour = key_color(key);
    return ColorRecord{key, colour.red, colour.green, colour.blue, count, in_spot};
}

// Works the other way round from record(): the key is made from the channels, which are stored as
// given. Tests that need exact distances between colours use this one.
ColorRecord colour_record(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint16_t count,
                          std::uint8_t in_spot = 1)
{
    return ColorRecord{make_key(red, green, blue), red, green, blue, count, in_spot};
}

} // namespace

TEST(MergePopular, WeightedMeansOfColourAndCount)
{
    struct Case {
        PopularEntry entry, colour, expected;
    };
    // In the first case 50 / 30 gives weight 1, so the result is a plain mean: (96 + 88) / 2 = 92
    // for green and (50 + 30) / 2 = 40 for the count. Divisions drop the fraction: in the last
    // case 255 * 65535 / 65536 is just below 255 and gives 254. The count there needs 65535 *
    // 65535 = 4294836225, more than a signed 32-bit integer holds.
    const Case cases[] = {
        {{50, 96, 96, 96}, {30, 104, 88, 104}, {40, 100, 92, 100}},  // w = 1
        {{100, 0, 0, 0}, {10, 110, 220, 11}, {91, 10, 20, 1}},       // w = 10: 1010 / 11 = 91
        {{10, 110, 220, 11}, {100, 0, 0, 0}, {91, 10, 20, 1}},       // the larger count leads either way
        {{65535, 255, 255, 255}, {1, 0, 0, 0}, {65534, 254, 254, 254}}, // products beyond 32 bits
    };
    for (const Case& c : cases) {
        // merge_popular changes its first argument in place, so each const case is copied first.
        PopularEntry entry = c.entry;
        merge_popular(entry, c.colour);
        EXPECT_EQ(entry.count, c.expected.count);
        EXPECT_EQ(entry.red, c.expected.red);
        EXPECT_EQ(entry.green, c.expected.green);
        EXPECT_EQ(entry.blue, c.expected.blue);
    }
}

TEST(Popularity, RanksByCountAndLeavesTheRestBlack)
{
    EngineRig rig(1, 1);
    rig.options.target_size = 8;
    // The marker (1,1,1) tells entries the run sets to black from entries it never writes.
    for (RgbTriple& entry : rig.palette)
        entry = RgbTriple{1, 1, 1};
    rig.set_records({record(0x0010, 5), record(0x0400, 50), record(0x0011, 20), record(0x7000, 1), record(0x7FFF, 30)});
    ASSERT_EQ(popularity_palette(rig.engine), 0);
    EXPECT_EQ(rig.palette[0], key_color(0x0400));
    EXPECT_EQ(rig.palette[1], key_color(0x7FFF));
    EXPECT_EQ(rig.palette[2], key_color(0x0011));
    EXPECT_EQ(rig.palette[3], key_color(0x0010));
    EXPECT_EQ(rig.palette[4], key_color(0x7000));
    // Five records for eight places: entries 5 to 7 must be written black, while entry 8 lies past
    // target_size and keeps its marker.
    for (int i = 5; i < 8; ++i)
        EXPECT_EQ(rig.palette[i], (RgbTriple{})) << i;
    EXPECT_EQ(rig.palette[8], (RgbTriple{1, 1, 1}));
    EXPECT_EQ(rig.status.texts(), (std::vector<std::string>{"Forming new palette..."}));
}

TEST(Popularity, TiesGoToTheLaterRecord)
{
    EngineRig rig(1, 1);
    rig.options.target_size = 2;
    rig.set_records({record(0x0000, 7), record(0x0001, 7)});
    popularity_palette(rig.engine);
    EXPECT_EQ(rig.palette[0], key_color(0x0001));
    EXPECT_EQ(rig.palette[1], key_color(0x0000));

    // A full list takes a newcomer only when its count is strictly greater
    // than the last entry's.
    rig.options.target_size = 2;
    // Keys 1 and 2 fill the list with counts 9 and 5. Key 3 also has 5, which is not greater than
    // the last entry's, so it is dropped although a tie favours the later record while there is
    // room. Key 4 with 6 then pushes key 2 out.
    rig.set_records({record(1, 9), record(2, 5), record(3, 5), record(4, 6)});
    popularity_palette(rig.engine);
    EXPECT_EQ(rig.palette[0], key_color(1));
    EXPECT_EQ(rig.palette[1], key_color(4));
}

TEST(Popularity, CombiningRules)
{
    // The two colours differ by 8 in every channel, which range 2 still reaches and range 1 does
    // not. Mode 0 merges nothing, even with range 4.
    struct Case {
        int mode, range;
        bool merges;
    };
    // Combine +-2 merges (96,96,96) and (104,88,104); +-1, Auto's 0 or 1 do not.
    const Case cases[] = {{2, 2, true}, {1, 2, true}, {2, 1, false}, {1, 1, false}, {1, 0, false}, {0, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " range " << c.range);
        EngineRig rig(1, 1);
        rig.options.target_size = 4;
        rig.options.combine_mode = static_cast<std::int16_t>(c.mode);
        rig.options.combine_range = static_cast<std::int16_t>(c.range);
        rig.set_records({colour_record(96, 96, 96, 50), colour_record(104, 88, 104, 30)});
        // The pass returns how many records it merged into an entry already listed.
        const int combines = popularity_pass(rig.engine, 0, 4, 1);
        if (c.merges) {
            EXPECT_EQ(combines, 1);
            EXPECT_EQ(rig.palette[0], (RgbTriple{100, 92, 100}));
            // A merged record uses no place of its own, so the second entry is left black.
            EXPECT_EQ(rig.palette[1], (RgbTriple{}));
        } else {
            EXPECT_EQ(combines, 0);
            EXPECT_EQ(rig.palette[0], (RgbTriple{96, 96, 96}));
            EXPECT_EQ(rig.palette[1], (RgbTriple{104, 88, 104}));
        }
    }
}

TEST(Popularity, FirstEntryWithinToleranceTakesTheColour)
{
    EngineRig rig(1, 1);
    rig.options.combine_mode = 2;
    rig.options.combine_range = 4; // T = 16
    // Black and (24,24,24) are 24 apart, beyond T, so both get entries. The last colour is exactly
    // 16 from black and merges there with weight 100 / 10 = 10: (10 * 0 + 16) / 11 = 1.
    rig.set_records({colour_record(0, 0, 0, 100), colour_record(24, 24, 24, 90), colour_record(16, 16, 16, 10)});
    // (16,16,16) is nearer (24,24,24) but (0,0,0) comes first in the list.
    EXPECT_EQ(popularity_pass(rig.engine, 0, 4, 1), 1);
    EXPECT_EQ(rig.palette[0], (RgbTriple{1, 1, 1}));
    EXPECT_EQ(rig.palette[1], (RgbTriple{24, 24, 24}));
}

TEST(Popularity, SizeOneHasNoCombineTarget)
{
    EngineRig rig(1, 1);
    rig.options.target_size = 1;
    rig.options.combine_mode = 2;
    rig.options.combine_range = 8;
    // Neighbouring colours are only 8 apart and the range is wide, yet nothing merges. The single
    // place just follows the counts: 4 beats 3, and 2 is too small to replace it.
    rig.set_records({colour_record(0, 0, 0, 3), colour_record(8, 8, 8, 4), colour_record(16, 16, 16, 2)});
    EXPECT_EQ(popularity_pass(rig.engine, 0, 1, 1), 0);
    EXPECT_EQ(rig.palette[0], (RgbTriple{8, 8, 8}));
}

TEST(Popularity, SpotPassThenOthers)
{
    // Three spot colours, one merged away; six entries: the first pass writes
    // two colours and four black entries, the second fills 3-5 with the three
    // most frequent others, so entry 2 stays black.
    EngineRig rig(1, 1);
    rig.options.target_size = 6;
    rig.options.combine_mode = 2;
    rig.options.combine_range = 2;
    for (RgbTriple& entry : rig.palette)
        entry = RgbTriple{1, 1, 1};
    // The first and third records merge to (100,92,100) with count 40. That equals the count of
    // (200,0,0), but the merged entry keeps its place in front.
    rig.set_records({colour_record(96, 96, 96, 50, 1), colour_record(200, 0, 0, 40, 1), colour_record(104, 88, 104, 30, 1),
                     colour_record(0, 0, 248, 9, 0), colour_record(0, 248, 0, 8, 0), colour_record(248, 248, 0, 7, 0),
                     colour_record(0, 120, 248, 6, 0)});
    // The second pass starts at this count, not at the number of entries the first pass filled.
    ASSERT_EQ(rig.engine.spot_color_count, 3);
    popularity_palette(rig.engine);
    EXPECT_EQ(rig.palette[0], (RgbTriple{100, 92, 100}));
    EXPECT_EQ(rig.palette[1], (RgbTriple{200, 0, 0}));
    EXPECT_EQ(rig.palette[2], (RgbTriple{}));
    EXPECT_EQ(rig.palette[3], (RgbTriple{0, 0, 248}));
    EXPECT_EQ(rig.palette[4], (RgbTriple{0, 248, 0}));
    // The fourth of the other colours, with count 6, finds no place left.
    EXPECT_EQ(rig.palette[5], (RgbTriple{248, 248, 0}));
    EXPECT_EQ(rig.palette[6], (RgbTriple{1, 1, 1}));
}
