// The routines every driver shares: lines, rectangles, clipping and the size
// of a saved span.
#include "graphics/gfx_internal.h"

#include <algorithm>
#include <cstdlib>

bool gfx_clip_span(int row, int& column, int& count, int& skip)
{
    const GfxDriver& d = gfx_current();
    skip = 0;
    if (row < 0 || row >= d.height || count <= 0)
        return false;
    if (column < 0) {
        skip = -column;
        count -= skip;
        column = 0;
    }
    count = std::min(count, d.width - column);
    return count > 0;
}

void gfx_common_vertical_line(GfxCoord row, GfxCoord column, GfxCoord count, GfxCoord colour)
{
    const GfxDriver& d = gfx_current();
    for (int i = 0; i < count; ++i)
        d.put_pixel(static_cast<GfxCoord>(row + i), column, colour);
}

void gfx_common_draw_line(GfxCoord row0, GfxCoord column0, GfxCoord row1, GfxCoord column1, GfxCoord colour)
{
    // One pixel per column: the routine serves lines whose row change is at
    // most their column change.
    if (column0 > column1) {
        std::swap(row0, row1);
        std::swap(column0, column1);
    }
    const GfxDriver& d = gfx_current();
    const int dc = column1 - column0;
    const int dr = std::abs(row1 - row0);
    const int step = row1 > row0 ? 1 : -1;
    int error = 2 * dr - dc;
    int row = row0;
    d.put_pixel(row0, column0, colour);
    for (int column = column0 + 1; column <= column1; ++column) {
        if (error >= 0) {
            row += step;
            error += 2 * (dr - dc);
        } else {
            error += 2 * dr;
        }
        d.put_pixel(static_cast<GfxCoord>(row), static_cast<GfxCoord>(column), colour);
    }
}

void gfx_common_frame_rect(GfxCoord row, GfxCoord column, GfxCoord height, GfxCoord width, GfxCoord colour)
{
    const GfxDriver& d = gfx_current();
    d.fill_span(row, column, width, colour);
    d.fill_span(static_cast<GfxCoord>(row + height - 1), column, width, colour);
    for (int r = row + 1; r < row + height - 1; ++r) {
        d.put_pixel(static_cast<GfxCoord>(r), column, colour);
        d.put_pixel(static_cast<GfxCoord>(r), static_cast<GfxCoord>(column + width - 1), colour);
    }
}

void gfx_common_fill_rect(GfxCoord row, GfxCoord column, GfxCoord height, GfxCoord width, GfxCoord colour)
{
    const GfxDriver& d = gfx_current();
    // Rows off the screen are skipped here already: a tall rectangle pays
    // nothing for them.
    const int first = std::max<int>(row, 0);
    const int last = std::min<int>(row + height, d.height);
    for (int r = first; r < last; ++r)
        d.fill_span(static_cast<GfxCoord>(r), column, width, colour);
}

GfxCoord gfx_common_span_save_bytes(GfxCoord column, GfxCoord count)
{
    const GfxDriver& d = gfx_current();
    if (d.bits_per_pixel == 8)
        return count;
    // Room for four planes whether the mode has one or four.
    const int bytes = (count + 7) / 8 + (column % 8 != 0 ? 1 : 0);
    return static_cast<GfxCoord>(bytes * 4);
}

void gfx_read_save_span(GfxCoord row, GfxCoord column, GfxCoord count, std::uint8_t* destination)
{
    gfx_current().read_span(row, column, count, destination);
}

void gfx_write_restore_span(GfxCoord row, GfxCoord column, GfxCoord count, const std::uint8_t* source)
{
    gfx_current().write_span(row, column, count, source);
}
