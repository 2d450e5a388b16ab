// Share tables and error diffusion.
#include "engine/dither.h"

#include "engine/mapping.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// Checks error diffusion at two levels: the share tables that split an error among neighbours, and
// whole pictures dithered through an EngineRig. Known shares and short hand-worked rows pin the
// basics. The broader tests build repeatable pseudo-random pictures and compare dither_image()
// with reference_dither(), a plain version that follows the same order of lookups and deposits
// over a full-size error array. Both sides take their shares from share_table(), so the table
// tests have to hold for the comparison to mean much.
std::vector<int> shares_of(int filter, int error)
{
    // The shares are widened to int so that a failed comparison prints numbers; std::int8_t would
    // print as characters.
    const ShareTable& table = share_table(filter);
    const std::int8_t* shares = table.shares(error);
    return std::vector<int>(shares, shares + table.slot_count);
}

// Positions served by each slot, by filter.
const std::vector<int> slot_positions[7] = {
    {}, {2, 3, 1, 1}, {1, 1, 1, 1}, {2, 4, 4, 1, 1}, {4, 2, 2, 1, 1}, {2, 4, 4, 1, 1}, {1, 1, 1}};

} // namespace

TEST(ShareTable, RowsOfEveryFilter)
{
    struct Case {
        int filter, error;
        std::vector<int> shares;
    };
    // For Floyd-Steinberg and error 255, the sixteenths 1, 3 and 5 round to 16, 48 and 80, and the
    // last slot takes the remainder, 255 - 144 = 111. Small errors can need a share of the
    // opposite sign: for Burkes and error 1, 2 * 1 - 3 * 1 + 1 + 1 = 1.
    const Case cases[] = {
        {1, 255, {16, 32, 64, 63}},
        {1, -255, {-16, -32, -64, -63}},
        {1, 1, {1, -1, 1, 1}},
        {2, 255, {16, 48, 80, 111}},
        {2, -127, {-8, -24, -40, -55}},
        {2, 73, {5, 14, 23, 31}},
        {3, 255, {7, 13, 24, 47, 46}},
        {4, 255, {16, 24, 32, 40, 39}},
        {5, 255, {6, 16, 27, 36, 35}},
        {6, 255, {64, 96, 95}},
        {2, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shares_of(c.filter, c.error), c.shares) << "filter " << c.filter << " error " << c.error;
}

TEST(ShareTable, SharesOverAllPositionsAddUpToTheError)
{
    for (int filter = 1; filter <= 6; ++filter)
        for (int error = -255; error <= 255; ++error) {
            const std::vector<int> shares = shares_of(filter, error);
            int sum = 0;
            // A slot counts once for each neighbour it serves. For filter 5 and error 255: 2 * 6 +
            // 4 * 16 + 4 * 27 + 36 + 35 = 255. Without an exact sum, flat areas would drift
            // lighter or darker.
            for (std::size_t s = 0; s < shares.size(); ++s)
                sum += shares[s] * slot_positions[filter][s];
            ASSERT_EQ(sum, error) << "filter " << filter;
        }
}

namespace {

void grey_rig(EngineRig& rig, int filter, std::uint8_t level)
{
    for (int y = 0; y < rig.source.height(); ++y)
        for (int x = 0; x < rig.source.width(); ++x)
            rig.source.set_rgb(x, y, level, level, level);
    // Black at 0 and white at 1 let a test read an index directly as "is white".
    rig.palette[0] = RgbTriple{0, 0, 0};
    rig.palette[1] = RgbTriple{255, 255, 255};
    rig.options.target_size = 2;
    rig.options.dither = static_cast<std::int16_t>(filter);
}

} // namespace

TEST(Dither, FloydSteinbergOnGreyStartsWhiteBlackWhite)
{
    // 128 is nearer to 255 than to 0, so x = 0 takes white with error -127. Its right-hand share,
    // -55, leaves 73 at x = 1, which takes black; the share of 73 is 31, so x = 2 sees 159 and
    // takes white.
    EngineRig rig(8, 4);
    grey_rig(rig, 2, 128);
    ASSERT_EQ(dither_image(rig.engine), 0);
    const std::vector<std::uint8_t> first = rig.image_row(0);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(first[2], 1);
}

TEST(Dither, EveryFilterMixesGreyIntoBothColours)
{
    for (int filter = 1; filter <= 6; ++filter) {
        SCOPED_TRACE(filter);
        EngineRig rig(32, 32);
        grey_rig(rig, filter, 128);
        ASSERT_EQ(dither_image(rig.engine), 0);
        // Adding the indices counts the white pixels. Of 1024, the count must lie strictly between
        // 409 and 614.
        int white = 0;
        for (int y = 0; y < 32; ++y)
            for (std::uint8_t index : rig.image_row(y))
                white += index;
        // About half white; the error diffusion keeps the mean.
        EXPECT_GT(white, 32 * 32 * 2 / 5);
        EXPECT_LT(white, 32 * 32 * 3 / 5);
    }
}

TEST(Dither, ExactPaletteColoursGiveTheStraightMapping)
{
    EngineRig rig(9, 7);
    // Every channel is a multiple of 8, so cutting to five bits changes nothing. Each pixel then
    // matches an entry exactly, its error is 0, and the shares of 0 are all 0.
    const RgbTriple colours[] = {{0, 0, 0}, {248, 0, 0}, {0, 128, 0}, {8, 16, 248}};
    for (int i = 0; i < 4; ++i)
        rig.palette[static_cast<std::size_t>(i)] = colours[i];
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const RgbTriple& c = colours[(x * 3 + y) % 4];
            rig.source.set_rgb(x, y, c.red, c.green, c.blue);
        }
    rig.options.target_size = 4;
    for (int filter = 1; filter <= 6; ++filter) {
        rig.options.dither = static_cast<std::int16_t>(filter);
        ASSERT_EQ(dither_image(rig.engine), 0);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(rig.image_row(y)[static_cast<std::size_t>(x)], (x * 3 + y) % 4) << filter;
    }
}

