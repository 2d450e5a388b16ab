// Fixed palettes, the standard colours, digital snapping, sorting and the
// fixed-point colour-model conversion.
#include "engine/fixed_palette.h"
#include "tests/testkit/recording_status.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

// Checks the palettes that do not depend on the picture, and the two steps that rework a palette
// in place: snapping to digital levels and sorting. All are compared with exact values, because
// the conversions use integers and truncation decides the last digits. Snapping and sorting work
// through an engine that has only the few pointers they need, while the fixed palettes are written
// straight into an array. Entries outside the range a call may touch are given marker colours, to
// show that they stay put.
TEST(RgbToHsv, FixedPointValues)
{
    struct Case {
        int red, green, blue;
        HsvColor expected;
    };
    // Hue is in thousandths of a degree, saturation and value in thousandths of a percent, with
    // 252 as full scale, so 126 gives 50000. For 255 the exact quotient would be about 101190;
    // truncation leaves 101100.
    const Case cases[] = {
        {252, 0, 0, {0, 100000, 100000}},
        {0, 252, 0, {120000, 100000, 100000}},
        {0, 0, 252, {240000, 100000, 100000}},
        {252, 0, 252, {300000, 100000, 100000}},
        {126, 126, 126, {hsv_grey_hue, 0, 50000}},
        {0, 0, 0, {hsv_grey_hue, 0, 0}},
        // 255 is above the register scale: value a little over 100000.
        {255, 255, 255, {hsv_grey_hue, 0, 101100}},
        // Hue 60 * (bc - gc) with truncating divisions: (252, 126, 0) gives 30 degrees.
        {252, 126, 0, {30000, 100000, 100000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.red << "," << c.green << "," << c.blue);
        EXPECT_EQ(rgb_to_hsv(c.red, c.green, c.blue), c.expected);
    }
}

TEST(FixedPalette, PrimaryAndKessaEntries)
{
    Palette palette{};
    palette[16] = RgbTriple{1, 2, 3};
    ASSERT_EQ(fixed_palette(palette, 4, 256), 0);
    EXPECT_EQ(palette[1], (RgbTriple{255, 0, 0}));
    EXPECT_EQ(palette[7], (RgbTriple{255, 255, 255}));
    // Method 4 stops at entry 7; entry 8 still has its initial zero.
    EXPECT_EQ(palette[8], (RgbTriple{}));
    EXPECT_EQ(palette[16], (RgbTriple{1, 2, 3})) << "fixed palettes ignore begin_location";

    // The calls go over the same array, so every check has to stand before the next call.
    fixed_palette(palette, 5, 256);
    EXPECT_EQ(palette[9], (RgbTriple{170, 85, 85}));
    EXPECT_EQ(palette[15], (RgbTriple{170, 170, 170}));

    fixed_palette(palette, 6, 256);
    // Entries 7 to 14 are the corners of the colour cube.
    EXPECT_EQ(palette[7], (RgbTriple{0, 0, 0}));
    EXPECT_EQ(palette[10], (RgbTriple{0, 0, 255}));
    EXPECT_EQ(palette[14], (RgbTriple{255, 255, 255}));
    EXPECT_EQ(palette[1], (RgbTriple{0, 0, 170}));
}

TEST(FixedPalette, PreviewRampByDisplay)
{
    Palette palette{};
    // The last argument is the number of display colours. With 2, entries 1 and 15 are white and
    // entry 2 is not written; with 16, a step is 16 levels, so entry 15 is 240; with 256, an entry
    // equals its index.
    fixed_palette(palette, 3, 2);
    EXPECT_EQ(palette[0], (RgbTriple{0, 0, 0}));
    EXPECT_EQ(palette[1], (RgbTriple{255, 255, 255}));
    EXPECT_EQ(palette[15], (RgbTriple{255, 255, 255}));
    EXPECT_EQ(palette[2], (RgbTriple{}));
    fixed_palette(palette, 3, 16);
    EXPECT_EQ(palette[15], (RgbTriple{240, 240, 240}));
    fixed_palette(palette, 3, 256);
    EXPECT_EQ(palette[200], (RgbTriple{200, 200, 200}));
    // Methods 7 and 8 write nothing here.
    Palette untouched{};
    untouched[3] = RgbTriple{9, 9, 9};
    // Comparing the whole palette catches a write to any entry, not just to the marked one.
    Palette copy = untouched;
    fixed_palette(untouched, 7, 256);
    fixed_palette(untouched, 8, 256);
    EXPECT_EQ(untouched, copy);
}

TEST(SnapDigital, OnlyOnSixteenColourDisplays)
{
    OptionSet options;
    options.digital_color = 1;
    // The range is entries 2 to 5, which puts entry 6 just behind it.
    options.begin_location = 2;
    options.target_size = 4;
    Palette palette{};
    // Levels drop to the multiple of 85 at or below them: 84 gives 0, 85 stays, 169 gives 85, 254
    // gives 170. The values sit on both sides of each step.
    palette[2] = RgbTriple{84, 85, 254};
    palette[3] = RgbTriple{255, 169, 170};
    palette[6] = RgbTriple{84, 84, 84}; // outside the range
    ColorEngine engine;
    engine.options = &options;
    engine.palette = &palette;
    FixedDisplayPalette sixteen(16);
    engine.display = &sixteen;
    snap_digital(engine);
    EXPECT_EQ(palette[2], (RgbTriple{0, 85, 170}));
    EXPECT_EQ(palette[3], (RgbTriple{255, 85, 170}));
    EXPECT_EQ(palette[6], (RgbTriple{84, 84, 84}));

    FixedDisplayPalette full(256);
    // Only the display is exchanged. digital_color is still 1, so the unchanged 84 shows that the
    // number of colours decides as well.
    engine.display = &full;
    palette[2] = RgbTriple{84, 84, 84};
    snap_digital(engine);
    EXPECT_EQ(palette[2], (RgbTriple{84, 84, 84}));
}

namespace {

// A palette and the options to sort it with, wired into an engine.
struct SortRig {
    OptionSet options;
    Palette palette{};
    RecordingStatus status;
    // Holds pointers to the members above, so a SortRig must not be copied or moved. No picture,
    // display or allocation is needed for sorting.
    ColorEngine engine;
    SortRig()
    {
        engine.options = &options;
        engine.palette = &palette;
        engine.status = &status;
    }
};

} // namespace

TEST(SortPalette, BrightnessAndSaturationWithinTheRange)
{
    SortRig rig;
    OptionSet& options = rig.options;
    Palette& palette = rig.palette;
    // Only entries 1 to 3 take part. White at 0 and near-black at 4 would change places with them
    // if the range were one too wide. By brightness the order is blue, red, green.
    options.begin_location = 1;
    options.target_size = 3;
    options.sort_mode = 1;
    palette[0] = RgbTriple{255, 255, 255};
    palette[1] = RgbTriple{0, 255, 0};
    palette[2] = RgbTriple{255, 0, 0};
    palette[3] = RgbTriple{0, 0, 255};
    palette[4] = RgbTriple{1, 1, 1};
    sort_palette(rig.engine);
    EXPECT_EQ(palette[1], (RgbTriple{0, 0, 255}));
    EXPECT_EQ(palette[2], (RgbTriple{255, 0, 0}));
    EXPECT_EQ(palette[3], (RgbTriple{0, 255, 0}));
    EXPECT_EQ(palette[0], (RgbTriple{255, 255, 255}));
    EXPECT_EQ(palette[4], (RgbTriple{1, 1, 1}));

    // Saturation: greys first, darkest first, then by saturation.
    options.sort_mode = 2;
    options.begin_location = 0;
    options.target_size = 4;
    // Saturations are 100, 0, 50 and 0 percent. The two greys tie on saturation, and their value
    // puts 50 before 200.
    palette[0] = RgbTriple{252, 0, 0};
    palette[1] = RgbTriple{200, 200, 200};
    palette[2] = RgbTriple{252, 126, 126};
    palette[3] = RgbTriple{50, 50, 50};
    sort_palette(rig.engine);
    EXPECT_EQ(palette[0], (RgbTriple{50, 50, 50}));
    EXPECT_EQ(palette[1], (RgbTriple{200, 200, 200}));
    EXPECT_EQ(palette[2], (RgbTriple{252, 126, 126}));
    EXPECT_EQ(palette[3], (RgbTriple{252, 0, 0}));

    // Unsorted still shows the message and moves nothing.
    options.sort_mode = 0;
    Palette before = palette;
    sort_palette(rig.engine);
    EXPECT_EQ(palette, before);
    // One message for each of the three calls, the unsorted one included.
    EXPECT_EQ(rig.status.texts(), (std::vector<std::string>{"Sorting palette...", "Sorting palette...", "Sorting palette..."}));
}

// Entries that compare equal keep the order they had: with ties, a sort
// that is not stable gives another palette on another standard library.
TEST(SortPalette, EqualEntriesKeepTheirOrder)
{
    using Key = std::int64_t;
    struct Mode {
        int sort_mode;
        // Repeats the order the sort is expected to use, so the test can find colours that tie
        // under it.
        std::function<Key(const RgbTriple&)> key_of;
        int reds_from, step; // where to look for colours that sort as equal
        std::size_t group;   // entries of each of the four groups
    };
    const Mode modes[] = {
        {1, [](const RgbTriple& c) { return Key{brightness(c.red, c.green, c.blue)}; }, 0, 3, 64},
        {2,
         [](const RgbTriple& c) {
             // Saturation sits in the highest bits and decides first, then value, then hue.
             // Dividing by 1000 beforehand makes close colours equal: 50000 and 50900 both count
             // as 50.
             const HsvColor hsv = rgb_to_hsv(c.red, c.green, c.blue);
             return (Key{hsv.saturation / 1000} << 32) | (Key{hsv.value / 1000} << 16) | (hsv.hue / 1000);
         },
         250, 1, 16},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.sort_mode);
        // Four groups of different colours that each sort as equal, dealt
        // out in turn, last group first, over the start of the palette.
        std::map<Key, std::vector<RgbTriple>> groups;
        // Step 3 from red 0 visits 86 levels a channel, 636056 colours; the other mode takes every
        // colour with red from 250 up, 393216 of them.
        for (int r = mode.reds_from; r < 256; r += mode.step)
            for (int g = 0; g < 256; g += mode.step)
                for (int b = 0; b < 256; b += mode.step) {
                    const RgbTriple colour{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
                    groups[mode.key_of(colour)].push_back(colour);
                }
        std::vector<std::vector<RgbTriple>> chosen;
        // The map runs through its keys in ascending order, so chosen[0] has the lowest key and
        // the groups already stand in sorted order.
        for (auto& [key, colours] : groups)
            if (colours.size() >= mode.group && chosen.size() < 4)
                chosen.emplace_back(colours.begin(), colours.begin() + static_cast<std::ptrdiff_t>(mode.group));
        ASSERT_EQ(chosen.size(), 4u);
        // 4 * 64 = 256 fills the whole palette in the first mode; the second uses 4 * 16 = 64
        // entries.
        const int entries = static_cast<int>(4 * mode.group);
        SortRig rig;
        Palette& palette = rig.palette;
        // Entry 0 takes the first colour of group 3, entry 1 the first of group 2, and entry 4 the
        // second of group 3. Within each group the colours stay in list order, which is what the
        // sort must keep.
        for (int i = 0; i < entries; ++i)
            palette[i] = chosen[static_cast<std::size_t>(3 - i % 4)][static_cast<std::size_t>(i / 4)];
        rig.options.begin_location = 0;
        rig.options.target_size = static_cast<std::int16_t>(entries);
        rig.options.sort_mode = static_cast<std::int16_t>(mode.sort_mode);
        sort_palette(rig.engine);
        // In sorted order, entry i is colour i % group of group i / group: with 64 a group, entry
        // 70 is colour 6 of group 1.
        for (int i = 0; i < entries; ++i)
            ASSERT_EQ(palette[i], chosen[static_cast<std::size_t>(i) / mode.group][static_cast<std::size_t>(i) % mode.group])
                << i;
    }
}

TEST(Standard16, FillsEntriesZeroToFifteen)
{
    Palette palette{};
    // A marker just past the sixteen entries, to catch a loop that runs one too far.
    palette[16] = RgbTriple{7, 7, 7};
    fill_standard_16(palette);
    // Entry 6 is brown: its green is 85 where a regular dark yellow would have 170.
    EXPECT_EQ(palette[6], (RgbTriple{170, 85, 0}));
    EXPECT_EQ(palette[9], (RgbTriple{85, 85, 255}));
    EXPECT_EQ(palette[15], (RgbTriple{255, 255, 255}));
    EXPECT_EQ(palette[16], (RgbTriple{7, 7, 7}));
}
