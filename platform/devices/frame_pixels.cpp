// The monitor's picture as host pixels, the driver's arrow included.
#include "platform/devices/frame_pixels.h"
#include "platform/devices/host.h"

#include <iterator>

namespace {

// The mouse driver's own arrow, drawn over the picture where the driver
// shows its cursor: 1 = black edge, 2 = white inside.
constexpr const char* driver_arrow[] = {
    "1", "11", "121", "1221", "12221", "122221", "1222221", "12222221", "122222221", "1222211111",
    "1211221", "11 1221", "1   1221", "    1221", "     11"};

} // namespace

bool frame_pixels(const VideoFrame& frame, FramePixels& out)
{
    if (frame.pixels == nullptr)
        return false;
    const int width = frame.width;
    const int height = frame.height;
    // The 256 colours as host pixels first, then one look-up per pixel.
    std::uint32_t host_colours[256];
    // Green and the opaque alpha keep their places in both byte orders; only red and blue swap
    // ends.
    const int red_shift = out.red_first ? 0 : 16, blue_shift = out.red_first ? 16 : 0;
    for (int index = 0; index < 256; ++index) {
        const std::uint8_t* rgb6 = frame.colours + index * 3;
        // The top two of the six bits fill the gap at the bottom, so the full range is reached: 0
        // stays 0, 32 gives 130 and 63 gives 255, where a plain shift would stop at 252.
        auto eight = [](std::uint8_t v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
        host_colours[index] =
            0xFF000000u | eight(rgb6[0]) << red_shift | eight(rgb6[1]) << 8 | eight(rgb6[2]) << blue_shift;
    }
    out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint32_t* pixels = out.pixels.data();
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        pixels[i] = host_colours[frame.pixels[i]];
    int column = 0, row = 0;
    if (mouse_driver_cursor(column, row)) {
        for (int r = 0; r < static_cast<int>(std::size(driver_arrow)); ++r) {
            for (int c = 0; driver_arrow[r][c] != '\0'; ++c) {
                const int y = row + r, x = column + c;
                // Only the right and bottom edges need a test, as the driver's position is clamped
                // to 0 or more.
                if (driver_arrow[r][c] == ' ' || x >= width || y >= height)
                    continue;
                out.pixels[static_cast<std::size_t>(y) * width + x] = driver_arrow[r][c] == '1' ? 0xFF000000u : 0xFFFFFFFFu;
            }
        }
        out.cursor_column = column;
        out.cursor_row = row;
    } else {
        // The column alone marks a hidden arrow; the row keeps its old value.
        out.cursor_column = -1;
    }
    return true;
}

bool frame_due(ShownFrame& shown, bool exposed)
{
    int column = 0, row = 0;
    const bool cursor = mouse_driver_cursor(column, row);
    // An arrow hidden since the last picture counts as a move, so that it gets erased.
    const bool cursor_moved =
        cursor ? (column != shown.cursor_column || row != shown.cursor_row) : shown.cursor_column >= 0;
    if (video_generation() == shown.generation && !cursor_moved && !exposed)
        return false;
    const std::uint64_t now = host_milliseconds();
    // Nothing is noted in `shown` here, so a change that comes too early is still due at a later
    // call.
    if (now - shown.milliseconds < 16 && shown.generation != 0 && !exposed)
        return false;
    // The arrow's place is not taken here but in frame_to_show, from where it was really drawn;
    // until that succeeds, a moved arrow stays due.
    shown.generation = video_generation();
    shown.milliseconds = now;
    return true;
}

bool frame_to_show(FramePixels& out, ShownFrame& shown)
{
    if (!frame_pixels(video_frame(), out))
        return false;
    shown.cursor_column = out.cursor_column;
    shown.cursor_row = out.cursor_row;
    return true;
}
