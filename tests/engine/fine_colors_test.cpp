// Fine Colours: the fine histogram's sums, the exact nearest entry, the
// refinement's rules (range, empty entries, error, rounding) and the
// pipeline's mapping and dithering from the pixels' own 8-bit colours.
#include "engine/fine_histogram.h"
#include "engine/fine_nearest.h"
#include "engine/fine_refine.h"
#include "engine/pipeline.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

// Follows Fine Colours from the histogram through the nearest-entry search and the palette
// refinement to whole reductions with reduce_image(). The slow full search here is the reference
// for the fast one, colors_of() turns weighted colours into the list the refinement takes, and
// image_error() measures a finished reduction. Pipeline tests often reduce the same rig twice,
// first without and then with fine_colors, so anything wanted from the first run must be read
// before the second. The last test does the work with a picture too large for its memory budget.
int brute_nearest(const Palette& palette, int first, int n, int r, int g, int b)
{
    int best = first, best_d = INT_MAX;
    for (int i = first; i < first + n; ++i) {
        const RgbTriple& e = palette[static_cast<std::size_t>(i)];
        const int d = (r - e.red) * (r - e.red) + (g - e.green) * (g - e.green) + (b - e.blue) * (b - e.blue);
        // Strictly less, so among equally near entries the lowest index wins. The tests compare
        // indices, not distances, and therefore hold the fast search to the same tie rule.
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// Counts are made by adding the same colour again and again, one pixel a time. The checks are
// EXPECT and not ASSERT, because a fatal check returns without a value and can't stand in a
// function that returns one.
FineColors colors_of(const std::vector<std::pair<RgbTriple, int>>& pixels)
{
    FineHistogram histogram;
    EXPECT_TRUE(histogram.allocate());
    for (const auto& [color, count] : pixels)
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(histogram.add_colors(&color, 1));
    FineColors colors;
    EXPECT_TRUE(histogram.list(colors));
    return colors;
}

// The squared error of the palette image against the picture.
std::int64_t image_error(EngineRig& rig)
{
    // A pixel can add up to 3 * 255 * 255 = 195075, so 32 bits could overflow from about 11000
    // pixels on.
    std::int64_t error = 0;
    for (int y = 0; y < rig.source.height(); ++y) {
        const std::vector<std::uint8_t> row = rig.image_row(y);
        const std::uint8_t* pixels = rig.source.row(y);
        // Source rows hold blue first, so p[2] is compared with the entry's red and p[0] with its
        // blue.
        for (int x = 0; x < rig.source.width(); ++x) {
            const RgbTriple& e = rig.palette[row[static_cast<std::size_t>(x)]];
            const std::uint8_t* p = pixels + 3 * x;
            for (int d : {p[2] - e.red, p[1] - e.green, p[0] - e.blue})
                error += d * d;
        }
    }
    return error;
}

void fill_photo_like(MemoryRowSource& source, unsigned seed)
{
    // The seed fixes the sequence of numbers, but the three draws are arguments of one call and
    // C++ leaves their order open. Tests should rely on the picture's general look, not on exact
    // pixel values.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.set_rgb(x, y, static_cast<std::uint8_t>(std::clamp(x * 3 + noise(random), 0, 255)),
                           static_cast<std::uint8_t>(std::clamp(y * 4 + noise(random), 0, 255)),
                           static_cast<std::uint8_t>(std::clamp(100 + (x ^ y) + noise(random), 0, 255)));
}

} // namespace

