// Rows to keys, the histogram pass, colour counts, spot colours and records.
#include "engine/histogram.h"

#include "engine_fixture.h"

#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

// Checks the way from pixel rows to colour records: a row becomes 15-bit keys, the keys are
// counted in a table, and each key in use becomes a record with its count and spot flag. The
// histogram tests paint the rig's source, call clear_histogram and then build_histogram, and
// compare the engine's counts, the records and the status texts. The key tests before them convert
// rows without any histogram, and the last test swaps in a source that fails.
TEST(ReadKeyRow, DepthsAndBlackThreshold)
{
    struct Case {
        int threshold;
        RgbTriple colour;
        ColorKey key;
    };
    // A colour turns into key 0 when none of its 5-bit parts exceeds the threshold. 31 >> 3 is 3
    // and still black at threshold 3, while 32 >> 3 is 4 and keeps the whole colour, the small red
    // part included.
    const Case cases[] = {
        {3, {20, 31, 0}, 0},                           // 5-bit 2, 3, 0: black
        {3, {20, 32, 0}, make_key(20, 32, 0)},         // green 4 is above the threshold
        {0, {20, 31, 0}, make_key(20, 31, 0)},         // rule off
        {31, {255, 255, 255}, 0},
        {3, {255, 255, 255}, 0x7FFF},
    };
    for (int bytes : {2, 3, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, threshold " << c.threshold);
            EngineRig rig(3, 1, bytes);
            rig.options.black_threshold = static_cast<std::int16_t>(c.threshold);
            // The rule is applied to every pixel, the last one too.
            for (int x = 0; x < 3; ++x)
                rig.source.set_rgb(x, 0, c.colour.red, c.colour.green, c.colour.blue);
            // Room for the raw row of three pixels at the depth under test; the keys go to their
            // own array.
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(3 * bytes));
            ColorKey keys[3];
            ASSERT_EQ(read_key_row(rig.engine, 0, pixels.data(), keys), 0);
            for (ColorKey key : keys)
                EXPECT_EQ(key, c.key);
        }
    }
}

TEST(ReadKeyRow, EveryPixelOfARowFromItsOwnBytes)
{
    // Blue, green, red (and a fourth byte that is not part of the colour),
    // every channel different, in a buffer of exactly the row's size, so a
    // read past the row's last pixel is caught. The widths take rows
    // converted several pixels at a time through their last whole group and
    // the pixels after it.
    for (int bytes : {3, 4}) {
        for (int width : {1, 5, 9, 10, 11, 17, 26}) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, " << width << " pixels");
            std::vector<std::uint8_t> pixels;
            std::vector<ColorKey> expected;
            for (int x = 0; x < width; ++x) {
                const auto red = static_cast<std::uint8_t>(200 - 37 * x);
                const auto green = static_cast<std::uint8_t>(9 + 50 * x);
                const auto blue = static_cast<std::uint8_t>(255 - 8 * x);
                pixels.insert(pixels.end(), {blue, green, red});
                if (bytes == 4)
                    pixels.push_back(0xFF);
                expected.push_back(make_key(red, green, blue));
            }
            std::vector<ColorKey> keys(width);
            convert_key_row(pixels.data(), bytes, width, 0, keys.data());
            EXPECT_EQ(keys, expected);
        }
    }
}

TEST(ReadKeyRow, Bit15OfSixteenBitPixelsIgnored)
{
    // Each word is stored low byte first, so 21h 84h reads as 8421h. Without bit 15 that is 0421h,
    // the same key as the second word.
    const std::uint8_t words[] = {0x21, 0x84, 0x21, 0x04}; // 8421h and 0421h
    ColorKey keys[2];
    convert_key_row(words, 2, 2, 0, keys);
    EXPECT_EQ(keys[0], 0x0421);
    EXPECT_EQ(keys[1], 0x0421);
    // The threshold test ignores bit 15 as well: 5-bit (1, 1, 1).
    convert_key_row(words, 2, 2, 1, keys);
    EXPECT_EQ(keys[0], 0);
}

