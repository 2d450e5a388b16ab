// Bitmap fonts and text: glyphs drawn pixel by pixel through put_pixel, ink
// only (text is transparent). Three built-in fonts with code-page-437 shapes
// and the system's own marks: 250 the copyright sign, 252 and 253 the raised
// trade-mark sign over two cells, 254 the registered sign.
#pragma once

#include "graphics/gfx.h"

#include <cstdint>

struct GfxFont {
    std::int16_t first_code = 0;
    std::int16_t last_code = 0;
    std::int16_t glyph_height = 0;
    std::int16_t glyph_width = 0;
    std::int16_t bytes_per_glyph_row = 0;
    std::int16_t bytes_per_glyph = 0;
    const std::uint8_t* glyphs = nullptr; // glyph after glyph, rows of bytes, high bit leftmost
};

// The built-in glyphs, 256 codes each.
extern const std::uint8_t gfx_glyphs_8x8[256 * 8];
extern const std::uint8_t gfx_glyphs_8x14[256 * 14];
extern const std::uint8_t gfx_glyphs_8x20[256 * 20];

void gfx_font_init(GfxFont& font, const std::uint8_t* glyphs, int glyph_width, int glyph_height, int first_code,
                   int number_of_codes);
// The built-in font for a mode: 8 x 8 below 512 pixels wide, 8 x 20 for the
// 360 x 480 mode, else 8 x 14.
void gfx_font_for_driver(GfxFont& font, const GfxDriver& driver);

// Draws one glyph with its top left pixel at (row, column); a code outside
// the font draws nothing. Gives the glyph height.
int gfx_draw_char(int row, int column, int colour, const GfxFont& font, int code);
// Character i at column + i x glyph_width; gives the number of characters.
int gfx_draw_text(int row, int column, int colour, const GfxFont& font, const char* text);
