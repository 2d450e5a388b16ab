// What the boards' video input sees: a still picture from a TARGA file
// (NUVEK_VIDEO) or, without one, colour bars that move a little every frame.
#pragma once

#include "engine/color_types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class PictureSource {
public:
    // The picture of NUVEK_VIDEO, or colour bars when the setting is absent
    // or the file can't be read (which is reported once on standard error).
    static PictureSource from_settings();
    static PictureSource colour_bars();
    // Reads a true-colour TARGA file (types 2 and 10, 16, 24 or 32 bits);
    // false with the reason when it is not one.
    bool load_targa(const std::string& host_path, std::string& reason);
    bool load_targa_bytes(std::span<const std::uint8_t> bytes, std::string& reason);

    // Pixels 0 .. count - 1 of picture row y in the given frame; parts
    // outside a still picture are black.
    void row(std::int64_t frame, int y, int count, RgbTriple* out) const;
    bool moving() const { return pixels_.empty(); }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<RgbTriple> pixels_;  // empty for the colour bars
};
