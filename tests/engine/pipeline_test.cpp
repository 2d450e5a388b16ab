// The reduction's order of steps, its messages and what it leaves behind.
#include "engine/pipeline.h"

#include "engine/fixed_palette.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A picture of many colours: red along x, green along y, blue by both.
void fill_gradient(MemoryRowSource& source)
{
    // The divisor is kept at 1 or more, so a picture one pixel wide or high does not divide by
    // zero. Otherwise the last column and row reach exactly 255.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.set_rgb(x, y, static_cast<std::uint8_t>(x * 255 / std::max(1, source.width() - 1)),
                           static_cast<std::uint8_t>(y * 255 / std::max(1, source.height() - 1)),
                           static_cast<std::uint8_t>((x + y) * 4));
}

// The whole text must be equal; a part of a message does not count as found.
bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

TEST(ReduceImage, MedianCutWithFloydSteinbergMessageOrder)
{
    EngineRig rig(64, 50);
    fill_gradient(rig.source);
    rig.options.method = 1;
    rig.options.dither = 2;
    rig.options.sort_mode = 1;
    ASSERT_EQ(reduce_image(rig.engine, 0), 0);
    const std::vector<std::string> texts = rig.status.texts();
    std::vector<std::string> steps;
    // Lines that advance announce a step, while progress lines replace each other and do not
    // advance. This leaves the steps alone, free of the varying number of progress lines.
    for (const RecordingStatus::Line& line : rig.status.lines)
        if (line.advance)
            steps.push_back(line.text);
    EXPECT_EQ(steps, (std::vector<std::string>{"Building histogram...", "Image has " + std::to_string(rig.engine.color_count) + " colors.",
                                               "Partitioning color space...", "Forming new palette...", "Sorting palette...",
                                               "Dithering Image..."}));
    // Progress of the cuts between partitioning and forming, percentages last.
    const auto partition = std::find(texts.begin(), texts.end(), "Partitioning color space...");
    // The counter line must come straight after the heading, and starts at 1 because the uncut
    // colour space is already one box.
    EXPECT_EQ(*(partition + 1), "  1/256 complete");
    EXPECT_EQ(texts.back(), "84% complete") << "rows 0 and 42 of 50";
    EXPECT_EQ(*(texts.end() - 2), "0% complete");
    // Dithering needs no conversion table, although this method still needs the histogram to
    // choose its palette.
    EXPECT_FALSE(contains(texts, "Building conversion table..."));
    EXPECT_EQ(rig.status.closes, 1);
    EXPECT_FALSE(rig.engine.records_live) << "records are released after mapping";
    // Sorted by brightness.
    for (int i = 1; i < 256; ++i)
        EXPECT_LE(brightness(rig.palette[i - 1].red, rig.palette[i - 1].green, rig.palette[i - 1].blue),
                  brightness(rig.palette[i].red, rig.palette[i].green, rig.palette[i].blue));
}

TEST(ReduceImage, StepsByCase)
{
    struct Case {
        int method, dither, preview;
        // These say which messages must appear. In the cases below the table goes with the
        // histogram and without dither; a preview uses neither and maps directly, even for a
        // method that otherwise counts colours.
        bool histogram, table, sorting;
        const char* mapping;
    };
    const Case cases[] = {
        {5, 0, 0, true, true, false, "Mapping Image..."},   // Primary 16 without dither
        {0, 0, 0, true, true, true, "Mapping Image..."},
        {3, 1, 0, true, false, false, "Dithering Image..."},
        {4, 2, 0, false, false, false, "Dithering Image..."}, // fixed palettes dither without histogram
        {8, 6, 0, false, false, false, "Dithering Image..."},
        {3, 0, 1, false, false, false, "Mapping Image..."},  // preview
    };
    // A new rig for each case keeps settings, messages and palette from one case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " dither " << c.dither << " preview " << c.preview);
        EngineRig rig(20, 10);
        fill_gradient(rig.source);
        rig.options.method = static_cast<std::int16_t>(c.method);
        rig.options.dither = static_cast<std::int16_t>(c.dither);
        rig.options.target_size = 16;
        ASSERT_EQ(reduce_image(rig.engine, c.preview), 0);
        const std::vector<std::string> texts = rig.status.texts();
        EXPECT_EQ(contains(texts, "Building histogram..."), c.histogram);
        EXPECT_EQ(contains(texts, "Building conversion table..."), c.table);
        EXPECT_EQ(contains(texts, "Sorting palette..."), c.sorting);
        // The mapping message tells which of the two routes was taken: it is "Dithering Image..."
        // whenever dither is not 0.
        EXPECT_TRUE(contains(texts, c.mapping));
        for (int y = 0; y < 10; ++y)
            for (std::uint8_t index : rig.image_row(y))
                EXPECT_LT(index, 16);
    }
}

