// Font records and text drawing.
#include "graphics/font.h"
#include "graphics/gfx_internal.h"

// Sets up font records and draws text through the current driver's put_pixel. A record is filled
// first, by hand or from a mode's built-in glyphs; text then goes character by character to the
// glyph routine, which sets only the ink pixels.
void gfx_font_init(GfxFont& font, const std::uint8_t* glyphs, int glyph_width, int glyph_height, int first_code,
                   int number_of_codes)
{
    font.first_code = static_cast<std::int16_t>(first_code);
    font.last_code = static_cast<std::int16_t>(first_code + number_of_codes - 1);
    font.glyph_height = static_cast<std::int16_t>(glyph_height);
    font.glyph_width = static_cast<std::int16_t>(glyph_width);
    font.bytes_per_glyph_row = static_cast<std::int16_t>((glyph_width + 7) / 8);
    font.bytes_per_glyph = static_cast<std::int16_t>(font.bytes_per_glyph_row * glyph_height);
    // Only the pointer is kept, so the glyph array must outlive the font.
    font.glyphs = glyphs;
}

void gfx_font_for_driver(GfxFont& font, const GfxDriver& driver)
{
    // Tested before the width, since this 360-pixel mode would otherwise get the 8 x 8 font.
    if (driver.adapter_id == 6)
        gfx_font_init(font, gfx_glyphs_8x20, 8, 20, 0, 256);
    else if (driver.width < 512)
        gfx_font_init(font, gfx_glyphs_8x8, 8, 8, 0, 256);
    else
        gfx_font_init(font, gfx_glyphs_8x14, 8, 14, 0, 256);
}

int gfx_draw_char(int row, int column, int colour, const GfxFont& font, int code)
{
    if (code < font.first_code || code > font.last_code || font.glyphs == nullptr)
        return font.glyph_height;
    const GfxDriver& d = gfx_current();
    // In the 8 x 14 font code 65 starts at byte 65 x 14 = 910.
    const std::uint8_t* glyph = font.glyphs + static_cast<long>(code - font.first_code) * font.bytes_per_glyph;
    for (int k = 0; k < font.glyph_height; ++k) {
        for (int j = 0; j < font.bytes_per_glyph_row; ++j) {
            const std::uint8_t bits = glyph[k * font.bytes_per_glyph_row + j];
            for (int b = 7; b >= 0; --b)
                if ((bits >> b) & 1)
                    d.put_pixel(static_cast<GfxCoord>(row + k), static_cast<GfxCoord>(column + j * 8 + 7 - b),
                                static_cast<GfxCoord>(colour));
        }
    }
    return font.glyph_height;
}

int gfx_draw_text(int row, int column, int colour, const GfxFont& font, const char* text)
{
    int count = 0;
    // The cast keeps codes 128 to 255 from turning negative where char is signed, which would fail
    // the range test.
    for (; text[count] != '\0'; ++count)
        gfx_draw_char(row, column + count * font.glyph_width, colour, font,
                      static_cast<unsigned char>(text[count]));
    return count;
}