TEST(FineHistogram, ExactColoursWhileFewThenBucketsWithThePixelsSums)
{
    FineHistogram a, b;
    ASSERT_TRUE(a.allocate());
    ASSERT_TRUE(b.allocate());
    // Two colours of one bucket (101 and 102 share 100 ... 103), a 16-bit
    // pixel spread to full range, and two pixels the black threshold takes.
    const std::uint8_t row24[] = {203, 150, 101, 203, 151, 102};
    ASSERT_TRUE(a.add_row(row24, 3, 2, 0));
    const std::uint8_t row16[] = {0xFF, 0x7F}; // 5-bit 31, 31, 31
    ASSERT_TRUE(b.add_row(row16, 2, 1, 0));
    // With the threshold 3 both pixels become black, the second because its largest 5-bit value,
    // 31 >> 3 = 3, only just reaches it. They come out below as one colour with count 2 and sums
    // 0.
    const std::uint8_t row32[] = {1, 2, 3, 99, 20, 31, 20, 0}; // 5-bit (0, 0, 0) and (2, 3, 2)
    ASSERT_TRUE(b.add_row(row32, 4, 2, 3));
    ASSERT_TRUE(a.add(b));
    // Two pixels of row24, one of row16 and two of row32, merged from both histograms.
    EXPECT_EQ(a.pixels(), 5u);
    FineColors colors;
    ASSERT_TRUE(a.list(colors));
    ASSERT_EQ(colors.size, 4);
    auto value = [&](int i) {
        const FineColor& c = colors.list[static_cast<std::size_t>(i)];
        return std::vector<std::uint64_t>{c.count, c.red, c.green, c.blue};
    };
    EXPECT_EQ(value(0), (std::vector<std::uint64_t>{2, 0, 0, 0}));
    EXPECT_EQ(value(1), (std::vector<std::uint64_t>{1, 101, 150, 203}));
    EXPECT_EQ(value(2), (std::vector<std::uint64_t>{1, 102, 151, 203}));
    EXPECT_EQ(value(3), (std::vector<std::uint64_t>{1, 255, 255, 255})) << "a 16-bit 31 stands for 255";
    // The two colours share a bucket and are still listed apart, which shows that the list is
    // exact at this point.
    EXPECT_EQ(colors.list[1].bucket, colors.list[2].bucket);

    // Past the exact limit the buckets are listed, their sums still the
    // pixels' own values.
    std::vector<RgbTriple> many;
    // Each i gives another colour while the limit is at most 65536, and blue 40 occurs in none of
    // the four colours already there. The histogram so ends up with more different colours than
    // the limit allows.
    for (int i = 0; i < fine_exact_limit; ++i)
        many.push_back(RgbTriple{static_cast<std::uint8_t>(i & 255), static_cast<std::uint8_t>(i >> 8), 40});
    ASSERT_TRUE(a.add_colors(many.data(), static_cast<int>(many.size())));
    ASSERT_TRUE(a.list(colors));
    EXPECT_LT(colors.size, fine_exact_limit);
    // The pair is looked up by its bucket, since its place in the list depends on the other
    // buckets.
    const FineColor* pair = std::find_if(colors.list.get(), colors.list.get() + colors.size,
                                         [](const FineColor& c) { return c.bucket == fine_bucket(101, 150, 203); });
    ASSERT_NE(pair, colors.list.get() + colors.size);
    EXPECT_EQ(pair->count, 2u);
    // 101 + 102 = 203 for red and 150 + 151 = 301 for green: the sums are made of the pixels' own
    // values, not of a value that stands for the bucket.
    EXPECT_EQ(pair->red, 203u);
    EXPECT_EQ(pair->green, 301u);
    EXPECT_EQ(pair->blue, 406u);
}

TEST(FineHistogram, RefusesPixelsPastItsLimitWithoutCountingThem)
{
    FineHistogram a, big;
    ASSERT_TRUE(a.allocate());
    ASSERT_TRUE(big.allocate());
    const RgbTriple grey{9, 9, 9};
    ASSERT_TRUE(a.add_colors(&grey, 1));
    // Many pixels in one go, as from a large picture: the same colour.
    std::vector<std::uint8_t> row(3 * 65536, 9);
    // Whole rows are added until another would pass the limit. The single pixel after the loop is
    // refused only if that fills the histogram exactly, so the limit has to be a multiple of
    // 65536.
    for (std::uint64_t added = 0; added + 65536 <= fine_pixel_limit; added += 65536)
        ASSERT_TRUE(big.add_row(row.data(), 3, 65536, 0));
    EXPECT_FALSE(big.add_row(row.data(), 3, 1, 0));
    EXPECT_FALSE(a.add(big));
    // A refused merge must leave the target as it was, with its one pixel and no part of the
    // other's.
    EXPECT_EQ(a.pixels(), 1u);
}

