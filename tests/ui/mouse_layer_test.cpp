// The mouse layer's button queries over the driver. Every query is a poll
// point, so the script's waits pace the presses; the clock is held, so the
// test's pauses and the script's waits end in a fixed order.
#include "platform/devices/host.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/devices/script.h"
#include "platform/devices/timer.h"
#include "ui/mouse_layer.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

const bool headless = [] { return setenv("NUVEK_HEADLESS", "1", 1) == 0; }();

// As long as the script's waits: the step after one comes at the pause's end.
void pause() { timer_sleep(100); }

TEST(MouseLayer, QueriesAndRelease)
{
    script_clear();
    key_flush();
    mouse_host_release_all();
    const HostClockHeld held;
    int buttons = 0;
    ASSERT_EQ(mdrv_reset(buttons), mdrv_installed);
    EXPECT_FALSE(any_button_down());
    script_load_text("press left\nwait 100\npress right\nwait 100\nrelease left\nrelease right\nwait 100\n"
                     "click middle\n");
    EXPECT_TRUE(left_button_down());
    EXPECT_FALSE(right_button_down());
    pause();
    EXPECT_TRUE(left_button_down());
    EXPECT_TRUE(right_button_down());
    wait_buttons_released(); // both come up after the script's wait
    EXPECT_FALSE(any_button_down());
    pause();
    EXPECT_TRUE(middle_button_down()) << "a press and release between two polls is seen once";
    EXPECT_FALSE(middle_button_down());
}

} // namespace
