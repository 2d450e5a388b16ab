// The palette editor's changes without its window: steps in each model with
// their limits, drags, the buttons, the grid keys, the HSV way back to RGB,
// and a Swap of the image's pixels that fails half way.
#include "palette/editor.h"
#include "palette/editor_model.h"

#include <gtest/gtest.h>

namespace {

// The count lives outside the fixture because the error_tone callback takes no argument that could
// lead back to it. SetUp sets it to 0, so each test counts from its own start.
int tones = 0;
void count_tone() { ++tones; }

// Each fixture test starts with a black palette, default editor state, an empty undo stack and no
// tones counted.
class EditorModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        tones = 0;
        state = EditorState{};
        palette = Palette{};
        // A grey of 9 appears in none of the tests' own palettes, so a palette equal to this one
        // can only have come from the restore copy.
        restore.fill(RgbTriple{9, 9, 9});
        // One row holds a whole palette, 256 entries x 3 bytes = 768. Every successful change
        // pushes such a row, and TearDown gives the store back.
        ASSERT_EQ(vm_create(undo.store, 768, palette_stack_rows, 0, '0', 0), 0);
        // The target points at the fixture's own members, so a test may write palette entries
        // directly and the next editor call works on them.
        target.palette = &palette;
        target.restore_palette = &restore;
        target.undo = &undo;
        target.error_tone = count_tone;
    }
    void TearDown() override { vm_release(undo.store); }
    // Rebuilds the HSV table from the palette for all 256 entries. Call it after writing palette
    // entries directly and before an HSV step, drag or spread, which would otherwise start from
    // stale table values.
    void use_model(std::int16_t model)
    {
        state.color_model = model;
        recompute_hsv(state, palette, 0, 255);
    }
    EditorState state;
    Palette palette{}, restore{};
    PaletteStack undo;
    EditorPalette target;
};

TEST_F(EditorModel, RgbAndCmyStepsLeaveAnEntryThatWouldGoOutOfRange)
{
    palette[0] = RgbTriple{254, 0, 0};
    palette[1] = RgbTriple{100, 4, 0};
    state.entry_a = 0;
    state.entry_b = 1;
    state.group_mode = true;
    ASSERT_TRUE(step_channel(state, target, 0, true));
    EXPECT_EQ(palette[0].red, 254);
    EXPECT_EQ(palette[1].red, 104);
    // Raising magenta lowers green: entry 0 stays at 0, entry 1 drops to 0.
    state.color_model = model_cmy;
    ASSERT_TRUE(step_channel(state, target, 1, true));
    EXPECT_EQ(palette[0].green, 0);
    EXPECT_EQ(palette[1].green, 0);
    // The EGA display steps by 85.
    target.ega = true;
    state.color_model = model_rgb;
    state.group_mode = false;
    ASSERT_TRUE(step_channel(state, target, 2, true));
    EXPECT_EQ(palette[0].blue, 85);
    EXPECT_EQ(tones, 0);
    // A reversed or one-entry group refuses.
    state.group_mode = true;
    state.entry_b = 0;
    const Palette before = palette;
    EXPECT_FALSE(step_channel(state, target, 0, true));
    EXPECT_EQ(palette, before);
    EXPECT_EQ(tones, 1);
}