// With a single column, the neighbours at x + 1 and x - 1 fall outside the picture and their
// shares are dropped, not handed to the pixel below.
TEST(Dither, OnePixelWideKeepsOnlyTheShareStraightDown)
{
    // Row 0 takes white (error -127); Floyd-Steinberg passes -40 down, so
    // row 1 sees 88 and takes black; its error 88 gives row 2 128 + 28.
    EngineRig rig(1, 3);
    grey_rig(rig, 2, 128);
    ASSERT_EQ(dither_image(rig.engine), 0);
    EXPECT_EQ(rig.image_row(0)[0], 1);
    EXPECT_EQ(rig.image_row(1)[0], 0);
    EXPECT_EQ(rig.image_row(2)[0], 1);
}

// A key covers eight levels a channel; 73 shares its key with 72 to 79. The nearest colour is
// searched once, with the value of the first pixel that has the key, and later pixels with that
// key reuse the index.
TEST(Dither, FirstPixelOfAKeyDecidesItsIndex)
{
    EngineRig rig(2, 1);
    grey_rig(rig, 2, 128);
    ASSERT_EQ(dither_image(rig.engine), 0);
    // 128 (key 10h per channel) was first met at x = 0 and took white.
    EXPECT_EQ(rig.engine.table.cell(make_key(128, 128, 128)), 1u);
    // 73 was met at x = 1 and took black; all other cells stay unset.
    EXPECT_EQ(rig.engine.table.cell(make_key(73, 73, 73)), 0u);
    EXPECT_EQ(rig.engine.table.cell(make_key(200, 10, 10)), color_table_unset);
}

