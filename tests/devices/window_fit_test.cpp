// The window for each kind of mode: 4:3 in every mode, the largest whole
// factor that fits the desktop, scaled down where even the mode itself does
// not fit, and filtered wherever the factor is not whole.
#include "platform/devices/window_fit.h"

#include <gtest/gtest.h>

TEST(WindowFit, FourThreeAtTheLargestFactorTheDesktopHasRoomFor)
{
    const struct {
        int width, height;               // the mode
        int usable_width, usable_height; // the desktop without its panels, 0 when unknown
        int window_width, window_height;
        bool filtered;
    } cases[] = {
        {640, 480, 1920, 1080, 1280, 960, false},
        {1024, 768, 1920, 1080, 1024, 768, false},
        {320, 200, 1920, 1080, 1280, 960, true},  // 200 lines stretched down to 240 a factor
        {640, 350, 1920, 1080, 1280, 960, true},
        {360, 480, 1920, 1080, 1280, 960, true},  // 360 columns stretched across to 640
        {512, 480, 1920, 1080, 1280, 960, true},
        {512, 480, 1280, 1024, 640, 480, true},
        {1024, 768, 1366, 736, 917, 688, true},   // a 768-line laptop with a panel: scaled down
        {800, 600, 800, 600, 736, 552, true},     // the frame needs room too
        {640, 350, 0, 0, 640, 480, true},         // desktop unknown: the factor 1
        {640, 480, 0, 0, 640, 480, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " on " +
                     std::to_string(c.usable_width) + "x" + std::to_string(c.usable_height));
        const WindowFit fit = window_fit(c.width, c.height, c.usable_width, c.usable_height);
        EXPECT_EQ(fit.width, c.window_width);
        EXPECT_EQ(fit.height, c.window_height);
        EXPECT_EQ(fit.filtered, c.filtered);
        if (c.usable_width > 0) {
            EXPECT_LE(fit.width, c.usable_width);
            EXPECT_LE(fit.height, c.usable_height);
        }
    }
}
