// When the monitors (the desktop window and the browser's canvas) show the
// frame again: on a change of the picture or of the driver's arrow, at most
// every 16 ms, at once for a new or exposed window; and what they note of the
// frame they show. The clock is held, so no test waits on the machine's
// speed.
#include "platform/devices/frame_pixels.h"
#include "platform/devices/host.h"
#include "platform/devices/video.h"
#include "tests/devices/device_modes.h"

#include <gtest/gtest.h>

namespace {

void change_picture() { video_place_hardware_cursor(1, 2); }

TEST(FrameDue, ChangesAreShownAtMostEvery16MillisecondsAndAtOnceWhenExposed)
{
    const HostClockHeld held;
    enter_256_colour_mode(320, 200);
    ShownFrame shown;
    int column = 0, row = 0;
    ASSERT_FALSE(mouse_driver_cursor(column, row)) << "the driver's arrow is hidden";
    EXPECT_TRUE(frame_due(shown, false)) << "the window's first picture";
    EXPECT_EQ(shown.generation, video_generation());
    EXPECT_FALSE(frame_due(shown, false)) << "nothing changed";
    EXPECT_TRUE(frame_due(shown, true)) << "exposed";

    change_picture();
    EXPECT_FALSE(frame_due(shown, false)) << "too soon after the last";
    host_wait(15);
    EXPECT_FALSE(frame_due(shown, false));
    host_wait(1);
    EXPECT_TRUE(frame_due(shown, false));

    change_picture();
    shown.generation = 0; // a new window
    EXPECT_TRUE(frame_due(shown, false));

    // The arrow was drawn and is hidden now: the frame is due to take it off.
    host_wait(16);
    shown.cursor_column = 10;
    shown.cursor_row = 20;
    EXPECT_TRUE(frame_due(shown, false));
    FramePixels frame;
    ASSERT_TRUE(frame_to_show(frame, shown));
    EXPECT_EQ(frame.pixels.size(), 320u * 200u);
    EXPECT_EQ(shown.cursor_column, -1) << "the hidden arrow is noted";
    host_wait(16);
    EXPECT_FALSE(frame_due(shown, false));
}

} // namespace
