// Nearest colours, the conversion table and the two straight mappings.
#include "engine/mapping.h"

#include "engine/histogram.h"
#include "engine_fixture.h"
#include "platform/memory.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <random>

// Each channel's difference is squared and divided by 8, dropping the remainder, before the three
// are added. For (190, 10, 5) the entry (200, 0, 0) scores 12 + 12 + 3 = 27 against 4095 + 0 + 2
// for (9, 9, 9), so index 1 wins.
TEST(NearestColor, MetricAndTies)
{
    struct Case {
        std::vector<RgbTriple> entries;
        RgbTriple colour;
        int expected;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {8, 8, 8}}, {4, 4, 4}, 0},        // 6 against 6: the lower index
        {{{0, 0, 0}, {1, 1, 1}}, {2, 2, 2}, 0},        // every square below 8 is 0
        {{{0, 0, 0}, {255, 255, 255}}, {128, 128, 128}, 1}, // 3 x 2016 against 3 x 2048
        {{{9, 9, 9}, {200, 0, 0}, {0, 200, 0}}, {190, 10, 5}, 1},
        {{{255, 255, 255}}, {0, 0, 0}, 0},             // the largest distance still beats FFFFh
    };
    for (const Case& c : cases) {
        Palette palette{};
        // The entries start at palette index 20, yet the expected results are 0 and 1: both
        // searches answer with an offset from the first entry of the range, not with a palette
        // index.
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            palette[20 + i] = c.entries[i];
        EXPECT_EQ(nearest_color(palette, c.colour.red, c.colour.green, c.colour.blue, 20,
                                static_cast<int>(c.entries.size())),
                  c.expected);
        const NearestSearch search(palette, 20, static_cast<int>(c.entries.size()));
        EXPECT_EQ(search.find(c.colour.red, c.colour.green, c.colour.blue), c.expected);
    }
}

TEST(NearestColor, OrderedSearchGivesThePlainSearchAnswer)
{
    // Random palettes, palettes of few levels (many equal reds and many
    // equally near entries) and repeated entries, over ranges of every kind.
    struct Range {
        int first, n;
    };
    const Range ranges[] = {{0, 256}, {16, 240}, {7, 8}, {100, 1}, {3, 2}, {0, 40}};
    for (int kind = 0; kind < 3; ++kind) {
        Palette palette{};
        // A fixed seed per kind repeats the same sequence on each run, so a failing key or colour
        // can be reproduced.
        std::mt19937 random(static_cast<unsigned>(11 + kind));
        for (RgbTriple& entry : palette) {
            const auto pick = [&] {
                const auto value = static_cast<std::uint8_t>(random());
                // Kind 1 keeps the levels 0, 85, 170 and 255 (200 / 64 * 85 = 255), kind 2 keeps
                // 0, 8, 16 and 24. Four levels in three channels make at most 64 colours, so a
                // palette of 256 entries must repeat some, and the lower index has to win.
                return kind == 0 ? value : kind == 1 ? static_cast<std::uint8_t>(value / 64 * 85) : std::uint8_t(value & 0x18);
            };
            entry = RgbTriple{pick(), pick(), pick()};
        }
        for (const Range& range : ranges) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << range.first << " + " << range.n);
            const NearestSearch search(palette, range.first, range.n);
            // Every key as the table sees it, then colours of every 8-bit value.
            for (int key = 0; key < 32768; ++key) {
                const RgbTriple c = key_color(static_cast<ColorKey>(key));
                ASSERT_EQ(search.find(c.red, c.green, c.blue),
                          nearest_color(palette, c.red, c.green, c.blue, range.first, range.n))
                    << key;
            }
            // Keys carry 5 bits per channel, so the loop above reaches 32 levels of each; these
            // draws also reach the values in between.
            for (int i = 0; i < 20000; ++i) {
                const int r = static_cast<int>(random() & 255), g = static_cast<int>(random() & 255),
                          b = static_cast<int>(random() & 255);
                ASSERT_EQ(search.find(r, g, b), nearest_color(palette, r, g, b, range.first, range.n))
                    << r << " " << g << " " << b;
            }
        }
    }
}

namespace {

// The evaluation order of the three random() arguments is unspecified, so one seed can give
// different pixels under different compilers. Compare results with computed values, not with
// literal bytes.
void fill_random(MemoryRowSource& source, unsigned seed)
{
    std::mt19937 random(seed);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.set_rgb(x, y, static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                           static_cast<std::uint8_t>(random()));
}

void random_palette(Palette& palette, unsigned seed)
{
    std::mt19937 random(seed);
    for (RgbTriple& entry : palette)
        entry = RgbTriple{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                          static_cast<std::uint8_t>(random())};
}

} // namespace