TEST(FineNearest, AgreesWithTheWholeSearchEverywhere)
{
    struct Case {
        const char* name;
        int first, n;
        int spread; // entries drawn from 0 ... spread - 1 (few values: duplicates and ties)
    };
    // With a spread of 4 the channels take only the values 0, 64, 128 and 192. That makes 64
    // possible colours for all 256 entries, so equal entries and equal distances are common.
    const Case cases[] = {{"256 entries", 0, 256, 256}, {"duplicates and ties", 16, 40, 4},
                          {"one entry", 200, 1, 256}, {"dense dark corner", 0, 256, 24}};
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Palette palette{};
        std::uniform_int_distribution<int> value(0, c.spread - 1);
        for (auto& e : palette)
            e = RgbTriple{static_cast<std::uint8_t>(value(random) * (256 / c.spread)),
                          static_cast<std::uint8_t>(value(random) * (256 / c.spread)),
                          static_cast<std::uint8_t>(value(random) * (256 / c.spread))};
        FineNearest nearest;
        // Entries outside the range hold random colours too, and many would be nearer; a search
        // that strays outside first ... first + n - 1 soon disagrees with the reference.
        ASSERT_TRUE(nearest.start(palette, c.first, c.n));
        std::uniform_int_distribution<int> channel(0, 255);
        for (int i = 0; i < 20000; ++i) {
            // On even turns green equals red, so half of the probes lie on one plane of the colour
            // cube and the others anywhere in it.
            const int r = channel(random), g = i % 2 ? channel(random) : r, b = channel(random);
            ASSERT_EQ(nearest.find_listing(r, g, b), brute_nearest(palette, c.first, c.n, r, g, b))
                << r << "," << g << "," << b;
        }
    }
}

TEST(FineRefine, MovesAnEmptyEntryAndNeverLeavesTheRange)
{
    // Two clusters; the method put both entries of the range on the first
    // (the second a duplicate that gets no pixels).
    const FineColors colors = colors_of({{{20, 30, 40}, 50}, {{24, 30, 40}, 50}, {{200, 180, 90}, 30}});
    Palette palette{};
    // A colour that belongs to no cluster marks the entries outside the range, so that any write
    // to them shows.
    palette.fill(RgbTriple{1, 2, 3});
    palette[4] = palette[5] = RgbTriple{22, 30, 40};
    // By squared distance the far cluster costs 30 * (178 * 178 + 150 * 150 + 50 * 50) = 1700520
    // here. Once entry 5 has moved onto it, only the first cluster's 100 * 4 = 400 remains.
    const std::int64_t before = fine_palette_error(colors, palette, 4, 2, 8);
    ASSERT_GE(fine_refine_palette(colors, palette, 4, 2, {}), 1);
    EXPECT_LT(fine_palette_error(colors, palette, 4, 2, 8), before);
    // Already the mean of its cluster, (50 * 20 + 50 * 24) / 100 = 22, so it stays where it is.
    EXPECT_EQ(palette[4], (RgbTriple{22, 30, 40}));
    EXPECT_EQ(palette[5], (RgbTriple{200, 180, 90}));
    for (int e : {0, 3, 6, 255})
        EXPECT_EQ(palette[static_cast<std::size_t>(e)], (RgbTriple{1, 2, 3})) << e;
}

TEST(FineRefine, RoundsMeansAndKeepsPinnedEntries)
{
    // Means (101.5, 150, 202.5) round up; on the 6-bit scale (shown x4)
    // 101.5 / 4 = 25.4 rounds to 25 and 202.5 / 4 = 50.6 to 51.
    const FineColors colors = colors_of({{{101, 150, 202}, 1}, {{102, 150, 203}, 1}, {{0, 250, 0}, 3}});
    Palette palette{};
    palette[0] = RgbTriple{96, 144, 200};
    palette[1] = RgbTriple{0, 248, 0};
    Palette six = palette;
    ASSERT_GE(fine_refine_palette(colors, palette, 0, 2, {}), 1);
    EXPECT_EQ(palette[0], (RgbTriple{102, 150, 203}));
    EXPECT_EQ(palette[1], (RgbTriple{0, 250, 0}));

    // The same starting colours on the 6-bit scale: 24, 36 and 50 times 4 are 96, 144 and 200, and
    // 62 times 4 is 248.
    six[0] = RgbTriple{24, 36, 50};
    six[1] = RgbTriple{0, 62, 0};
    FineRules rules;
    rules.entry_bits = 6;
    rules.pinned_first = 1;
    rules.pinned_count = 1;
    ASSERT_GE(fine_refine_palette(colors, six, 0, 2, rules), 1);
    EXPECT_EQ(six[0], (RgbTriple{25, 38, 51}));
    // The green pixels' mean is 250 / 4 = 62.5, which would round up to 63 as 150 / 4 = 37.5
    // became 38 above. The 62 therefore shows that the pin held.
    EXPECT_EQ(six[1], (RgbTriple{0, 62, 0})) << "pinned";
}