TEST_F(EditorModel, HsvStepsKeepToTheirRangesAndGreys)
{
    palette[0] = RgbTriple{255, 255, 255};
    palette[1] = RgbTriple{100, 100, 100};
    use_model(model_hsv);
    // Written by hand so that the value starts exactly at its maximum, whatever the conversion
    // from 255 gives.
    state.hsv_table[0] = HsvColor{hsv_grey_hue, 0, 100000};
    // Value above its maximum is not taken; down and up again gives 252.
    ASSERT_TRUE(step_channel(state, target, 2, true));
    EXPECT_EQ(state.hsv_table[0].value, 100000);
    ASSERT_TRUE(step_channel(state, target, 2, false));
    // HSV channels run to 252, not 255: a value of 99000 gives 252 x 0.99 = 249.48, cut to 249.
    // White therefore doesn't come back as 255 after a step down and up.
    EXPECT_EQ(palette[0], (RgbTriple{249, 249, 249}));
    ASSERT_TRUE(step_channel(state, target, 2, true));
    EXPECT_EQ(palette[0], (RgbTriple{252, 252, 252}));
    // A grey's hue (400000) can't go up; going down lands on 359000, and the
    // entry, still without saturation, stays grey.
    ASSERT_TRUE(step_channel(state, target, 0, true));
    EXPECT_EQ(state.hsv_table[0].hue, hsv_grey_hue);
    ASSERT_TRUE(step_channel(state, target, 0, false));
    EXPECT_EQ(state.hsv_table[0].hue, hsv_grey_hue);
    // Saturation given to a grey: hue 0, a touch of red.
    state.entry_a = 1;
    ASSERT_TRUE(step_channel(state, target, 1, true));
    EXPECT_EQ(state.hsv_table[1].hue, 0);
    EXPECT_EQ(state.hsv_table[1].saturation, 1000);
    // At hue 0 red takes the full value and the other two channels take the same lower one, so
    // green and blue must be equal.
    EXPECT_GT(palette[1].red, palette[1].green);
    EXPECT_EQ(palette[1].green, palette[1].blue);
    // Hue can't go below 0; saturation back under 1000 is grey again.
    ASSERT_TRUE(step_channel(state, target, 0, false));
    EXPECT_EQ(state.hsv_table[1].hue, 0);
    ASSERT_TRUE(step_channel(state, target, 1, false));
    EXPECT_EQ(state.hsv_table[1].hue, hsv_grey_hue);
    EXPECT_EQ(palette[1].red, palette[1].green);
}

TEST(EditorHsv, HsvToRgbSextants)
{
    EditorState state;
    Palette palette{};
    struct Case {
        HsvColor hsv;
        RgbTriple rgb;
    };
    // Hue / 60000 picks the sextant and the remainder is the fraction f in thousandths. For hue
    // 300000 with half saturation, f is 0, so p = 252 x 0.5 = 126 and q = 252, giving (252, 126,
    // 252). A value of 40000 gives 100.8, cut to 100.
    const Case cases[] = {
        {{0, 100000, 100000}, {252, 0, 0}},
        {{120000, 100000, 100000}, {0, 252, 0}},
        {{240000, 100000, 50000}, {0, 0, 126}},
        {{360000, 100000, 100000}, {252, 0, 0}},      // 360 degrees counts as 0
        {{30000, 100000, 100000}, {252, 126, 0}},     // f = 500: t = 500
        {{300000, 50000, 100000}, {252, 126, 252}},   // sextant 5: (v, p, q)
        {{hsv_grey_hue, 0, 40000}, {100, 100, 100}},
    };
    for (const Case& c : cases) {
        state.hsv_table[7] = c.hsv;
        hsv_to_rgb(state, palette, 7);
        EXPECT_EQ(palette[7], c.rgb) << c.hsv.hue << " " << c.hsv.saturation << " " << c.hsv.value;
    }
}

TEST_F(EditorModel, SliderBarsAndNumbers)
{
    palette[0] = RgbTriple{255, 0, 0};
    palette[5] = RgbTriple{0, 200, 255};
    char text[8];
    struct Case {
        std::int16_t model;
        int slider, bar;
        const char* number;
    };
    // These cases read entry 0, the default entry_a. RGB numbers use the bar's own scale, 255 / 4
    // = 63, while CMY numbers are percentages: green 0 is full magenta, bar 63 and "100". Numbers
    // are padded to three characters, so a shorter one overwrites a longer one.
    const Case cases[] = {
        {model_rgb, 0, 63, "63 "}, {model_rgb, 1, 0, "0  "},
        {model_cmy, 0, 0, "0  "},  {model_cmy, 1, 63, "100"}, {model_cmy, 2, 63, "100"},
    };
    for (const Case& c : cases) {
        use_model(c.model);
        EXPECT_EQ(slider_bar(state, palette, c.slider), c.bar);
        slider_number(state, palette, c.slider, text);
        EXPECT_STREQ(text, c.number);
    }
    state.entry_a = 1;
    palette[1] = RgbTriple{128, 128, 128};
    // A grey holds the hue marker 400000, which lies outside the slider's scale, so the number
    // becomes a text and the bar stays at 0.
    use_model(model_hsv);
    slider_number(state, palette, 0, text);
    EXPECT_STREQ(text, "N/A");
    EXPECT_EQ(slider_bar(state, palette, 0), 0);
    // The bars are drawn in the reddest, greenest and bluest entry (first of equals).
    EXPECT_EQ(slider_bar_color(palette, 256, 0), 0);
    EXPECT_EQ(slider_bar_color(palette, 256, 1), 5);
    EXPECT_EQ(slider_bar_color(palette, 256, 2), 5);
}

