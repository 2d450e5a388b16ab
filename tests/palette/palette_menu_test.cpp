// The Palette menu's commands in nuvek started inside the test process,
// with a reduced image marked as shown: each command's effect on
// current_palette, the tones (seen in the trace), the stack's limits, the
// bases brightness and contrast start from, and the reduction's range.
#include "app/menu_commands.h"
#include "app/program_state.h"
#include "tests/app/nuvek_runs.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Red rises, green falls and blue climbs at half the pace, so entry 200 is (200, 55, 100) and the
// tests can work out an expected colour from the index.
Palette ramp()
{
    Palette p{};
    for (int i = 0; i < 256; ++i)
        p[static_cast<std::size_t>(i)] =
            RgbTriple{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2)};
    return p;
}

// The commands work on process-wide state (current_palette, current_options and program), so SetUp
// puts it back by hand before each test, while nuvek itself is started once for the suite.
class PaletteMenu : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start_nuvek_once(standard_config(), true); }
    // A freshly shown reduced image with the ramp palette over all 256 entries.
    void SetUp() override
    {
        current_options.begin_location = 0;
        current_options.target_size = 256;
        current_palette = ramp();
        program.restore_palette = current_palette;
        program.brightness_base = current_palette;
        program.contrast_base = current_palette;
        // With both bases equal to the palette and both counters at zero, the first brightness or
        // contrast step counts from the ramp itself.
        program.brightness_offset = program.contrast_step = 0;
        stack_clear(program.palette_stack);
        program.image_reduced = true;
        // Cleared so that a test can tell a command that alters the colours from Push, which
        // leaves the flag alone.
        program.image_changed = false;
    }
    void TearDown() override { program.image_reduced = program.image_changed = false; }

    // The tones a command sounded, from the trace.
    static std::string tones_of(const std::function<void()>& command)
    {
        ::testing::internal::CaptureStderr();
        command();
        const std::string trace = ::testing::internal::GetCapturedStderr();
        std::string tones;
        // One kind of tone is searched for at a time, so the list is grouped by kind, not in order
        // of sounding: an error tone is listed first even if it followed a confirmation tone.
        for (const char* tone : {"error tone", "confirmation tone"})
            for (std::size_t at = trace.find(tone); at != std::string::npos; at = trace.find(tone, at + 1))
                tones += std::string(tones.empty() ? "" : ",") + tone;
        return tones;
    }
    static Palette shown()
    {
        Palette p;
        gfx_get_palette(p);
        return p;
    }
    // The display keeps 6 bits of a channel, so the low two are masked off before comparing: a red
    // of 55 reads back as 52.
    static bool loaded() { return shown()[200].red == (current_palette[200].red & ~3); }
};

using Command = void (*)();

TEST_F(PaletteMenu, EveryCommandWithoutAnImageOnlySoundsTheErrorTone)
{
    program.image_reduced = false;
    for (Command command : {command_edit_palette, command_negate_palette, command_decrease_brightness,
                            command_increase_brightness, command_decrease_contrast, command_increase_contrast,
                            command_push_palette, command_pop_palette, command_restore_original}) {
        // Makes the palette differ from restore_palette, whose entry 3 is (3, 252, 1), so a
        // restore that ran without an image would show.
        current_palette[3] = RgbTriple{1, 2, 3};
        const Palette before = current_palette;
        EXPECT_EQ(tones_of(command), "error tone");
        EXPECT_EQ(current_palette, before);
        EXPECT_TRUE(stack_is_empty(program.palette_stack));
        EXPECT_EQ(program.image_changed, 0);
    }
}

TEST_F(PaletteMenu, BrightnessStopsAtItsLimits)
{
    // A step is 4, so 64 of them reach 256, enough to lift a channel from 0 to 255.
    for (int i = 0; i < 64; ++i)
        command_increase_brightness();
    EXPECT_EQ(program.brightness_offset, 256);
    EXPECT_EQ(current_palette[0], (RgbTriple{255, 255, 255}));
    command_increase_brightness();
    EXPECT_EQ(program.brightness_offset, 256);
    EXPECT_EQ(program.image_changed, 1);
    EXPECT_TRUE(loaded());
    // Going from 256 to -256 takes 128 steps; the other 72 must leave the offset where it is.
    for (int i = 0; i < 200; ++i)
        command_decrease_brightness();
    EXPECT_EQ(program.brightness_offset, -256);
    EXPECT_EQ(current_palette[255], (RgbTriple{0, 0, 0}));
    EXPECT_TRUE(loaded());
}

