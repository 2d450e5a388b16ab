// Writes what the monitor shows to an image file: PNG when the name ends in
// ".png", else binary PPM. Used by snapshots of headless and scripted runs.
#pragma once

#include "platform/devices/video.h"

#include <string>

// 0, or -1 when there is no picture (text mode) or the file can't be written.
[[nodiscard]] int frame_write_file(const std::string& path, const VideoFrame& frame);
