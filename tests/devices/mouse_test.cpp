// The mouse driver model: reset, clicks between polls, mickeys and ratio,
// the movement handler at poll points.
#include "platform/devices/host.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/devices/script.h"
#include "platform/devices/video.h"
#include "tests/devices/device_modes.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Drives the mouse driver model with host button events and scripted moves, and reads the result
// through the mdrv_ calls a program would use. The mode comes first in each test, because the
// reset puts the pointer at the centre of the current screen and moves stop at its edges. Script
// events arrive only at poll points, which key_ready() provides.
void enter_640x480() { enter_256_colour_mode(640, 480, VideoLayout::banked); }

// Runs the script to its end through poll points.
void run_script(const std::string& text)
{
    // Twenty polls are ample for the one-line scripts here; a script that needs more would be left
    // partly unplayed.
    script_load_text(text);
    for (int i = 0; i < 20; ++i)
        (void)key_ready();
}

// The handler takes no arguments, so its calls are counted in a variable outside it.
int handler_calls = 0;
void count_call() { ++handler_calls; }

TEST(Mouse, ResetCentresAndReportsTheDriver)
{
    enter_640x480();
    int buttons = 0;
    EXPECT_EQ(mdrv_reset(buttons), mdrv_installed);
    EXPECT_GE(buttons, 2);
    // The -1 values show up a call that leaves its outputs untouched.
    int state = -1, x = -1, y = -1;
    mdrv_state(state, x, y);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);

    setenv("NUVEK_MOUSE", "0", 1);
    EXPECT_NE(mdrv_reset(buttons), mdrv_installed);
    unsetenv("NUVEK_MOUSE");
}

TEST(Mouse, EachButtonKeepsItsOwnPress)
{
    enter_640x480();
    int buttons = 0, presses = 0, x = 0, y = 0;
    mdrv_reset(buttons);
    // Two quick clicks of different buttons, both down and up between polls.
    mouse_host_button(2, true);
    mouse_host_button(2, false);
    mouse_host_button(1, true);
    mouse_host_button(1, false);
    mdrv_state(buttons, x, y);
    EXPECT_EQ(buttons, 0) << "the state tells the buttons held, not the clicks";
    // This call takes the button's number, 0 for left and 1 for right, while the host events and
    // the state use bits, 1 for left and 2 for right.
    mdrv_press_data(0, buttons, presses, x, y);
    EXPECT_EQ(presses, 1);
    mdrv_press_data(0, buttons, presses, x, y);
    EXPECT_EQ(presses, 0) << "a press is told once";
    mdrv_press_data(1, buttons, presses, x, y);
    EXPECT_EQ(presses, 1) << "asking about the left button left the right one's press alone";
    EXPECT_EQ(buttons, 0);
}

TEST(Mouse, ScriptedClickIsHeldUntilThePressIsSeen)
{
    enter_640x480();
    int buttons = 0, presses = 0, x = 0, y = 0;
    mdrv_reset(buttons);
    script_load_text("click right\n");
    (void)key_ready(); // the press arrives
    (void)key_ready(); // the script waits until the program has seen it
    mdrv_state(buttons, x, y);
    EXPECT_EQ(buttons, 2);
    mdrv_press_data(1, buttons, presses, x, y);
    EXPECT_EQ(presses, 1);
    (void)key_ready(); // now the release
    mdrv_state(buttons, x, y);
    EXPECT_EQ(buttons, 0);
}

TEST(Mouse, MickeysFollowTheRatioAndKeepComingAtTheEdge)
{
    enter_640x480();
    int buttons = 0;
    mdrv_reset(buttons);
    int h = 0, v = 0;
    // Reading takes the counts away, so this first read discards whatever was there before the
    // move.
    mdrv_read_motion(h, v);
    run_script("move 10 5\n");
    mdrv_read_motion(h, v);
    EXPECT_EQ(h, 10); // 8 mickeys per 8 pixels
    EXPECT_EQ(v, 10); // 16 per 8
    mdrv_set_ratio(16, 8);
    run_script("move 400 -3\n");
    mdrv_read_motion(h, v);
    // 400 pixels at 16 mickeys per 8 are 800, although the position 320 + 10 + 400 = 730 is held
    // at 639.
    EXPECT_EQ(h, 800) << "the hand moved on though the position stopped at the edge";
    EXPECT_EQ(v, -3);
    int x = 0, y = 0;
    mdrv_state(buttons, x, y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 242);
    mdrv_read_motion(h, v);
    EXPECT_EQ(h, 0);
}

TEST(Mouse, HandlerRunsAtPollPointsAfterMotion)
{
    enter_640x480();
    int buttons = 0;
    mdrv_reset(buttons);
    handler_calls = 0;
    const MouseHandlerSlot previous = mdrv_swap_handler({mdrv_event_moved, count_call});
    EXPECT_EQ(previous.handler, nullptr);
    run_script("move 3 0\n");
    EXPECT_EQ(handler_calls, 1);
    (void)key_ready();
    EXPECT_EQ(handler_calls, 1) << "no motion, no call";
    // The swap puts the empty slot back and returns the test's own, so the next move must not be
    // counted.
    const MouseHandlerSlot mine = mdrv_swap_handler(previous);
    EXPECT_EQ(mine.handler, count_call);
    EXPECT_EQ(mine.mask, mdrv_event_moved);
    run_script("move 3 0\n");
    EXPECT_EQ(handler_calls, 1);
}

} // namespace