// The expected order 0000h, 4000h, 0001h shows that records do not come in rising key order, so
// code that walks them must not assume it.
TEST(Histogram, CountsRecordsInTableOrderAndMessages)
{
    EngineRig rig(4, 2);
    // Key 4000h (red 128) is recorded right after key 0 in the scan.
    rig.source.set_rgb(0, 0, 128, 0, 0);
    rig.source.set_rgb(1, 0, 0, 0, 8);
    rig.source.set_rgb(2, 0, 0, 0, 8);
    rig.source.set_rgb(3, 0, 0, 0, 0);
    // The second row adds four pixels of blue 8 to the two in the first row, which gives the count
    // of 6 for key 0001h.
    for (int x = 0; x < 4; ++x)
        rig.source.set_rgb(x, 1, 0, 0, 8);
    clear_histogram(rig.engine);
    ASSERT_EQ(build_histogram(rig.engine), 0);
    EXPECT_EQ(rig.engine.color_count, 3);
    EXPECT_EQ(rig.engine.spot_color_count, 3);
    const std::vector<ColorRecord> records = rig.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].key, 0x0000);
    EXPECT_EQ(records[0].count, 1);
    EXPECT_EQ(records[1].key, 0x4000);
    EXPECT_EQ(records[1].red, 128);
    EXPECT_EQ(records[2].key, 0x0001);
    EXPECT_EQ(records[2].count, 6);
    EXPECT_EQ(records[2].blue, 8);
    for (const ColorRecord& record : records)
        EXPECT_EQ(record.in_spot, 1) << "without spot areas every colour is a spot colour";
    // The count message can only follow the pass, since the number of colours is not known before
    // it ends.
    EXPECT_EQ(rig.status.texts(), (std::vector<std::string>{"Building histogram...", "Image has 3 colors."}));
}

TEST(Histogram, LargeCountsSaturateAndAllColoursCount)
{
    // 70000 pixels of one colour, then every other key once: 256 x 402 pixels.
    const int width = 256, height = 402;
    EngineRig rig(width, height, 2);
    int pixel = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, ++pixel) {
            // 256 x 402 is 102912 pixels, so 32912 remain after the first 70000. They run through
            // the 32768 keys once and then meet keys 0 to 143 again; 1234h (4660) is met once
            // more, hence 70001.
            const int key = pixel < 70000 ? 0x1234 : (pixel - 70000) % 32768;
            std::uint8_t* p = rig.source.row(y) + 2 * x;
            p[0] = static_cast<std::uint8_t>(key & 0xFF);
            p[1] = static_cast<std::uint8_t>(key >> 8);
        }
    clear_histogram(rig.engine);
    ASSERT_EQ(build_histogram(rig.engine), 0);
    // The table cell holds the full 70001, beyond 16 bits. The limit of 65535 applies to the count
    // in the record, which must saturate and not wrap to 4465.
    EXPECT_EQ(rig.engine.table.cell(0x1234), 70000u + 1u);
    EXPECT_EQ(rig.engine.color_count, 32768);
    EXPECT_EQ(rig.status.texts().back(), "Image has 32768 colors.");
    for (const ColorRecord& record : rig.records()) {
        if (record.key == 0x1234) {
            EXPECT_EQ(record.count, 65535);
        }
    }
}

TEST(Histogram, EveryColumnCountsWhateverTheRowsWidth)
{
    // Widths below, at and past a multiple of four: each column's pixels,
    // the last ones of a row too, count once for their colour, whether the
    // budget has room for the pass's extra count tables or not.
    for (const bool roomy : {true, false})
        for (int width : {1, 3, 4, 7}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (roomy ? "" : ", no room for extra tables"));
            const int height = 3;
            EngineRig rig(width, height);
            std::map<ColorKey, std::uint32_t> expected;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Column x has its own colour; row 1 repeats colour 0.
                    const auto level = static_cast<std::uint8_t>(y == 1 ? 0 : 8 * x);
                    rig.source.set_rgb(x, y, level, 0, 255);
                    ++expected[make_key(level, 0, 255)];
                }
            clear_histogram(rig.engine);
            // Room for the pass's row buffers only.
            const std::int64_t used = std::int64_t{256} * 1024 * 1024 - conventional_free_bytes();
            if (!roomy)
                setenv("NUVEK_MEMORY", std::to_string(used + 4096).c_str(), 1);
            const int rc = build_histogram(rig.engine);
            unsetenv("NUVEK_MEMORY");
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(rig.engine.color_count, static_cast<std::int32_t>(expected.size()));
            for (const auto& [key, count] : expected)
                EXPECT_EQ(rig.engine.table.cell(key), count) << "key " << key;
        }
}