TEST(ReduceImage, LoadedPaletteKeptInEveryEntry)
{
    EngineRig rig(8, 8);
    fill_gradient(rig.source);
    // Red counts up and blue counts down, so each entry is different and a moved or sorted palette
    // would not compare equal.
    for (int i = 0; i < 256; ++i)
        rig.loaded[static_cast<std::size_t>(i)] = RgbTriple{static_cast<std::uint8_t>(i), 3, static_cast<std::uint8_t>(255 - i)};
    rig.options.method = 7;
    rig.options.begin_location = 40;
    rig.options.target_size = 20;
    ASSERT_EQ(reduce_image(rig.engine, 0), 0);
    // The target covers entries 40 to 59, but the palette is compared as a whole: the range
    // restricts the mapping, not the loaded colours.
    EXPECT_EQ(rig.palette, rig.loaded);
    for (int y = 0; y < 8; ++y)
        for (std::uint8_t index : rig.image_row(y)) {
            EXPECT_GE(index, 40);
            EXPECT_LT(index, 60);
        }
}

TEST(ReduceImage, CustomPaletteReadFromTheDisplay)
{
    EngineRig rig(4, 4);
    // One changed entry is enough to tell the display's palette from an untouched one.
    rig.display.shown[9] = RgbTriple{10, 20, 30};
    rig.options.method = 8;
    rig.options.dither = 1;
    ASSERT_EQ(reduce_image(rig.engine, 0), 0);
    EXPECT_EQ(rig.palette, rig.display.shown);
}

TEST(ReduceImage, StandardSixteenKeptOutOfTheMapping)
{
    EngineRig rig(32, 32);
    fill_gradient(rig.source);
    rig.options.method = 1;
    rig.options.fill_first_16 = 1;
    // The range starts right after the standard colours. 16 + 240 is 256, so it fills the rest of
    // the palette.
    rig.options.begin_location = 16;
    rig.options.target_size = 240;
    ASSERT_EQ(reduce_image(rig.engine, 0), 0);
    // The median cut must leave entries 0 to 15 alone, or this comparison fails.
    EXPECT_TRUE(std::equal(standard_16.begin(), standard_16.end(), rig.palette.begin()));
    // The standard colours may be nearer to some pixels, yet no pixel may use them, since the
    // search begins at 16.
    for (int y = 0; y < 32; ++y)
        for (std::uint8_t index : rig.image_row(y))
            EXPECT_GE(index, 16);
}

TEST(ReduceImage, AutoCombineMessageShowsTheChosenRange)
{
    // 3000 distinct colours: 60 x 50 pixels, each its own key.
    EngineRig rig(60, 50, 2);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            // The keys run from 0 to 2999, so bit 15 stays clear and no two pixels share a key.
            // They are stored low byte first.
            const int key = y * 60 + x;
            rig.source.row(y)[2 * x] = static_cast<std::uint8_t>(key & 0xFF);
            rig.source.row(y)[2 * x + 1] = static_cast<std::uint8_t>(key >> 8);
        }
    rig.options.method = 0;
    rig.options.combine_mode = 1;
    ASSERT_EQ(reduce_image(rig.engine, 0), 0);
    EXPECT_EQ(rig.engine.color_count, 3000);
    // 3000 lies between 2200 and 3499, which is range 2. The choice is written back into the
    // options before the message is made.
    EXPECT_EQ(rig.options.combine_range, 2);
    // The space after F1 also ends the hex escape; a digit directly behind it would be read as
    // part of the character code.
    EXPECT_TRUE(contains(rig.status.texts(), "Combining colors (\xF1 2)"));
}

