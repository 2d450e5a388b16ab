// The monitor's picture as host pixels: each palette index through its DAC
// colour (6-bit values widened to 8 bits), with the mouse driver's own arrow
// drawn over it where the driver shows its cursor. Shared by the hosts'
// monitors. Internal to the devices.
#pragma once

#include "platform/devices/video.h"

#include <cstdint>
#include <vector>

struct FramePixels {
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, width x height
    int cursor_column = -1;            // where the driver's arrow was drawn, -1 when hidden
    int cursor_row = -1;
};

// Fills `out` (resized to the frame) from the frame; false in text mode.
bool frame_pixels(const VideoFrame& frame, FramePixels& out);