TEST(Histogram, SpotAreaFlagsOnlyItsColours)
{
    EngineRig rig(4, 2);
    // The two left columns are red and the two right columns blue, so the 2 x 2 area at the origin
    // covers red alone.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            rig.source.set_rgb(x, y, x < 2 ? 255 : 0, 0, x < 2 ? 0 : 255);
    rig.engine.spots.spot_areas[0] = SpotArea{0, 0, 2, 2};
    rig.engine.spots.spot_area_count = 1;
    clear_histogram(rig.engine);
    ASSERT_EQ(build_histogram(rig.engine), 0);
    EXPECT_EQ(rig.engine.color_count, 2);
    EXPECT_EQ(rig.engine.spot_color_count, 1);
    // Records carry the colour of the 5-bit key, so red 255 comes back as 31 x 8 = 248.
    for (const ColorRecord& record : rig.records())
        EXPECT_EQ(record.in_spot, record.red == 248 ? 1 : 0);
    EXPECT_EQ(rig.status.texts().back(), "Spot area has 1 colors.");

    // A second area holding the blue pixel of row 1 only.
    rig.engine.spots.spot_areas[1] = SpotArea{3, 1, 1, 1};
    rig.engine.spots.spot_area_count = 2;
    // Old messages go first, so that the text checked below comes from the second pass.
    rig.status.lines.clear();
    clear_histogram(rig.engine);
    ASSERT_EQ(build_histogram(rig.engine), 0);
    EXPECT_EQ(rig.engine.spot_color_count, 2);
    // The wording changes with the number of areas, not of colours: one area gave "Spot area has 1
    // colors."
    EXPECT_EQ(rig.status.texts().back(), "Spot areas have 2 colors.");
}

TEST(Histogram, AutoCombineThresholds)
{
    // Each limit is tried from both sides: 1000, 2200, 3500 and 5000 are the first counts of
    // ranges 1 to 4. 32768 is the largest count 15-bit keys allow.
    const std::pair<int, int> cases[] = {{0, 0}, {999, 0}, {1000, 1}, {2199, 1}, {2200, 2}, {3499, 2},
                                         {3500, 3}, {4999, 3}, {5000, 4}, {32768, 4}};
    for (auto [colors, range] : cases)
        EXPECT_EQ(auto_combine_range(colors), range) << colors;

    // count_colors writes the choice into the settings with Auto Combine only.
    EngineRig rig(40, 30);
    // 8 * x wraps at 256, so columns 32 to 39 repeat the reds of columns 0 to 7. That leaves 32
    // reds by 30 greens, 960 colours, just under the first limit.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            rig.source.set_rgb(x, y, static_cast<std::uint8_t>(8 * x), static_cast<std::uint8_t>(8 * y), 0);
    rig.options.combine_mode = 1;
    clear_histogram(rig.engine);
    ASSERT_EQ(build_histogram(rig.engine), 0);
    EXPECT_EQ(rig.engine.color_count, 32 * 30);
    EXPECT_EQ(rig.options.combine_range, 0);
    rig.options.combine_mode = 2;
    rig.options.combine_range = 7;
    // The table is not cleared here. The same picture fills the same keys again, and the check
    // concerns just the setting: the automatic choice would have replaced 7 by 0.
    ASSERT_EQ(build_histogram(rig.engine), 0);
    EXPECT_EQ(rig.options.combine_range, 7);
}

TEST(Histogram, FailedRowReadStopsThePass)
{
    // The first two rows read well and the last one fails, so an error that comes late in the pass
    // must still reach the caller with its own value.
    struct FailingSource final : RowSource {
        int width() const override { return 2; }
        int height() const override { return 3; }
        int pixel_bytes() const override { return 3; }
        int read_source_row(int row, std::uint8_t* pixels) override
        {
            pixels[0] = pixels[1] = pixels[2] = pixels[3] = pixels[4] = pixels[5] = 0;
            return row == 2 ? -4 : 0;
        }
    } failing;
    EngineRig rig(2, 3);
    // The rig is made with the same 2 x 3 size as the source that takes the place of its own.
    rig.engine.source = &failing;
    clear_histogram(rig.engine);
    EXPECT_EQ(build_histogram(rig.engine), -4);
}