namespace {

// An offset from the current pixel, and the slot of the share row that goes there. Several
// positions may name one slot, as slot_positions counts them. dy is never negative, since errors
// only go to pixels not yet visited.
struct Position {
    int dx, dy, slot;
};

// The filters' positions as the filter table gives them, each with its slot.
const std::vector<Position> filter_positions[7] = {
    {},
    // Burkes: slots w2, w4, w8 at (x+1, y), w8 at (x, y+1).
    {{1, 0, 2}, {2, 0, 1}, {-2, 1, 0}, {-1, 1, 1}, {0, 1, 3}, {1, 1, 1}, {2, 1, 0}},
    // Floyd-Steinberg: w1, w3, w5, w7.
    {{1, 0, 3}, {-1, 1, 1}, {0, 1, 2}, {1, 1, 0}},
    // Stucki: w1, w2, w4, w8 at (x+1, y), w8 at (x, y+1).
    {{1, 0, 3}, {2, 0, 2}, {-2, 1, 1}, {-1, 1, 2}, {0, 1, 4}, {1, 1, 2}, {2, 1, 1},
     {-2, 2, 0}, {-1, 2, 1}, {0, 2, 2}, {1, 2, 1}, {2, 2, 0}},
    // Sierra: w2, w3, w4, w5 at (x+1, y), w5 at (x, y+1).
    {{1, 0, 3}, {2, 0, 1}, {-2, 1, 0}, {-1, 1, 2}, {0, 1, 4}, {1, 1, 2}, {2, 1, 0}, {-1, 2, 0}, {0, 2, 1}, {1, 2, 0}},
    // Jarvis, Judice and Ninke: w1, w3, w5, w7 at (x+1, y), w7 at (x, y+1).
    {{1, 0, 3}, {2, 0, 2}, {-2, 1, 1}, {-1, 1, 2}, {0, 1, 4}, {1, 1, 2}, {2, 1, 1},
     {-2, 2, 0}, {-1, 2, 1}, {0, 2, 2}, {1, 2, 1}, {2, 2, 0}},
    // Fast Filter: w2 at (x+1, y+1), w3 at (x+1, y), w3 at (x, y+1).
    {{1, 0, 1}, {0, 1, 2}, {1, 1, 0}},
};

// Error diffusion written out over whole-picture accumulators.
std::vector<std::uint8_t> reference_dither(const EngineRig& rig, MemoryRowSource& source, int filter)
{
    const int width = source.width(), height = source.height();
    const int first = rig.options.begin_location, n = rig.options.target_size;
    // One accumulator per channel and pixel, so no row has to be recycled or cleared while the
    // picture is walked.
    std::vector<int> error(static_cast<std::size_t>(3 * width * height), 0);
    // One entry for each 15-bit key. -1 means not yet met, which no palette index, 255 included,
    // can be mistaken for.
    std::vector<int> lazy(32768, -1);
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(3 * width));
    for (int y = 0; y < height; ++y) {
        EXPECT_EQ(source.read_source_row(y, row.data()), 0);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row.data() + 3 * x;
            // Source rows hold blue, green, red, so p[2] is red. The source is cut to five bits
            // before the error is added, and the error itself keeps its full precision.
            const int channel[3] = {p[2] & 0xF8, p[1] & 0xF8, p[0] & 0xF8};
            int v[3];
            // Clamping to 0..255 keeps each channel of the key within five bits.
            for (int c = 0; c < 3; ++c)
                v[c] = std::clamp(channel[c] + error[static_cast<std::size_t>(3 * (y * width + x) + c)], 0, 255);
            // The key is taken from the value with its error, not from the source: 73 in each
            // channel gives 9 in each field, or 2529h.
            const int key = ((v[0] >> 3) << 10) | ((v[1] >> 3) << 5) | (v[2] >> 3);
            // nearest_color answers relative to the start of the range, so first is added to get a
            // palette index. The search uses the full values, which makes the scan order part of
            // the result.
            if (lazy[static_cast<std::size_t>(key)] < 0)
                lazy[static_cast<std::size_t>(key)] = nearest_color(rig.palette, v[0], v[1], v[2], first, n) + first;
            const int index = lazy[static_cast<std::size_t>(key)];
            indices.push_back(static_cast<std::uint8_t>(index));
            const RgbTriple& chosen = rig.palette[static_cast<std::size_t>(index)];
            // Measured from the clamped value, so what clamping cut off is not passed on. Both
            // operands lie in 0..255, which keeps e within the -255..255 the share tables cover.
            const int e[3] = {v[0] - chosen.red, v[1] - chosen.green, v[2] - chosen.blue};
            for (const Position& at : filter_positions[filter]) {
                const int tx = x + at.dx, ty = y + at.dy;
                // Shares that leave the picture are lost. No test for ty < 0 is needed because dy
                // is 0 or more.
                if (tx < 0 || tx >= width || ty >= height)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    int& cell = error[static_cast<std::size_t>(3 * (ty * width + tx) + c)];
                    // Clamping after every deposit makes the order matter: 200 + 100 stops at 255
                    // and then - 50 gives 205, where one clamp at the end would give 250.
                    cell = std::clamp(cell + share_table(filter).shares(e[c])[at.slot], -255, 255);
                }
            }
        }
    }
    return indices;
}

} // namespace

TEST(Dither, UnclampedPathOnlyWhereNoAccumulatorCanPass255)
{
    // The most one accumulator can receive, from the filter's positions and
    // the shares of every error: the unclamped path is taken exactly where
    // that stays within 255. Floyd-Steinberg: 16 + 48 + 80 + 111 = 255.
    for (int filter = 1; filter <= 6; ++filter) {
        int most = 0;
        for (const Position& at : filter_positions[filter]) {
            // The largest share is searched over every error, because rounding means it need not
            // occur at 255. Adding the largest of each position bounds what one pixel can collect.
            int largest = 0;
            for (int e = -255; e <= 255; ++e)
                largest = std::max(largest, std::abs(int{share_table(filter).shares(e)[at.slot]}));
            most += largest;
        }
        EXPECT_EQ(dither_needs_clamp(share_table(filter)), most > 255) << filter << " reaches " << most;
        if (filter == 2) {
            EXPECT_EQ(most, 255);
        }
    }

    // Both paths agree on a picture of strong colours and a sparse palette,
    // where the errors are large.
    for (int filter = 1; filter <= 6; ++filter) {
        SCOPED_TRACE(filter);
        EngineRig rig(47, 29);
        // A fixed seed gives the same picture in each run. The bytes come from the upper bits,
        // since the low bits of such a generator repeat quickly.
        std::uint32_t state = 12345;
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 47; ++x) {
                state = state * 1103515245u + 12345u;
                rig.source.set_rgb(x, y, static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
                                   static_cast<std::uint8_t>(x * 5));
            }
        rig.palette[3] = RgbTriple{0, 0, 0};
        rig.palette[4] = RgbTriple{255, 255, 255};
        rig.palette[5] = RgbTriple{255, 0, 0};
        // The range is entries 3 to 5. Starting above 0 also shows that the stored indices are
        // palette positions, not offsets in the range.
        rig.options.begin_location = 3;
        rig.options.target_size = 3;
        rig.options.dither = static_cast<std::int16_t>(filter);
        ASSERT_EQ(dither_image_clamping(rig.engine), 0);
        // The rows are copied out here because the next run writes into the same palette image.
        std::vector<std::vector<std::uint8_t>> clamped;
        for (int y = 0; y < 29; ++y)
            clamped.push_back(rig.image_row(y));
        ASSERT_EQ(dither_image(rig.engine), 0);
        for (int y = 0; y < 29; ++y)
            EXPECT_EQ(rig.image_row(y), clamped[static_cast<std::size_t>(y)]) << y;
    }
}