TEST(FineRefine, NeverRaisesTheErrorAndUsesEveryEntry)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<std::pair<RgbTriple, int>> pixels;
        for (int i = 0; i < 300; ++i)
            pixels.push_back({RgbTriple{static_cast<std::uint8_t>(channel(random) & 0xFC),
                                        static_cast<std::uint8_t>(i & 0xFC), static_cast<std::uint8_t>(77)},
                              1 + channel(random) % 9});
        const FineColors colors = colors_of(pixels);
        Palette palette{};
        // All entries start as dark reds without green or blue, many of them equal, so plenty get
        // no pixels at first and have to be moved.
        for (auto& e : palette)
            e = RgbTriple{static_cast<std::uint8_t>(channel(random) / 2), 0, 0};
        const int n = trial == 0 ? 256 : 32 * trial;
        const std::int64_t before = fine_palette_error(colors, palette, 0, n, 8);
        // Zero is a valid result here, unlike in the tests above; only a negative one is a
        // failure.
        ASSERT_GE(fine_refine_palette(colors, palette, 0, n, {}), 0);
        EXPECT_LE(fine_palette_error(colors, palette, 0, n, 8), before);
        // With fewer colours than entries some entry must stay unused, so the check makes sense
        // only from n colours on.
        if (colors.size >= n) {
            FineNearest nearest;
            ASSERT_TRUE(nearest.start(palette, 0, n));
            std::vector<bool> used(256);
            for (const auto& [c, count] : pixels)
                used[static_cast<std::size_t>(nearest.find_listing(c.red, c.green, c.blue))] = true;
            // The search names the lowest of equal entries, so a duplicate would count as unused.
            // Reaching n means that the entries all differ and each is nearest to some pixel.
            EXPECT_EQ(std::count(used.begin(), used.begin() + n, true), n);
        }
    }
}

TEST(FineColorsPipeline, MapsEachPixelToItsExactNearestEntry)
{
    // A loaded palette (never refined): (6, 6, 6) has key 0, whose nearest
    // entry by the key's colour (0, 0, 0) is entry 0; its own colour is
    // nearer to (10, 10, 10). Likewise (250, 5, 5) against (248, 0, 0)
    // and (255, 8, 8).
    EngineRig rig(3, 1);
    rig.source.set_rgb(0, 0, 6, 6, 6);
    rig.source.set_rgb(1, 0, 250, 5, 5);
    rig.source.set_rgb(2, 0, 1, 1, 1);
    rig.loaded[0] = RgbTriple{0, 0, 0};
    rig.loaded[1] = RgbTriple{10, 10, 10};
    rig.loaded[2] = RgbTriple{248, 0, 0};
    rig.loaded[3] = RgbTriple{255, 8, 8};
    rig.options.method = 7;
    rig.options.target_size = 4;
    ASSERT_EQ(reduce_image(rig.engine, false), 0);
    // Mapped by key: (250, 5, 5) has the key colour (248, 0, 0), which is entry 2 exactly.
    EXPECT_EQ(rig.image_row(0), (std::vector<std::uint8_t>{0, 2, 0}));
    rig.engine.fine_colors = true;
    ASSERT_EQ(reduce_image(rig.engine, false), 0);
    // Mapped by the pixels' own colours: (6, 6, 6) is 108 from black but 48 from (10, 10, 10), and
    // (250, 5, 5) is 54 from entry 2 but 43 from entry 3. The pixel (1, 1, 1) stays with black, 3
    // against 243.
    EXPECT_EQ(rig.image_row(0), (std::vector<std::uint8_t>{1, 3, 0}));
    EXPECT_EQ(rig.palette, rig.loaded);
}

