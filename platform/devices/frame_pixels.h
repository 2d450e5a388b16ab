// The monitor's picture as host pixels: each palette index through its DAC
// colour (6-bit values widened to 8 bits), with the mouse driver's own arrow
// drawn over it where the driver shows its cursor. Shared by the hosts'
// monitors. Internal to the devices.
#pragma once

#include "platform/devices/video.h"

#include <cstdint>
#include <vector>

struct FramePixels {
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB (0xAABBGGRR with red_first), width x height
    bool red_first = false;            // set by the monitor that takes bytes R, G, B, A
    int cursor_column = -1;            // where the driver's arrow was drawn, -1 when hidden
    int cursor_row = -1;
};

// Fills `out` (resized to the frame) from the frame; false in text mode.
bool frame_pixels(const VideoFrame& frame, FramePixels& out);

// What a monitor last showed, for deciding when to show the frame again.
struct ShownFrame {
    std::uint64_t generation = 0; // 0: nothing shown in the window as it is
    int cursor_column = -1;       // where the driver's arrow was, -1 when hidden
    int cursor_row = -1;
    std::uint64_t milliseconds = 0; // when
};

// Whether the monitor is to show the frame now: the picture or the driver's
// arrow changed since it was last shown, or `exposed` (the window must be
// drawn again); at most about 60 times a second, except the first picture of
// a window and an exposed one. When it is, `shown` takes the frame's
// generation and the time.
bool frame_due(ShownFrame& shown, bool exposed);
// The frame's pixels for the monitor to show (frame_pixels), with where the
// driver's arrow is drawn noted in `shown`; false in text mode.
bool frame_to_show(FramePixels& out, ShownFrame& shown);