TEST(ReduceImage, RefusesAnEmptyOrOutOfRangeTarget)
{
    // Size 0 and a negative size are refused, and so is a start below 0. 200 + 57 is 257, one
    // entry past the end of the palette.
    for (auto [begin, size] : {std::pair{0, 0}, std::pair{0, -3}, std::pair{200, 57}, std::pair{-1, 4}}) {
        EngineRig rig(4, 4);
        rig.options.begin_location = static_cast<std::int16_t>(begin);
        rig.options.target_size = static_cast<std::int16_t>(size);
        EXPECT_EQ(reduce_image(rig.engine, 0), engine_bad_target);
        // The error is both returned and reported to the status, and it is reported once.
        EXPECT_EQ(rig.status.errors, (std::vector<int>{engine_bad_target}));
        EXPECT_EQ(rig.image.row_buffer, nullptr) << "the palette image is released";
    }
}

TEST(ReduceImage, FailedRowReadEndsTheReduction)
{
    // It fails at a chosen row with -4. The 12 bytes filled are one row of four pixels at three
    // bytes each, written even when the read fails.
    struct FailingSource final : RowSource {
        int failing_row;
        explicit FailingSource(int row) : failing_row(row) {}
        int width() const override { return 4; }
        int height() const override { return 6; }
        int pixel_bytes() const override { return 3; }
        int read_source_row(int row, std::uint8_t* pixels) override
        {
            std::fill(pixels, pixels + 12, std::uint8_t{90});
            return row == failing_row ? -4 : 0;
        }
    };
    // Dither 0 and 2 take different routes through the rows. With dither the fixed palette needs
    // no histogram, so the bad row is first met while dithering.
    for (int dither : {0, 2}) {
        // The last of the six rows fails, after the others have gone through. The source is
        // declared before the rig and so outlives it.
        FailingSource failing(5);
        EngineRig rig(4, 6);
        rig.engine.source = &failing;
        rig.options.method = 4;
        rig.options.dither = static_cast<std::int16_t>(dither);
        EXPECT_EQ(reduce_image(rig.engine, 0), -4);
        EXPECT_EQ(rig.status.errors, (std::vector<int>{-4}));
        // The status is closed once on failure too, just as after a complete reduction.
        EXPECT_EQ(rig.status.closes, 1);
        // A half-filled image is not left to the caller.
        EXPECT_EQ(rig.image.row_buffer, nullptr);
    }
}

TEST(ReduceImage, RowTheImageStoreCannotKeepEndsTheReduction)
{
    // A store shorter than the picture refuses the rows past its end, as a
    // store on a full disk refuses the rows it cannot write.
    for (int dither : {0, 2}) {
        for (int preview : {0, 1}) {
            EngineRig rig(4, 6);
            // The rig's own image has room for the full picture, so it is given up before a
            // smaller one takes its place.
            vm_release(rig.image);
            // Four pixels wide but three rows high for a picture of six rows, so row 3 is the
            // first to be refused.
            ASSERT_EQ(vm_create(rig.image, 4, 3, 0, '0', 0), 0);
            rig.options.method = 4;
            rig.options.dither = static_cast<std::int16_t>(dither);
            // Each combination of dither and preview must notice the refused row and pass the
            // error on, not finish with rows lost.
            EXPECT_EQ(reduce_image(rig.engine, preview), engine_io_error) << dither << " " << preview;
            EXPECT_EQ(rig.status.errors, (std::vector<int>{engine_io_error}));
        }
    }
}
