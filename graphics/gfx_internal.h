// Shared pieces of the drivers: the current driver, clipping, the routines
// every family uses. Internal to the graphics library.
#pragma once

#include "graphics/gfx.h"

GfxDriver& gfx_current();

// Clips a span to the display: false when nothing of it is on screen; else
// column and count are narrowed and skip tells how many pixels were cut at
// the left.
bool gfx_clip_span(int row, int& column, int& count, int& skip);
inline bool gfx_on_screen(int row, int column)
{
    const GfxDriver& d = gfx_current();
    return row >= 0 && row < d.height && column >= 0 && column < d.width;
}

// Common routines (drawn through put_pixel and fill_span).
void gfx_common_vertical_line(GfxCoord row, GfxCoord column, GfxCoord count, GfxCoord colour);
void gfx_common_draw_line(GfxCoord row0, GfxCoord column0, GfxCoord row1, GfxCoord column1, GfxCoord colour);
void gfx_common_frame_rect(GfxCoord row, GfxCoord column, GfxCoord height, GfxCoord width, GfxCoord colour);
void gfx_common_fill_rect(GfxCoord row, GfxCoord column, GfxCoord height, GfxCoord width, GfxCoord colour);
GfxCoord gfx_common_span_save_bytes(GfxCoord column, GfxCoord count);
// save_span and restore_span of the byte-per-pixel modes.
void gfx_read_save_span(GfxCoord row, GfxCoord column, GfxCoord count, std::uint8_t* destination);
void gfx_write_restore_span(GfxCoord row, GfxCoord column, GfxCoord count, const std::uint8_t* source);

// The families' slots.
void gfx_fill_planar(GfxDriver& driver);
void gfx_fill_linear(GfxDriver& driver);
void gfx_fill_unchained(GfxDriver& driver);
void gfx_fill_banked(GfxDriver& driver);
// Enters the current driver's mode on the simulated adapter.
void gfx_enter_mode();
