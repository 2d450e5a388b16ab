// What the boards' video input sees: a still picture the program handed to
// the machine or, without one, colour bars that move a little every frame.
#pragma once

#include <cstdint>
#include <vector>

// One pixel of a picture handed to the machine: 8-bit channels.
struct SimColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const SimColor&, const SimColor&) = default;
};

// A picture as plain pixels, width x height, top row first.
struct SimPicture {
    int width = 0;
    int height = 0;
    std::vector<SimColor> pixels;
    bool empty() const { return pixels.empty(); }
};

class PictureSource {
public:
    static PictureSource colour_bars();
    // A still picture; only its top left 1024 x 1024 pixels can reach a
    // board. An empty picture gives the colour bars.
    static PictureSource still(const SimPicture& picture);

    // Pixels 0 .. count - 1 of picture row y in the given frame; parts
    // outside a still picture are black.
    void row(std::int64_t frame, int y, int count, SimColor* out) const;
    bool moving() const { return pixels_.empty(); }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<SimColor> pixels_; // empty for the colour bars
};