TEST_F(PaletteMenu, ContrastStartsFromTheDarkenedPaletteAndBrightnessThenRestarts)
{
    command_decrease_brightness();
    EXPECT_EQ(current_palette[10], (RgbTriple{6, 241, 1}));
    command_increase_contrast();
    // Contrast takes the darkened palette as its base, so the count of brightness steps starts
    // over.
    EXPECT_EQ(program.brightness_offset, 0);
    EXPECT_EQ(program.contrast_step, 8);
    // Red spans 0 ... 251 after darkening: scale 1031, low 0 - 4 clamped to 0.
    EXPECT_EQ(current_palette[10].red, 6);
    // Entry 251 was darkened to 247, and 247 * 1031 / 1000 is 254; entry 255 holds 251, which
    // gives 258 and is clamped.
    EXPECT_EQ(current_palette[251].red, 254);
    EXPECT_EQ(current_palette[255].red, 255);
    command_increase_brightness();
    // The 6 left by the contrast step plus 4.
    EXPECT_EQ(current_palette[10].red, 10);
    EXPECT_EQ(program.contrast_step, 0);
    EXPECT_EQ(program.contrast_base, current_palette);
}

TEST_F(PaletteMenu, NegateTwiceRestoresExactly)
{
    command_negate_palette();
    EXPECT_EQ(current_palette[0], (RgbTriple{255, 0, 255}));
    EXPECT_TRUE(loaded());
    command_negate_palette();
    EXPECT_EQ(current_palette, ramp());
    EXPECT_EQ(program.image_changed, 1);
    // Brightness after a negation goes on from the negated colours.
    command_negate_palette();
    command_increase_brightness();
    // Entry 1 is (1, 254, 0), negated (254, 1, 255); adding 4 clamps red and blue at 255.
    EXPECT_EQ(current_palette[1], (RgbTriple{255, 5, 255}));
}

TEST_F(PaletteMenu, PushSixtyFiveThenPopSixtyFive)
{
    for (int i = 0; i < 65; ++i) {
        // Entry 0's red numbers the palettes. The stack holds 64, so the 65th push drops number 0
        // and the pops give 64 down to 1.
        current_palette[0].red = static_cast<std::uint8_t>(i);
        EXPECT_EQ(tones_of(command_push_palette), "confirmation tone");
    }
    EXPECT_EQ(program.image_changed, 0);
    for (int i = 64; i >= 1; --i) {
        EXPECT_EQ(tones_of(command_pop_palette), "confirmation tone");
        EXPECT_EQ(current_palette[0].red, i);
    }
    EXPECT_TRUE(loaded());
    EXPECT_EQ(program.image_changed, 1);
    EXPECT_EQ(program.brightness_base, current_palette);
    EXPECT_EQ(tones_of(command_pop_palette), "error tone");
    EXPECT_EQ(current_palette[0].red, 1);
}

TEST_F(PaletteMenu, RestoreOriginalBringsBackTheReductionsPalette)
{
    command_increase_brightness();
    command_increase_contrast();
    command_restore_original();
    EXPECT_EQ(current_palette, ramp());
    // The ramp's (100, 155, 50) as the display's 6 bits show it.
    EXPECT_EQ(shown()[100], (RgbTriple{100, 152, 48}));
    EXPECT_EQ(program.brightness_offset, 0);
    EXPECT_EQ(program.contrast_step, 0);
    EXPECT_EQ(program.brightness_base, ramp());
}

// VGA 240: the reduction filled 16 ... 255; no command touches 0 ... 15.
TEST_F(PaletteMenu, NoCommandTouchesEntriesOutsideTheRange)
{
    current_options.begin_location = 16;
    current_options.target_size = 240;
    command_increase_brightness();
    // Shows that the command did act inside the range; otherwise the checks below would also pass
    // for commands that do nothing.
    EXPECT_NE(current_palette[16], ramp()[16]);
    for (Command command : {command_negate_palette, command_increase_brightness, command_increase_contrast,
                            command_decrease_contrast, command_decrease_brightness}) {
        command();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(current_palette[static_cast<std::size_t>(i)], ramp()[static_cast<std::size_t>(i)]) << i;
    }
}

} // namespace