TEST_F(EditorModel, DragsSetEntryAAndMoveTheGroupFromWhereTheyBegan)
{
    palette[2] = RgbTriple{100, 0, 0};
    palette[3] = RgbTriple{250, 0, 0};
    state.entry_a = 2;
    state.entry_b = 3;
    DragStart start;
    ASSERT_TRUE(drag_begin(state, target, start));
    struct Case {
        std::int16_t model;
        bool ega;
        int slider, position, red;
    };
    for (const Case& c : {Case{model_rgb, false, 0, 10, 40}, Case{model_rgb, false, 0, 99, 252},
                          Case{model_cmy, false, 0, 10, 215}, Case{model_rgb, true, 0, 30, 85},
                          Case{model_rgb, true, 0, 63, 255}, Case{model_rgb, true, 0, 62, 170}}) {
        state.color_model = c.model;
        target.ega = c.ega;
        drag_to(state, target, start, c.slider, c.position);
        EXPECT_EQ(palette[2].red, c.red) << c.model << " " << c.position;
        EXPECT_EQ(palette[3].red, 250) << "not in the group";
    }
    target.ega = false;
    state.color_model = model_rgb;
    state.group_mode = true;
    drag_to(state, target, start, 0, 40); // +60: 250 clamps at 255
    EXPECT_EQ(palette[3].red, 255);
    drag_to(state, target, start, 0, 25); // back to where it began
    EXPECT_EQ(palette[2].red, 100);
    EXPECT_EQ(palette[3].red, 250);
    // Hue: p x 5699 clamped to 359000.
    use_model(model_hsv);
    ASSERT_TRUE(drag_begin(state, target, start));
    state.group_mode = false;
    drag_to(state, target, start, 0, 63);
    EXPECT_EQ(state.hsv_table[2].hue, 359000);
    // One push a drag.
    Palette popped{};
    ASSERT_EQ(stack_pop(undo, popped), 0);
    ASSERT_EQ(stack_pop(undo, popped), 0);
    EXPECT_EQ(popped[2], (RgbTriple{100, 0, 0}));
    EXPECT_TRUE(stack_is_empty(undo));
    // Saturation dragged onto a grey gives it hue 0, as a step does: a red tint.
    palette[4] = RgbTriple{128, 128, 128};
    use_model(model_hsv);
    state.entry_a = 4;
    ASSERT_TRUE(drag_begin(state, target, start));
    drag_to(state, target, start, 1, 30);
    EXPECT_EQ(state.hsv_table[4].hue, 0);
    EXPECT_GT(palette[4].red, palette[4].green);
    EXPECT_EQ(palette[4].green, palette[4].blue);
}

TEST_F(EditorModel, SpreadMakesARampBetweenTheTwoEntries)
{
    palette[3] = RgbTriple{0, 0, 0};
    palette[7] = RgbTriple{200, 100, 40};
    state.entry_a = 3;
    state.entry_b = 7;
    ASSERT_TRUE(button_spread(state, target));
    // Entry 3 + i gets i quarters of the difference: for red, 200 x 1 / 4 = 50.
    EXPECT_EQ(palette[4], (RgbTriple{50, 25, 10}));
    EXPECT_EQ(palette[5], (RgbTriple{100, 50, 20}));
    EXPECT_EQ(palette[6], (RgbTriple{150, 75, 30}));
    // Falling channels truncate toward zero too.
    palette[3] = RgbTriple{10, 0, 0};
    palette[6] = RgbTriple{0, 0, 0};
    state.entry_b = 6;
    ASSERT_TRUE(button_spread(state, target));
    // The finished channel is truncated, not the step: 10 - 3.33 = 6.67 becomes 6. Truncating the
    // step to -3 first would give 7.
    EXPECT_EQ(palette[4].red, 6);
    EXPECT_EQ(palette[5].red, 3);
    // No entry between: refused.
    state.entry_b = 4;
    const Palette before = palette;
    EXPECT_FALSE(button_spread(state, target));
    EXPECT_EQ(palette, before);
    EXPECT_EQ(tones, 1);
}

