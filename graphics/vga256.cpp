// The VGA's own 256-colour modes: 320 x 200 with one byte per pixel in the
// window (id 5), and the unchained 360 x 480 with pixel c in byte plane
// c mod 4 at r x 90 + c / 4 (id 6).
#include "graphics/gfx_internal.h"
#include "platform/devices/video.h"

#include <cstring>

namespace {

// Draws in two 256-colour layouts through matching sets of pixel, span and clear routines, which
// the two fill functions at the end install in a GfxDriver. The linear set clips a span once and
// then copies or fills it as a block, since its pixels lie side by side. The unchained set goes
// pixel by pixel, because neighbouring columns lie in different planes, and leaves clipping to its
// pixel routines.
constexpr int unchained_bytes_per_line = 90;

void linear_put_pixel(GfxCoord row, GfxCoord column, GfxCoord colour)
{
    if (gfx_on_screen(row, column))
        video_window()[row * 320 + column] = static_cast<std::uint8_t>(colour);
}

GfxCoord linear_get_pixel(GfxCoord row, GfxCoord column)
{
    return gfx_on_screen(row, column) ? video_window()[row * 320 + column] : GfxCoord{0};
}

void linear_fill_span(GfxCoord row, GfxCoord column, GfxCoord count, GfxCoord colour)
{
    int c = column, n = count, skip = 0;
    // After clipping, c and n describe the visible part; nothing is written when gfx_clip_span
    // returns false.
    if (gfx_clip_span(row, c, n, skip))
        std::memset(video_window() + row * 320 + c, colour & 0xFF, static_cast<std::size_t>(n));
}

void linear_write_span(GfxCoord row, GfxCoord column, GfxCoord count, const std::uint8_t* source)
{
    int c = column, n = count, skip = 0;
    // skip keeps the buffer in step with the screen: when the clip drops pixels at the start, as
    // many source bytes are passed over.
    if (gfx_clip_span(row, c, n, skip))
        std::memcpy(video_window() + row * 320 + c, source + skip, static_cast<std::size_t>(n));
}

// Pixels clipped away leave their bytes in destination as they were, where unchained_read_span
// stores 0 for them.
void linear_read_span(GfxCoord row, GfxCoord column, GfxCoord count, std::uint8_t* destination)
{
    int c = column, n = count, skip = 0;
    if (gfx_clip_span(row, c, n, skip))
        std::memcpy(destination + skip, video_window() + row * 320 + c, static_cast<std::size_t>(n));
}

void linear_clear_screen(GfxCoord colour) { std::memset(video_window(), colour & 0xFF, video_window_bytes); }

void unchained_put_pixel(GfxCoord row, GfxCoord column, GfxCoord colour)
{
    // Row 2, column 7 goes to plane 3 at byte 2 x 90 + 1 = 181.
    if (gfx_on_screen(row, column))
        video_plane(column % 4)[row * unchained_bytes_per_line + column / 4] = static_cast<std::uint8_t>(colour);
}

GfxCoord unchained_get_pixel(GfxCoord row, GfxCoord column)
{
    if (!gfx_on_screen(row, column))
        return 0;
    return video_plane(column % 4)[row * unchained_bytes_per_line + column / 4];
}

void unchained_fill_span(GfxCoord row, GfxCoord column, GfxCoord count, GfxCoord colour)
{
    for (int i = 0; i < count; ++i)
        unchained_put_pixel(row, static_cast<GfxCoord>(column + i), colour);
}

void unchained_write_span(GfxCoord row, GfxCoord column, GfxCoord count, const std::uint8_t* source)
{
    for (int i = 0; i < count; ++i)
        unchained_put_pixel(row, static_cast<GfxCoord>(column + i), source[i]);
}

void unchained_read_span(GfxCoord row, GfxCoord column, GfxCoord count, std::uint8_t* destination)
{
    for (int i = 0; i < count; ++i)
        destination[i] = static_cast<std::uint8_t>(unchained_get_pixel(row, static_cast<GfxCoord>(column + i)));
}

void unchained_clear_screen(GfxCoord colour)
{
    // Each plane holds a quarter of the columns, so a clear has to fill them all.
    for (int p = 0; p < video_plane_count; ++p)
        std::memset(video_plane(p), colour & 0xFF, video_window_bytes);
}

} // namespace

// Sets the nine entries below and leaves the driver's other members alone; save_span and
// restore_span are the ones the save-under stack calls.
void gfx_fill_linear(GfxDriver& driver)
{
    driver.clear_screen = linear_clear_screen;
    driver.put_pixel = linear_put_pixel;
    driver.get_pixel = linear_get_pixel;
    driver.fill_span = linear_fill_span;
    driver.write_span = linear_write_span;
    driver.read_span = linear_read_span;
    driver.fill_rect = gfx_common_fill_rect;
    driver.save_span = gfx_read_save_span;
    driver.restore_span = gfx_write_restore_span;
}

void gfx_fill_unchained(GfxDriver& driver)
{
    driver.clear_screen = unchained_clear_screen;
    driver.put_pixel = unchained_put_pixel;
    driver.get_pixel = unchained_get_pixel;
    driver.fill_span = unchained_fill_span;
    driver.write_span = unchained_write_span;
    driver.read_span = unchained_read_span;
    driver.fill_rect = gfx_common_fill_rect;
    driver.save_span = gfx_read_save_span;
    driver.restore_span = gfx_write_restore_span;
}