TEST(Dither, EveryFilterMatchesTheWrittenOutDiffusion)
{
    for (int filter = 1; filter <= 6; ++filter) {
        // Two colours give large errors that often reach the clamps; 40 give small ones and many
        // different keys.
        for (int palette_size : {2, 5, 40}) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << ", " << palette_size << " colours");
            EngineRig rig(37, 23);
            std::uint32_t state = 99u + static_cast<std::uint32_t>(filter);
            auto next = [&state] { return state = state * 1664525u + 1013904223u; };
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x)
                    rig.source.set_rgb(x, y, static_cast<std::uint8_t>(next() >> 24), static_cast<std::uint8_t>(x * 7),
                                       static_cast<std::uint8_t>(next() >> 25));
            // Braced initialisers are evaluated left to right, so red, green and blue take their
            // random bytes in a fixed order.
            for (int i = 0; i < palette_size; ++i)
                rig.palette[static_cast<std::size_t>(10 + i)] = RgbTriple{static_cast<std::uint8_t>(next() >> 24),
                                                                          static_cast<std::uint8_t>(next() >> 24),
                                                                          static_cast<std::uint8_t>(next() >> 24)};
            rig.options.begin_location = 10;
            rig.options.target_size = static_cast<std::int16_t>(palette_size);
            rig.options.dither = static_cast<std::int16_t>(filter);
            // The reference reads the options from the rig, so begin_location and target_size must
            // be set before this call.
            const std::vector<std::uint8_t> expected = reference_dither(rig, rig.source, filter);
            ASSERT_EQ(dither_image(rig.engine), 0);
            std::vector<std::uint8_t> got;
            for (int y = 0; y < 23; ++y) {
                const std::vector<std::uint8_t> row = rig.image_row(y);
                got.insert(got.end(), row.begin(), row.end());
            }
            EXPECT_EQ(got, expected);
        }
    }
}

TEST(Dither, WhiteInTheLastEntryMatchesTheWrittenOutDiffusion)
{
    // Entry 255 holding white packs to the same word as a key not yet met.
    for (int filter : {1, 2, 3}) {
        SCOPED_TRACE(filter);
        EngineRig rig(31, 17);
        std::uint32_t state = 7u;
        auto next = [&state] { return state = state * 1664525u + 1013904223u; };
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 31; ++x) {
                // The level lies in 128..255, bright enough for white to be chosen often.
                const auto level = static_cast<std::uint8_t>(128 + (next() >> 25));
                rig.source.set_rgb(x, y, level, level, static_cast<std::uint8_t>(next() >> 24));
            }
        rig.palette[252] = RgbTriple{0, 0, 0};
        rig.palette[253] = RgbTriple{200, 40, 90};
        rig.palette[254] = RgbTriple{90, 160, 250};
        rig.palette[255] = RgbTriple{255, 255, 255};
        // 252 + 4 = 256, so the range ends exactly at the last entry of the palette.
        rig.options.begin_location = 252;
        rig.options.target_size = 4;
        rig.options.dither = static_cast<std::int16_t>(filter);
        const std::vector<std::uint8_t> expected = reference_dither(rig, rig.source, filter);
        ASSERT_EQ(dither_image(rig.engine), 0);
        std::vector<std::uint8_t> got;
        for (int y = 0; y < 17; ++y) {
            const std::vector<std::uint8_t> row = rig.image_row(y);
            got.insert(got.end(), row.begin(), row.end());
        }
        EXPECT_EQ(got, expected);
        // Without a single 255 in the output, the comparison above would pass without having met
        // the case.
        EXPECT_NE(std::count(got.begin(), got.end(), 255), 0);
    }
}