TEST(FineColorsPipeline, DitherReachesLevelsBetweenEntries)
{
    // A grey ramp 0 ... 63 onto black and (64, 64, 64): the mean of each
    // band of 8 columns should follow the ramp. The keys' values are
    // multiples of 8, so the described dither gives the first band 0.
    const int width = 64, height = 64;
    for (int filter = 1; filter <= 6; ++filter) {
        SCOPED_TRACE(filter);
        EngineRig rig(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rig.source.set_rgb(x, y, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x),
                                   static_cast<std::uint8_t>(x));
        rig.loaded[1] = RgbTriple{64, 64, 64};
        rig.options.method = 7;
        rig.options.target_size = 2;
        rig.options.dither = static_cast<std::int16_t>(filter);
        rig.engine.fine_colors = true;
        ASSERT_EQ(reduce_image(rig.engine, false), 0);
        // The image holds only the indices 0 and 1, so adding them up counts the light pixels of
        // each column.
        std::vector<int> light(width);
        for (int y = 0; y < height; ++y) {
            const std::vector<std::uint8_t> row = rig.image_row(y);
            for (int x = 0; x < width; ++x)
                light[static_cast<std::size_t>(x)] += row[static_cast<std::size_t>(x)];
        }
        for (int band = 0; band < 8; ++band) {
            int sum = 0;
            for (int x = 8 * band; x < 8 * band + 8; ++x)
                sum += light[static_cast<std::size_t>(x)];
            // The share of light pixels times 64 is the mean level. Band 3 covers the levels 24 to
            // 31 with the mean 27.5, which takes 220 of its 512 pixels.
            EXPECT_NEAR(64.0 * sum / (8 * height), 8 * band + 3.5, 1.5) << "band " << band;
        }
    }
}

TEST(FineColorsPipeline, RefinedReductionBeatsTheDescribedOneWithinTheRange)
{
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        EngineRig rig(80, 60);
        fill_photo_like(rig.source, static_cast<unsigned>(method));
        rig.options.method = static_cast<std::int16_t>(method);
        rig.options.fill_first_16 = 1;
        rig.options.begin_location = 16;
        rig.options.target_size = 40;
        rig.options.sort_mode = 1;
        ASSERT_EQ(reduce_image(rig.engine, false), 0);
        // The error has to be taken now, because the next reduction overwrites both the palette
        // and the image.
        const std::int64_t described = image_error(rig);
        rig.engine.fine_colors = true;
        ASSERT_EQ(reduce_image(rig.engine, false), 0);
        EXPECT_LT(image_error(rig), described);
        int previous = -1;
        // The range is 16 ... 55, 40 entries from the begin location on. Refinement moves entries,
        // so the order by brightness must hold for the refined colours, and equal neighbours are
        // allowed.
        for (int e = 16; e < 56; ++e) {
            const RgbTriple& c = rig.palette[static_cast<std::size_t>(e)];
            EXPECT_GE(brightness(c.red, c.green, c.blue), previous) << "sorted by brightness";
            previous = brightness(c.red, c.green, c.blue);
        }
        EXPECT_EQ(rig.palette[15], (RgbTriple{255, 255, 255})) << "standard colours kept";
        for (int y = 0; y < 60; ++y)
            for (std::uint8_t index : rig.image_row(y))
                ASSERT_TRUE(index >= 16 && index < 56);
        // The status text shows that the refinement really ran, which the smaller error alone
        // would not prove.
        EXPECT_TRUE(std::find(rig.status.texts().begin(), rig.status.texts().end(), "Refining palette...") !=
                    rig.status.texts().end());
    }
}

TEST(FineColorsPipeline, SpotAreasColoursKeepTheirEntries)
{
    // A small red spot area in a blue-green picture, 4 entries: the spot's
    // entry follows the red pixels alone, the others the rest.
    EngineRig rig(40, 20);
    fill_photo_like(rig.source, 3);
    // Columns 2 and 4 get red 201, columns 3 and 5 get 202, eight pixels each, so the mean is
    // 201.5. The square has to match the spot area set below, or other colours would mix into it.
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            rig.source.set_rgb(x, y, static_cast<std::uint8_t>(201 + (x & 1)), 10, 10);
    rig.engine.spots.spot_area_count = 1;
    rig.engine.spots.spot_areas[0].x = 2;
    rig.engine.spots.spot_areas[0].y = 2;
    rig.engine.spots.spot_areas[0].width = 4;
    rig.engine.spots.spot_areas[0].height = 4;
    rig.options.method = 1;
    rig.options.target_size = 4;
    rig.engine.fine_colors = true;
    ASSERT_EQ(reduce_image(rig.engine, false), 0);
    EXPECT_EQ(rig.palette[0], (RgbTriple{202, 10, 10})) << "201.5 rounds up";
    EXPECT_EQ(rig.image_row(3)[3], 0);
}

