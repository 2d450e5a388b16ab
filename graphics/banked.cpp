// The banked super-VGA modes (ids 7 to 27): one byte per pixel at linear
// address A = r x bytes_per_line + c, seen through the 64 KiB window with
// bank A / unit at offset A mod unit (64 KiB units, 4 KiB for Paradise). The
// bank is selected before every access; a span that stays in one bank is one
// block operation, one that reaches the next bank goes pixel by pixel.
#include "graphics/gfx_internal.h"
#include "platform/devices/video.h"

#include <cstring>

namespace {

std::int32_t address(int row, int column) { return row * static_cast<std::int32_t>(gfx_current().bytes_per_line) + column; }

std::uint8_t* select(std::int32_t linear)
{
    const std::int32_t unit = gfx_current().bank_size;
    video_select_bank(static_cast<int>(linear / unit));
    return video_window() + linear % unit;
}

void banked_put_pixel(GfxCoord row, GfxCoord column, GfxCoord colour)
{
    if (gfx_on_screen(row, column))
        *select(address(row, column)) = static_cast<std::uint8_t>(colour);
}

GfxCoord banked_get_pixel(GfxCoord row, GfxCoord column)
{
    return gfx_on_screen(row, column) ? *select(address(row, column)) : GfxCoord{0};
}

void bank_fill_span(GfxCoord row, GfxCoord column, GfxCoord count, GfxCoord colour)
{
    int c = column, n = count, skip = 0;
    if (gfx_clip_span(row, c, n, skip))
        std::memset(select(address(row, c)), colour & 0xFF, static_cast<std::size_t>(n));
}

void bank_write_span(GfxCoord row, GfxCoord column, GfxCoord count, const std::uint8_t* source)
{
    int c = column, n = count, skip = 0;
    if (gfx_clip_span(row, c, n, skip))
        std::memcpy(select(address(row, c)), source + skip, static_cast<std::size_t>(n));
}

void bank_read_span(GfxCoord row, GfxCoord column, GfxCoord count, std::uint8_t* destination)
{
    int c = column, n = count, skip = 0;
    if (gfx_clip_span(row, c, n, skip))
        std::memcpy(destination + skip, select(address(row, c)), static_cast<std::size_t>(n));
}

// A span that ends exactly on a bank boundary counts as crossing it.
bool in_one_bank(int row, int column, int count)
{
    const std::int32_t a = address(row, column);
    const std::int32_t unit = gfx_current().bank_size;
    return a / unit == (a + count) / unit;
}

void banked_fill_span(GfxCoord row, GfxCoord column, GfxCoord count, GfxCoord colour)
{
    int c = column, n = count, skip = 0;
    if (!gfx_clip_span(row, c, n, skip))
        return;
    if (in_one_bank(row, c, n)) {
        gfx_current().bank_fill_span(row, static_cast<GfxCoord>(c), static_cast<GfxCoord>(n), colour);
        return;
    }
    for (int i = 0; i < n; ++i)
        banked_put_pixel(row, static_cast<GfxCoord>(c + i), colour);
}

void banked_write_span(GfxCoord row, GfxCoord column, GfxCoord count, const std::uint8_t* source)
{
    int c = column, n = count, skip = 0;
    if (!gfx_clip_span(row, c, n, skip))
        return;
    if (in_one_bank(row, c, n)) {
        gfx_current().bank_write_span(row, static_cast<GfxCoord>(c), static_cast<GfxCoord>(n), source + skip);
        return;
    }
    for (int i = 0; i < n; ++i)
        banked_put_pixel(row, static_cast<GfxCoord>(c + i), source[skip + i]);
}

void banked_read_span(GfxCoord row, GfxCoord column, GfxCoord count, std::uint8_t* destination)
{
    int c = column, n = count, skip = 0;
    if (!gfx_clip_span(row, c, n, skip))
        return;
    if (in_one_bank(row, c, n)) {
        gfx_current().bank_read_span(row, static_cast<GfxCoord>(c), static_cast<GfxCoord>(n), destination + skip);
        return;
    }
    for (int i = 0; i < n; ++i)
        destination[skip + i] = static_cast<std::uint8_t>(banked_get_pixel(row, static_cast<GfxCoord>(c + i)));
}

void banked_clear_screen(GfxCoord colour)
{
    const GfxDriver& d = gfx_current();
    const std::int32_t bytes = static_cast<std::int32_t>(d.height) * d.bytes_per_line;
    const std::int32_t banks = (bytes + d.bank_size - 1) / d.bank_size;
    for (std::int32_t bank = 0; bank < banks; ++bank) {
        video_select_bank(static_cast<int>(bank));
        std::memset(video_window(), colour & 0xFF, static_cast<std::size_t>(d.bank_size));
    }
}

} // namespace

void gfx_fill_banked(GfxDriver& driver)
{
    driver.clear_screen = banked_clear_screen;
    driver.put_pixel = banked_put_pixel;
    driver.get_pixel = banked_get_pixel;
    driver.fill_span = banked_fill_span;
    driver.write_span = banked_write_span;
    driver.read_span = banked_read_span;
    driver.fill_rect = gfx_common_fill_rect; // the one-bank test row by row
    driver.bank_fill_span = bank_fill_span;
    driver.bank_write_span = bank_write_span;
    driver.bank_read_span = bank_read_span;
    driver.save_span = gfx_read_save_span;
    driver.restore_span = gfx_write_restore_span;
}