TEST_F(EditorModel, SpreadInHsvRunsOverHueAndKeepsGreysGrey)
{
    palette[0] = RgbTriple{252, 0, 0};
    palette[2] = RgbTriple{0, 0, 252};
    palette[10] = RgbTriple{40, 40, 40};
    palette[12] = RgbTriple{200, 200, 200};
    use_model(model_hsv);
    state.entry_a = 0;
    state.entry_b = 2;
    ASSERT_TRUE(button_spread(state, target));
    // The ends use 252, the top of the HSV scale, so the value stays at its maximum in between. A
    // spread in RGB would give (126, 0, 126) here instead.
    EXPECT_EQ(palette[1], (RgbTriple{0, 252, 0})); // hue 120 between 0 and 240
    state.entry_a = 10;
    state.entry_b = 12;
    ASSERT_TRUE(button_spread(state, target));
    EXPECT_EQ(palette[11].red, palette[11].green);
    EXPECT_EQ(palette[11].green, palette[11].blue);
    EXPECT_EQ(state.hsv_table[11].hue, hsv_grey_hue);
}

// Black to white over all 256 entries: a step of 392156 thousandths of a
// value unit, so entry k has the value floor(k x 392156 / 1000) and the
// level floor(floor(value / 100) x 252 / 1000); steps of a whole 392 fall
// behind by up to 39 and show these entries a level too dark.
TEST_F(EditorModel, SpreadInHsvKeepsTheThousandthsOfItsStep)
{
    use_model(model_hsv);
    state.hsv_table[0] = HsvColor{hsv_grey_hue, 0, 0};
    state.hsv_table[255] = HsvColor{hsv_grey_hue, 0, 100000};
    state.entry_a = 0;
    state.entry_b = 255;
    ASSERT_TRUE(button_spread(state, target));
    struct Case {
        int entry;
        int level;
    };
    // values 24705, 29803, 59607, 93333; 392 and 99607 for the two ends' neighbours
    for (const Case& c : {Case{1, 0}, Case{63, 62}, Case{76, 75}, Case{152, 150}, Case{238, 235}, Case{254, 250}}) {
        const auto level = static_cast<std::uint8_t>(c.level);
        EXPECT_EQ(palette[static_cast<std::size_t>(c.entry)], (RgbTriple{level, level, level})) << c.entry;
    }
}

TEST_F(EditorModel, ButtonsGreysNegateCopyOrigAndUndo)
{
    palette[0] = RgbTriple{255, 0, 0};
    palette[1] = RgbTriple{10, 20, 30};
    palette[2] = RgbTriple{0, 0, 255};
    state.entry_a = 1;
    state.entry_b = 2;
    const Palette start = palette;
    // Greys in group mode: entries 1 and 2 only.
    state.group_mode = true;
    ASSERT_TRUE(button_greys(state, target));
    EXPECT_EQ(palette[0], (RgbTriple{255, 0, 0}));
    EXPECT_EQ(palette[2], (RgbTriple{29, 29, 29}));
    // Without: the whole palette.
    state.group_mode = false;
    ASSERT_TRUE(button_greys(state, target));
    EXPECT_EQ(palette[0], (RgbTriple{76, 76, 76}));
    ASSERT_TRUE(button_negate(state, target));
    EXPECT_EQ(palette[0], (RgbTriple{179, 179, 179}));
    EXPECT_EQ(palette[255], (RgbTriple{255, 255, 255}));
    ASSERT_TRUE(button_copy(state, target));
    EXPECT_EQ(palette[2], palette[1]);
    ASSERT_TRUE(button_orig(state, target));
    EXPECT_EQ(palette, restore);
    // Five changes undone in turn back to the start, then the error tone.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(button_undo(state, target)) << i;
    EXPECT_EQ(palette, start);
    EXPECT_FALSE(button_undo(state, target));
    EXPECT_EQ(tones, 1);
    // More than 64 steps, all undone, then one step: the step is the only
    // one left to undo.
    for (int i = 0; i < 65; ++i)
        ASSERT_TRUE(button_negate(state, target));
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(button_undo(state, target)) << i;
    EXPECT_FALSE(button_undo(state, target));
    const Palette before_step = palette;
    ASSERT_TRUE(button_negate(state, target));
    ASSERT_TRUE(button_undo(state, target));
    EXPECT_EQ(palette, before_step);
    EXPECT_FALSE(button_undo(state, target)) << "an undo popped already came back";
    EXPECT_EQ(palette, before_step);
    EXPECT_EQ(tones, 3);
    palette = start;
    // A reversed group refuses Negate and Greys.
    state.group_mode = true;
    state.entry_b = 0;
    EXPECT_FALSE(button_negate(state, target));
    EXPECT_FALSE(button_greys(state, target));
    EXPECT_EQ(palette, start);
    EXPECT_EQ(tones, 5);
}

