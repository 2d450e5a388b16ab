// The video input of the simulated boards.
#include "platform/boards/picture_source.h"

#include <algorithm>
#include <cstddef>

namespace {

// Only this much of a picture can reach a board (the widest EV683 rows).
constexpr int kept_width = 1024;
constexpr int kept_height = 1024;

} // namespace

PictureSource PictureSource::colour_bars() { return PictureSource{}; }

PictureSource PictureSource::still(const SimPicture& picture)
{
    PictureSource source;
    if (picture.width <= 0 || picture.height <= 0
        || picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return source;
    source.width_ = std::min(picture.width, kept_width);
    source.height_ = std::min(picture.height, kept_height);
    source.pixels_.resize(static_cast<std::size_t>(source.width_) * static_cast<std::size_t>(source.height_));
    for (int y = 0; y < source.height_; ++y)
        std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width, source.width_,
                    source.pixels_.begin() + static_cast<std::ptrdiff_t>(y) * source.width_);
    return source;
}

void PictureSource::row(std::int64_t frame, int y, int count, SimColor* out) const
{
    if (!pixels_.empty()) {
        int copied = y >= 0 && y < height_ ? std::min(count, width_) : 0;
        if (copied > 0)
            std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, copied, out);
        std::fill(out + copied, out + count, SimColor{});
        return;
    }
    // 75% bars: white, yellow, cyan, green, magenta, red, blue, black, 64
    // pixels each, drifting right by 4 pixels a frame; the bottom band of
    // rows from 448 on is a grey ramp.
    static constexpr SimColor bars[8] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                         {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
    const int drift = static_cast<int>((frame * 4) % 512);
    for (int x = 0; x < count; ++x) {
        if (y >= 448) {
            auto level = static_cast<std::uint8_t>((x * 255) / std::max(count - 1, 1));
            out[x] = SimColor{level, level, level};
        } else {
            out[x] = bars[((x + 512 - drift) % 512) / 64];
        }
    }
}
