// nuvek started in this process (headless, from a configuration the test
// writes): Exit with a changed image, Ctrl-X, and the break keys.
#include "app/commands.h"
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

namespace {

class StartedProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static testkit::TempDir dir;
        static bool started = false;
        if (started)
            return;
        setenv("NUVEK_HEADLESS", "1", 1);
        setenv("NUVEK_TRACE", "1", 1);
        setenv("NUVEKCFG", dir.path().string().c_str(), 1);
        for (const char* name : {"TARGASET", "TARGA", "EV680", "EV683"})
            unsetenv(name);
        write_config_file(dir, standard_config());
        script_load_text("key Enter\n");
        start_up(CommandLine{});
        started = true;
    }
    void TearDown() override { program.image_changed = 0; }
};

TEST_F(StartedProgram, ExitWithAChangedImageAsksFirst)
{
    program.image_changed = 1;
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
    program.image_changed = 1;
    EXPECT_EXIT(dispatch_key(0x2D18), ::testing::ExitedWithCode(0), "");
}

TEST_F(StartedProgram, InterruptSignalIsIgnored)
{
    std::raise(SIGINT);
    SUCCEED() << "still running";
}

TEST_F(StartedProgram, StorageExhaustedEndsInTextModeWithItsCode)
{
    EXPECT_EXIT(on_storage_exhausted(3), ::testing::ExitedWithCode(1), "");
}

} // namespace