TEST_F(EditorModel, EgaSnapsTheReductionRangeAfterGreys)
{
    target.ega = true;
    target.colors = 16;
    target.range_first = 0;
    target.range_last = 7;
    palette[3] = RgbTriple{0, 0, 255};   // grey 29: snapped to 0
    palette[9] = RgbTriple{0, 0, 255};   // outside the range: 29
    // Group mode is off, so Greys covers every entry, but the snap to multiples of 85 is confined
    // to entries 0 to 7.
    ASSERT_TRUE(button_greys(state, target));
    EXPECT_EQ(palette[3], (RgbTriple{0, 0, 0}));
    EXPECT_EQ(palette[9], (RgbTriple{29, 29, 29}));
}

TEST(EditorGrid, KeysMoveTheMovingEndAndWrap)
{
    EditorState state;
    struct Case {
        int moving_end, by, a, b;
    };
    // moving_end 0 moves entry_a and 1 moves entry_b; the other end stays. Sums wrap at the number
    // of colours: 0 - 32 becomes 224 of 256.
    for (const Case& c : {Case{0, -1, 255, 15}, Case{0, 32, 32, 15}, Case{0, -32, 224, 15}, Case{1, 1, 0, 16}}) {
        state.entry_a = 0;
        state.entry_b = 15;
        state.moving_end = static_cast<std::int16_t>(c.moving_end);
        move_end(state, 256, c.by);
        EXPECT_EQ(state.entry_a, c.a);
        EXPECT_EQ(state.entry_b, c.b);
    }
    state.entry_a = 15;
    state.moving_end = 0;
    // The wrap follows the count passed in: with 16 colours, 15 + 1 is 0.
    move_end(state, 16, 1);
    EXPECT_EQ(state.entry_a, 0);
}

TEST(SwapPixels, ExchangesTwoIndicesOrPutsEveryRowBack)
{
    VmStore image;
    ASSERT_EQ(vm_create(image, 3, 4, 0, '0', 0), 0);
    for (std::int32_t row = 0; row < 4; ++row) {
        std::uint8_t* pixels = vm_get_row(image, row);
        // The third pixel holds the row number, so rows 1 and 2 contain a swapped index there too:
        // row 1 goes from (1, 2, 1) to (2, 1, 2). Rows 0 and 3 show that other values are left
        // alone.
        pixels[0] = 1, pixels[1] = 2, pixels[2] = static_cast<std::uint8_t>(row);
        ASSERT_EQ(vm_put_row(image, row), 0);
    }
    // Copies the pixels out at once, so that no comparison depends on a row pointer after another
    // store call.
    auto row_of = [&](std::int32_t row) {
        const std::uint8_t* p = vm_read_row(image, row);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    ASSERT_EQ(swap_pixels(image, 3, 4, 1, 2), 0);
    EXPECT_EQ(row_of(0), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(row_of(3), (std::vector<int>{2, 1, 3}));
    // Rows 4 and 5 can't be read: the four rows done go back.
    EXPECT_EQ(swap_pixels(image, 3, 6, 1, 2), vm_row_out_of_range);
    EXPECT_EQ(row_of(0), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(row_of(1), (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(row_of(2), (std::vector<int>{2, 1, 1}));
    vm_release(image);
}

} // namespace
