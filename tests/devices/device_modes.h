// The devices' tests run without a window, in 256-colour graphics modes set
// straight on the adapter.
#pragma once

#include "platform/devices/video.h"

#include <cstdlib>

inline const bool devices_headless = [] { return setenv("NUVEK_HEADLESS", "1", 1) == 0; }();

// A mode of one byte a pixel, linear or banked in 64 KiB banks.
inline void enter_256_colour_mode(int width, int height, VideoLayout layout = VideoLayout::linear)
{
    VideoMode mode;
    mode.layout = layout;
    mode.width = width;
    mode.height = height;
    mode.bytes_per_line = width;
    mode.colours = 256;
    if (layout == VideoLayout::banked)
        mode.bank_unit = 65536;
    video_set_mode(mode);
}
