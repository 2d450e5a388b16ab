// Every graphics test runs without a window.
#pragma once

#include "graphics/gfx.h"
#include "platform/devices/video.h"

#include <cstdlib>
#include <gtest/gtest.h>

inline const bool headless_set = [] { return setenv("NUVEK_HEADLESS", "1", 1) == 0; }();

// The pixel the monitor shows at (row, column).
inline int shown_pixel(int row, int column)
{
    const VideoFrame frame = video_frame();
    return frame.pixels[static_cast<std::size_t>(row) * frame.width + column];
}

// Selects the adapter's driver and enters its mode; the library's current
// driver is returned.
inline const GfxDriver& enter_mode(int adapter_id)
{
    EXPECT_EQ(gfx_select_driver(adapter_id), 0);
    gfx_set_mode();
    return gfx_driver();
}
