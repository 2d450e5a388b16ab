// Palette refinement: known optimal palettes reached from poor starts, the
// error never raised, entries outside the range and fixed palettes untouched.
#include "engine/refine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Channels are in reading order here; gather() turns them into the blue, green, red order of a
// 24-bit row.
struct Pixel {
    std::uint8_t red, green, blue;
};

// The distinct colours of a picture given as its pixels (one 24-bit row).
struct Colors {
    // Holds one element per distinct key, with the pixel count and the channel sums, not the
    // means.
    std::unique_ptr<RefineColor[]> list;
    int size = 0;
};

// Runs the pixels through RefineSums as a single row, so the tests get their colours the same way
// as from a picture. The checks are EXPECT because ASSERT can't be used in a function that returns
// a value.
Colors gather(const std::vector<Pixel>& pixels)
{
    std::vector<std::uint8_t> row;
    for (const Pixel& p : pixels)
        row.insert(row.end(), {p.blue, p.green, p.red});
    RefineSums sums;
    EXPECT_TRUE(sums.allocate());
    sums.add_row(row.data(), 3, static_cast<int>(pixels.size()));
    Colors colors;
    EXPECT_TRUE(sums.list(colors.list, colors.size));
    return colors;
}

// Gives the error of a palette when each colour goes to its nearest entry among first to first + n
// - 1. The test calls it before and after refining, so both figures rest on the same assignment
// rule.
std::int64_t nearest_error(const Palette& palette, const Colors& colors, int first, int n, int entry_bits)
{
    Palette copy = palette;
    std::vector<std::uint8_t> assignment(static_cast<std::size_t>(colors.size));
    RefineRules rules;
    rules.max_rounds = 0;
    rules.entry_bits = entry_bits;
    // No rounds: only the starting assignment, read back through the error.
    rules.assign = [&](const Palette& p, const RefineColor* c, int size, std::uint8_t* out) {
        for (int i = 0; i < size; ++i) {
            std::int64_t best = INT64_MAX;
            for (int e = first; e < first + n; ++e) {
                std::int64_t d = 0;
                // Entries of 6 bits are brought to the 8-bit scale of the pixel sums: 38 becomes
                // 152.
                const int shift = entry_bits == 6 ? 2 : 0;
                const int q[3] = {p[e].red << shift, p[e].green << shift, p[e].blue << shift};
                const std::uint64_t s[3] = {c[i].red, c[i].green, c[i].blue};
                // For a colour of n pixels with channel sum S, the squared error against q is
                // n*q*q - 2*q*S plus the sum of the squared pixel values. That last part is the
                // same for every entry, so it is left out and d may be negative. Two pixels of red
                // 10 give 200 - 400 = -200 for q = 10 and 288 - 480 = -192 for q = 12, so 10 wins.
                for (int k = 0; k < 3; ++k)
                    d += std::int64_t{c[i].count} * q[k] * q[k] - 2 * std::int64_t{q[k]} * static_cast<std::int64_t>(s[k]);
                // Strictly less, so of two equally near entries the lower index is taken.
                if (d < best) {
                    best = d;
                    out[i] = static_cast<std::uint8_t>(e);
                }
            }
        }
    };
    rules.assign(copy, colors.list.get(), colors.size, assignment.data());
    return refine_error(copy, colors.list.get(), colors.size, assignment.data(), entry_bits);
}

std::vector<Pixel> repeated(Pixel p, int count) { return std::vector<Pixel>(static_cast<std::size_t>(count), p); }

} // namespace

