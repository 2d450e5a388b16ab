// nuvek started in this process (headless, from a configuration the test
// writes): Exit with a changed image, Ctrl-X, and the break keys.
#include "app/menu_commands.h"
#include "app/lifecycle.h"
#include "app/main_loop.h"
#include "app/program_state.h"
#include "app/startup.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/script.h"
#include "tests/app/nuvek_runs.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class StartedProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start_nuvek_once(standard_config(), true); }
    void TearDown() override { program.image_changed = false; }
};

TEST_F(StartedProgram, ExitWithAChangedImageAsksFirst)
{
    program.image_changed = true;
    // Cancel (Esc) stays in the program with the image still changed.
    script_load_text("key Esc\n");
    ::testing::internal::CaptureStderr();
    confirm_exit();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "command: Exit\ncommand: Exit: Cancel\n");
    EXPECT_EQ(program.image_changed, 1);
    // Yes saves first; a save that fails (nothing reduced to save) stays.
    script_load_text("key Y\n");
    ::testing::internal::CaptureStderr();
    confirm_exit();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "command: Exit\ncommand: Exit: Yes\ncommand: Save\nerror window: -7\n");
    EXPECT_EQ(program.image_changed, 1);
    key_flush();
    // No leaves without saving.
    EXPECT_EXIT(
        {
            script_load_text("key N\n");
            confirm_exit();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(StartedProgram, CtrlXLeavesAtOnceEvenWithAChangedImage)
{
    program.image_changed = true;
    EXPECT_EXIT(dispatch_key(0x2D18), ::testing::ExitedWithCode(0), "");
}

TEST_F(StartedProgram, InterruptSignalIsIgnored)
{
    struct sigaction action {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_IGN);
    std::raise(SIGINT); // and the test goes on
}

TEST_F(StartedProgram, StorageExhaustedEndsInTextModeWithItsCode)
{
    // The message goes to standard output: sent to standard error here so
    // that the death test can match it.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            on_storage_exhausted(3);
        },
        ::testing::ExitedWithCode(1), "Fatal Error: Out of storage space\\. \\(3\\)");
}

// Menu colours from the palette: on a grey ramp (entry i is grey i, of
// brightness i) the darkest entry is 0, the lightest 255, the middle 127.
TEST_F(StartedProgram, ResetMenuColorsPicksDarkMiddleAndLight)
{
    const Palette kept = current_palette;
    for (int i = 0; i < 256; ++i) {
        const auto grey = static_cast<std::uint8_t>(i);
        current_palette[static_cast<std::size_t>(i)] = RgbTriple{grey, grey, grey};
    }
    reset_menu_colors();
    EXPECT_EQ(program.ui_colors, (std::array<std::int16_t, 7>{0, 127, 255, 255, 127, 0, 255}));
    // Equal entries: the first of each.
    current_palette.fill(RgbTriple{40, 40, 40});
    current_palette[9] = RgbTriple{200, 200, 200};
    current_palette[12] = RgbTriple{200, 200, 200};
    reset_menu_colors();
    EXPECT_EQ(program.ui_colors, (std::array<std::int16_t, 7>{0, 0, 9, 9, 0, 0, 9}));
    current_palette = kept;
    gfx_set_palette(current_palette);
    set_default_ui_colors();
}

TEST_F(StartedProgram, EmergencyBailOutPutsTheStandardColoursBack)
{
    const OptionSet kept = current_options;
    current_options.fill_first_16 = 0;
    Palette shown;
    for (int i = 0; i < 256; ++i)
        shown[static_cast<std::size_t>(i)] = RgbTriple{static_cast<std::uint8_t>(255 - i), 10, 20};
    gfx_set_palette(shown);
    emergency_bail_out();
    EXPECT_EQ(current_palette[0], (RgbTriple{0, 0, 0}));
    EXPECT_EQ(current_palette[6], (RgbTriple{170, 85, 0}));
    EXPECT_EQ(current_palette[9], (RgbTriple{85, 85, 255}));
    EXPECT_EQ(current_palette[15], (RgbTriple{255, 255, 255}));
    // The display holds them too, on its 6-bit scale; the entries above 15 stay.
    Palette now;
    gfx_get_palette(now);
    auto dac = [](const RgbTriple& c) { return std::array<int, 3>{c.red >> 2, c.green >> 2, c.blue >> 2}; };
    EXPECT_EQ(dac(now[6]), dac(RgbTriple{170, 85, 0}));
    EXPECT_EQ(dac(now[16]), dac(shown[16]));
    EXPECT_EQ(program.ui_colors, (std::array<std::int16_t, 7>{0, 3, 4, 4, 3, 0, 1})) << "the default menu colours";
    EXPECT_EQ(current_options.fill_first_16, 0) << "the switch is set back";
    current_options = kept;
}

} // namespace
