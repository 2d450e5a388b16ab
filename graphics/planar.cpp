// The planar modes (ids 1 to 4): four bit planes, pixel (r, c) in bit
// 7 - c mod 8 of byte r x 80 + c / 8 of every plane.
#include "graphics/gfx_internal.h"
#include "platform/devices/video.h"

#include <cstring>

namespace {

constexpr int plane_bytes_per_line = 80;

// The floor of c / 8, also for columns left of the screen.
int byte_column(int column) { return column >= 0 ? column / 8 : -((-column + 7) / 8); }

void planar_put_pixel(GfxCoord row, GfxCoord column, GfxCoord colour)
{
    if (!gfx_on_screen(row, column))
        return;
    // Write mode 2 with all four planes enabled: every plane takes its bit
    // of the colour under the bit mask.
    const int byte = row * plane_bytes_per_line + column / 8;
    const auto mask = static_cast<std::uint8_t>(0x80 >> (column % 8));
    for (int p = 0; p < video_plane_count; ++p) {
        std::uint8_t* plane = video_plane(p);
        if ((colour >> p) & 1)
            plane[byte] |= mask;
        else
            plane[byte] &= static_cast<std::uint8_t>(~mask);
    }
}

GfxCoord planar_get_pixel(GfxCoord row, GfxCoord column)
{
    if (!gfx_on_screen(row, column))
        return 0;
    const int byte = row * plane_bytes_per_line + column / 8;
    const int bit = 7 - column % 8;
    int colour = 0;
    for (int p = video_plane_count - 1; p >= 0; --p)
        colour = (colour << 1) | ((video_plane(p)[byte] >> bit) & 1);
    return static_cast<GfxCoord>(colour);
}

void planar_fill_span(GfxCoord row, GfxCoord column, GfxCoord count, GfxCoord colour)
{
    int c = column, n = count, skip = 0;
    if (!gfx_clip_span(row, c, n, skip))
        return;
    const int end = c + n;
    // Pixels before the first whole byte and after the last one go one at a
    // time; whole bytes take eight pixels at once.
    while (c < end && c % 8 != 0)
        planar_put_pixel(row, static_cast<GfxCoord>(c++), colour);
    const int whole = (end - c) / 8;
    if (whole > 0) {
        const int byte = row * plane_bytes_per_line + c / 8;
        for (int p = 0; p < video_plane_count; ++p)
            std::memset(video_plane(p) + byte, ((colour >> p) & 1) ? 0xFF : 0x00, static_cast<std::size_t>(whole));
        c += whole * 8;
    }
    while (c < end)
        planar_put_pixel(row, static_cast<GfxCoord>(c++), colour);
}

void planar_write_span(GfxCoord row, GfxCoord column, GfxCoord count, const std::uint8_t* source)
{
    for (int i = 0; i < count; ++i)
        planar_put_pixel(row, static_cast<GfxCoord>(column + i), source[i]);
}

void planar_read_span(GfxCoord row, GfxCoord column, GfxCoord count, std::uint8_t* destination)
{
    for (int i = 0; i < count; ++i)
        destination[i] = static_cast<std::uint8_t>(planar_get_pixel(row, static_cast<GfxCoord>(column + i)));
}

void planar_clear_screen(GfxCoord colour)
{
    const int bytes = gfx_current().height * plane_bytes_per_line;
    for (int p = 0; p < video_plane_count; ++p)
        std::memset(video_plane(p), ((colour >> p) & 1) ? 0xFF : 0x00, static_cast<std::size_t>(bytes));
}

// The bytes that hold the span, plane after plane; the neighbours in the
// first and the last byte go along.
int span_bytes(int column, int count) { return (count + 7) / 8 + (column % 8 != 0 ? 1 : 0); }

void planar_save_span(GfxCoord row, GfxCoord column, GfxCoord count, std::uint8_t* destination)
{
    const GfxDriver& d = gfx_current();
    const int n = span_bytes(column, count);
    const int first = byte_column(column);
    for (int p = 0; p < d.planes; ++p) {
        const std::uint8_t* plane = video_plane(p);
        for (int i = 0; i < n; ++i) {
            const int b = first + i;
            const bool shown = row >= 0 && row < d.height && b >= 0 && b < plane_bytes_per_line;
            destination[p * n + i] = shown ? plane[row * plane_bytes_per_line + b] : 0;
        }
    }
}

void planar_restore_span(GfxCoord row, GfxCoord column, GfxCoord count, const std::uint8_t* source)
{
    const GfxDriver& d = gfx_current();
    if (row < 0 || row >= d.height)
        return;
    const int n = span_bytes(column, count);
    const int first = byte_column(column);
    for (int p = 0; p < d.planes; ++p) {
        std::uint8_t* plane = video_plane(p);
        for (int i = 0; i < n; ++i) {
            const int b = first + i;
            if (b >= 0 && b < plane_bytes_per_line)
                plane[row * plane_bytes_per_line + b] = source[p * n + i];
        }
    }
}

} // namespace

void gfx_fill_planar(GfxDriver& driver)
{
    driver.clear_screen = planar_clear_screen;
    driver.put_pixel = planar_put_pixel;
    driver.get_pixel = planar_get_pixel;
    driver.fill_span = planar_fill_span;
    driver.write_span = planar_write_span;
    driver.read_span = planar_read_span;
    driver.fill_rect = gfx_common_fill_rect;
    driver.save_span = planar_save_span;
    driver.restore_span = planar_restore_span;
}