TEST(RefinePalette, ReachesTheKnownOptimumAndNeverRaisesTheError)
{
    struct Case {
        const char* name;
        std::vector<Pixel> pixels;
        std::vector<RgbTriple> start;
        std::vector<RgbTriple> optimum;
        // With 6 bits an entry counts in steps of four pixel levels: the mean 150 is 37.5 steps
        // and is expected as 38.
        int entry_bits;
        int tolerance; // in steps, summed over the channels
    };
    // The 256 reds fall into 32 keys. Split in the middle, the halves have means 63.5 and 191.5,
    // expected as 64 and 192. Split one key lower, at 120, they have 59.5 and 187.5, so each entry
    // is off by 4, which is the tolerance of this case.
    std::vector<Pixel> ramp;
    for (int v = 0; v < 256; ++v)
        ramp.push_back({static_cast<std::uint8_t>(v), 0, 0});
    // Two pixels of red 10 and two of red 14 average (20 + 28) / 4 = 12. The other cluster spans
    // two keys, as its greens 100 and 104 fall into different groups of eight; its mean is
    // (202,102,50).
    std::vector<Pixel> clusters = repeated({10, 10, 10}, 2);
    // Same key as (10, 10, 10): only the pixel sums tell the mean is 12.
    for (const Pixel& p : repeated({14, 10, 10}, 2))
        clusters.push_back(p);
    clusters.push_back({200, 100, 50});
    clusters.push_back({204, 104, 50});
    const Case cases[] = {
        // Both entries start on one colour: the empty one takes the worst-served colour.
        {"two clusters", clusters, {{0, 0, 0}, {0, 0, 0}}, {{12, 10, 10}, {202, 102, 50}}, 8, 0},
        // Whole keys of eight values go to one entry, so the halves can end
        // one key off the middle.
        {"gradient", ramp, {{0, 0, 0}, {1, 0, 0}}, {{64, 0, 0}, {192, 0, 0}}, 8, 4},
        {"single colour", repeated({100, 150, 200}, 9), {{0, 0, 0}}, {{100, 150, 200}}, 8, 0},
        {"single colour, 6 bits", repeated({100, 150, 200}, 9), {{0, 0, 0}}, {{25, 38, 50}}, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Colors colors = gather(c.pixels);
        Palette palette{};
        const int n = static_cast<int>(c.start.size());
        for (int e = 0; e < n; ++e)
            palette[static_cast<std::size_t>(e)] = c.start[static_cast<std::size_t>(e)];
        // Must be taken before refining, since refine_palette works on the palette in place.
        const std::int64_t before = nearest_error(palette, colors, 0, n, c.entry_bits);
        RefineRules rules;
        rules.max_rounds = 64;
        rules.entry_bits = c.entry_bits;
        // A result above 0 goes with a changed palette; the fixed palettes further down return 0.
        EXPECT_GT(refine_palette(colors.list.get(), colors.size, ReductionMethod::median_cut, palette, 0, n, rules), 0);
        EXPECT_LT(nearest_error(palette, colors, 0, n, c.entry_bits), before);
        // The order of the entries is not part of the optimum.
        std::sort(palette.begin(), palette.begin() + n,
                  [](const RgbTriple& a, const RgbTriple& b) { return a.red < b.red; });
        // Comparing by position works because the expected entries are listed by rising red and
        // the sort has just put the palette in that order.
        for (int e = 0; e < static_cast<int>(c.optimum.size()); ++e) {
            const RgbTriple& want = c.optimum[static_cast<std::size_t>(e)];
            const RgbTriple& got = palette[static_cast<std::size_t>(e)];
            EXPECT_LE(std::abs(got.red - want.red) + std::abs(got.green - want.green) + std::abs(got.blue - want.blue),
                      c.tolerance)
                << "entry " << e << ": " << int{got.red} << "," << int{got.green} << "," << int{got.blue};
        }
    }
}

TEST(RefinePalette, AnAssignmentRuleUnlikeTheErrorNeverRaisesIt)
{
    // Mapping each colour to the entry whose red is furthest from it is not
    // what the means minimise, so rounds would raise the error of the
    // mapping written: those are not kept.
    std::mt19937 random(7);
    // The standard leaves the numbers a distribution draws to the library, so the pictures may
    // differ between platforms. The test therefore compares errors and expects no particular
    // palette.
    std::uniform_int_distribution<int> channel(0, 255);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<Pixel> pixels;
        for (int i = 0; i < 300; ++i)
            pixels.push_back({static_cast<std::uint8_t>(channel(random)), static_cast<std::uint8_t>(channel(random)),
                              static_cast<std::uint8_t>(channel(random))});
        const Colors colors = gather(pixels);
        Palette palette{};
        // Shifting by two keeps the start entries within 0 to 63, the range of 6-bit values.
        for (int e = 0; e < 8; ++e)
            palette[static_cast<std::size_t>(e)] = {static_cast<std::uint8_t>(channel(random) >> 2),
                                                    static_cast<std::uint8_t>(channel(random) >> 2),
                                                    static_cast<std::uint8_t>(channel(random) >> 2)};
        RefineRules rules;
        rules.entry_bits = 6;
        // Doubling the 5-bit key red gives 0 to 62, close to the 6-bit scale of the entries. For
        // key red 31, that is 62, an entry with red 3 is 59 away and beats one with red 60, only 2
        // away. Equal distances keep the lower index.
        rules.assign = [](const Palette& p, const RefineColor* c, int size, std::uint8_t* out) {
            for (int i = 0; i < size; ++i) {
                int best = 0;
                for (int e = 1; e < 8; ++e)
                    if (std::abs(int(key_red(c[i].key) << 1) - p[e].red) > std::abs(int(key_red(c[i].key) << 1) - p[best].red))
                        best = e;
                out[i] = static_cast<std::uint8_t>(best);
            }
        };
        std::vector<std::uint8_t> assignment(static_cast<std::size_t>(colors.size));
        rules.assign(palette, colors.list.get(), colors.size, assignment.data());
        const std::int64_t before = refine_error(palette, colors.list.get(), colors.size, assignment.data(), 6);
        // Zero is allowed here: with this rule it may be that no round lowers the error and the
        // palette stays as it was.
        ASSERT_GE(refine_palette(colors.list.get(), colors.size, ReductionMethod::popularity, palette, 0, 8, rules), 0);
        // The entries may have moved, so the colours are mapped again; measuring with the old
        // assignment would not give the error of the mapping that would be written.
        rules.assign(palette, colors.list.get(), colors.size, assignment.data());
        EXPECT_LE(refine_error(palette, colors.list.get(), colors.size, assignment.data(), 6), before) << trial;
    }
}