TEST(Mapping, TableAndLazyMappingAgreeAndStayInRange)
{
    struct Case {
        int begin, size;
    };
    // The range 37+1 leaves a single choice, so there every pixel has to become 37.
    for (const Case c : {Case{16, 240}, Case{0, 256}, Case{37, 1}, Case{100, 9}}) {
        SCOPED_TRACE(testing::Message() << c.begin << "+" << c.size);
        EngineRig rig(61, 23);
        fill_random(rig.source, 5);
        random_palette(rig.palette, 7);
        rig.options.begin_location = static_cast<std::int16_t>(c.begin);
        rig.options.target_size = static_cast<std::int16_t>(c.size);
        // The order matters: the histogram pass leaves the colour records that
        // build_conversion_table reads, and map_by_table then looks pixels up in the finished
        // table.
        clear_histogram(rig.engine);
        ASSERT_EQ(build_histogram(rig.engine), 0);
        ASSERT_EQ(build_conversion_table(rig.engine), 0);
        ASSERT_EQ(map_by_table(rig.engine), 0);
        // Both mappings write to the same image rows, so the first result is copied here before
        // map_lazily replaces it.
        std::vector<std::vector<std::uint8_t>> by_table;
        for (int y = 0; y < 23; ++y) {
            by_table.push_back(rig.image_row(y));
            for (std::uint8_t index : by_table.back()) {
                EXPECT_GE(index, c.begin);
                EXPECT_LT(index, c.begin + c.size);
            }
        }
        ASSERT_EQ(map_lazily(rig.engine), 0);
        for (int y = 0; y < 23; ++y)
            EXPECT_EQ(rig.image_row(y), by_table[static_cast<std::size_t>(y)]) << y;
        // Each pixel maps to the nearest entry of its 15-bit colour.
        std::vector<std::uint8_t> pixels(61 * 3);
        ASSERT_EQ(rig.source.read_source_row(11, pixels.data()), 0);
        for (int x = 0; x < 61; ++x) {
            // Pixels are stored blue, green, red, hence offset 2 for red. Going through the key
            // drops the low bits as the mapping does, and c.begin turns the search's offset into a
            // palette index.
            const RgbTriple colour = key_color(make_key(pixels[3 * x + 2], pixels[3 * x + 1], pixels[3 * x]));
            EXPECT_EQ(by_table[11][x], nearest_color(rig.palette, colour.red, colour.green, colour.blue, c.begin, c.size) + c.begin);
        }
    }
}

TEST(Mapping, ProgressEveryFortyTwoRows)
{
    EngineRig rig(3, 43);
    rig.options.target_size = 2;
    ASSERT_EQ(map_lazily(rig.engine), 0);
    // Reports come at rows 0 and 42, and 42 * 100 / 43 is 97 after truncation, so 100% is not
    // reached.
    EXPECT_EQ(rig.status.texts(), (std::vector<std::string>{"0% complete", "97% complete"}));
    EXPECT_FALSE(rig.status.lines[0].advance);
}

TEST(Mapping, TallPicturePercentagesDoNotOverflow)
{
    // 30000 rows: 29988 x 100 does not fit 16 bits.
    EngineRig rig(1, 30000, 2);
    rig.options.target_size = 1;
    ASSERT_EQ(map_lazily(rig.engine), 0);
    // The last report is at row 714 * 42 = 29988, and 2998800 / 30000 truncates to 99.
    EXPECT_EQ(rig.status.texts().back(), "99% complete");
    // Text i belongs to row 42 * i: 29400 / 30000 is still 0, while 33600 / 30000 at the next
    // report is 1.
    EXPECT_EQ(rig.status.texts()[7], "0% complete") << "row 294 of 30000";
    EXPECT_EQ(rig.status.texts()[8], "1% complete") << "row 336 of 30000";
}

TEST(Mapping, ColourRecordThatCannotBeReadBackEndsTheConversionTable)
{
    EngineRig rig(61, 23);
    fill_random(rig.source, 5);
    random_palette(rig.palette, 7);
    clear_histogram(rig.engine);
    ASSERT_EQ(build_histogram(rig.engine), 0);
    // With a single colour there would be no unwritten record left to fail on.
    ASSERT_GT(rig.engine.color_count, 1);
    // The records move to a swap file in which only the first one is
    // written: the others come back short, as from a failing disk.
    const std::uint8_t* first_row = vm_get_row(rig.engine.color_records, 0);
    // The row pointer belongs to the record store, so the bytes are copied out before vm_release.
    const std::vector<std::uint8_t> first(first_row, first_row + color_record_bytes);
    vm_release(rig.engine.color_records);
    // 40000 bytes beside the engine's own buffers, which the budget holds.
    const std::int64_t used = setting_bytes("NUVEK_MEMORY", std::int64_t{256} * 1024 * 1024) - conventional_free_bytes();
    setenv("NUVEK_MEMORY", std::to_string(used + 40000).c_str(), 1);
    const int created = vm_create(rig.engine.color_records, color_record_bytes, rig.engine.color_count, 0, '0', 0);
    // Restored before the assertion, which returns from the test on failure and would otherwise
    // leave the small budget set for later tests.
    unsetenv("NUVEK_MEMORY");
    ASSERT_EQ(created, 0);
    std::copy(first.begin(), first.end(), rig.engine.color_records.row_buffer);
    ASSERT_EQ(vm_put_row(rig.engine.color_records, 0), 0);
    // The short read has to come back as an error code instead of a table built from incomplete
    // records.
    EXPECT_EQ(build_conversion_table(rig.engine), engine_io_error);
}
