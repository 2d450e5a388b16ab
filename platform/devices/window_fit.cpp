// The window's size for a mode and a desktop.
#include "platform/devices/window_fit.h"

#include <algorithm>

namespace {

// Room the window manager's frame and title take around the window.
constexpr int frame_width = 16;
constexpr int frame_height = 48;

} // namespace

WindowFit window_shown_size(int width, int height)
{
    WindowFit shown{width, height, false};
    if (height * 4 < width * 3)
        shown.height = width * 3 / 4;
    else if (height * 4 > width * 3)
        shown.width = height * 4 / 3;
    return shown;
}

WindowFit window_fit(int width, int height, int usable_width, int usable_height)
{
    WindowFit fit = window_shown_size(width, height);
    if (usable_width > 0 && usable_height > 0 && fit.width > 0 && fit.height > 0) {
        const int room_width = std::max(1, usable_width - frame_width);
        const int room_height = std::max(1, usable_height - frame_height);
        const int factor = std::min(room_width / fit.width, room_height / fit.height);
        if (factor >= 1) {
            fit.width *= factor;
            fit.height *= factor;
        } else {
            // Scaled down as far as the tighter side needs, still 4:3.
            const double scale = std::min(static_cast<double>(room_width) / fit.width,
                                          static_cast<double>(room_height) / fit.height);
            fit.width = std::max(1, static_cast<int>(fit.width * scale));
            fit.height = std::max(1, static_cast<int>(fit.height * scale));
        }
    }
    fit.filtered = width > 0 && height > 0 && (fit.width % width != 0 || fit.height % height != 0);
    return fit;
}