TEST(RefinePalette, EntriesOutsideTheRangeAndFixedPalettesStay)
{
    std::vector<Pixel> pixels = repeated({250, 0, 0}, 5);
    for (const Pixel& p : repeated({0, 0, 250}, 5))
        pixels.push_back(p);
    const Colors colors = gather(pixels);
    Palette start;
    // Every entry has a different red, so a moved or overwritten entry can't go unnoticed.
    for (int e = 0; e < 256; ++e)
        start[static_cast<std::size_t>(e)] = {static_cast<std::uint8_t>(e), 7, 7};

    Palette palette = start;
    // First entry 4 and two entries: only 4 and 5 may change. The empty rules leave every setting
    // at its default.
    EXPECT_GT(refine_palette(colors.list.get(), colors.size, ReductionMethod::biased_median_cut, palette, 4, 2, {}), 0);
    for (int e = 0; e < 256; ++e) {
        if (e < 4 || e > 5) {
            EXPECT_EQ(palette[static_cast<std::size_t>(e)], start[static_cast<std::size_t>(e)]) << e;
        }
    }
    // Without this the loop above would also pass if refining did nothing at all.
    EXPECT_NE(palette, start);

    for (ReductionMethod fixed : {ReductionMethod::preview_palette, ReductionMethod::primary_8,
                                  ReductionMethod::primary_16, ReductionMethod::kessa_dither,
                                  ReductionMethod::loaded_palette, ReductionMethod::custom_palette}) {
        palette = start;
        // The whole palette is offered, so it is the method alone that keeps the entries as they
        // are.
        EXPECT_EQ(refine_palette(colors.list.get(), colors.size, fixed, palette, 0, 256, {}), 0);
        EXPECT_EQ(palette, start) << static_cast<int>(fixed);
    }
}

TEST(RefineSums, SixteenBitPixelsAndKeysInOrder)
{
    // Two 15-bit pixels of key 7FFFh (bit 15 ignored) and one of key 0021h.
    const std::uint8_t row[] = {0xFF, 0xFF, 0xFF, 0x7F, 0x21, 0x00};
    // The row holds the little-endian words FFFFh, 7FFFh and 0021h. The first two differ only in
    // bit 15 and so share one key.
    RefineSums sums;
    ASSERT_TRUE(sums.allocate());
    sums.add_row(row, 2, 3);
    std::unique_ptr<RefineColor[]> colors;
    int size = 0;
    ASSERT_TRUE(sums.list(colors, size));
    ASSERT_EQ(size, 2);
    // The list is in key order, not in the order of the pixels: 0021h came last in the row. Its
    // green and blue are both 1 in five bits, which count as 8 each in the sums.
    EXPECT_EQ(colors[0].key, 0x0021);
    EXPECT_EQ(colors[0].count, 1u);
    EXPECT_EQ(colors[0].green, 8u);
    EXPECT_EQ(colors[0].blue, 8u);
    EXPECT_EQ(colors[1].key, 0x7FFF);
    EXPECT_EQ(colors[1].count, 2u);
    // Red 31 stands for 31 * 8 = 248, and the field is the sum over both pixels.
    EXPECT_EQ(colors[1].red, 2u * 248);
}