namespace {

// A picture kept in a row store, as a loaded picture is.
class StoredRowSource final : public RowSource {
public:
    // Only a reference to the store is kept, so the store must outlive the source.
    StoredRowSource(VmStore& store, int width, int height) : store_(store), width_(width), height_(height) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    int pixel_bytes() const override { return 3; }
    int read_source_row(int row, std::uint8_t* pixels) override
    {
        // A row that can't be fetched comes back as null and is passed on as an error code, so
        // that the reduction stops instead of using stale pixels.
        const std::uint8_t* data = vm_read_row(store_, row);
        if (!data)
            return engine_io_error;
        std::copy(data, data + 3 * width_, pixels);
        return 0;
    }

private:
    VmStore& store_;
    int width_;
    int height_;
};

// The budget holds while the object lives, so it has to be made before the stores are created. The
// destructor removes it even when a failing ASSERT leaves the test early, and later tests don't
// inherit it.
struct MemoryBudget {
    explicit MemoryBudget(const char* bytes) { setenv("NUVEK_MEMORY", bytes, 1); }
    ~MemoryBudget() { unsetenv("NUVEK_MEMORY"); }
};

} // namespace

TEST(FineColorsPipeline, LargePictureReducesThroughSwapFiles)
{
    const int width = 6000, height = 4000;
    MemoryBudget budget("6M");
    VmStore picture, image;
    ASSERT_EQ(vm_create(picture, 3 * width, height, 0, '0', vm_reserve_images), 0);
    // Computes a pixel from its place, so the check at the end needs no second copy of the
    // picture. The divisions keep the values in a byte: 5999 / 24 and 3999 / 16 are both 249.
    auto pixel = [](int x, int y) {
        return RgbTriple{static_cast<std::uint8_t>(x / 24), static_cast<std::uint8_t>(y / 16),
                         static_cast<std::uint8_t>((x + 3 * y) % 251)};
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const RgbTriple c = pixel(x, y);
            // A row is built in the store's own buffer, and vm_put_row() then files it under its
            // number; the next row reuses the buffer.
            std::uint8_t* p = picture.row_buffer + 3 * x;
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
        ASSERT_EQ(vm_put_row(picture, y), 0);
    }
    ASSERT_EQ(vm_create(image, width, height, 0, '0', vm_reserve_images), 0);
    std::int64_t ems = 0, conventional = 0, disk = 0;
    vm_usage(image, ems, conventional, disk);
    EXPECT_GT(disk, 0) << "the palette image lies in a swap file";
    vm_usage(picture, ems, conventional, disk);
    // The picture takes 3 * 6000 * 4000 = 72000000 bytes. Less the budget of 6 MiB that leaves
    // about 65.7 million, above the 62914560 asked for here.
    EXPECT_GT(disk, std::int64_t{60} << 20);

    StoredRowSource source(picture, width, height);
    OptionSet options;
    options.method = 1;
    // Without dithering each pixel is mapped on its own, which the comparison with the full search
    // depends on.
    options.dither = 0;
    Palette palette{};
    ColorEngine engine;
    engine.options = &options;
    engine.palette = &palette;
    engine.source = &source;
    engine.use_ems = 0;
    engine.fine_colors = true;
    engine.palette_image = &image;
    spot_reset(engine.spots, width, height);
    ASSERT_TRUE(engine.allocate());
    ASSERT_EQ(reduce_image(engine, false), 0);
    EXPECT_EQ(picture.failed_transfers, 0);
    EXPECT_EQ(image.failed_transfers, 0);
    for (int y : {0, 1999, 3999}) {
        const std::uint8_t* row = vm_read_row(image, y);
        ASSERT_NE(row, nullptr);
        // Every seventh pixel of three rows makes 2574 full searches of 256 entries; checking all
        // 24 million pixels would take far too long.
        for (int x = 0; x < width; x += 7) {
            const RgbTriple c = pixel(x, y);
            ASSERT_EQ(row[x], brute_nearest(palette, 0, 256, c.red, c.green, c.blue)) << x << "," << y;
        }
    }
    vm_release(image);
    vm_release(picture);
}
