// Fonts and text: cells, transparency, codes outside the font, the marks.
#include "graphics/font.h"
#include "graphics/pc_text.h"
#include "tests/graphics/headless.h"

#include "platform/devices/frame_file.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// The leftmost and rightmost inked columns in rows [top, top + height) of a
// band of columns, -1 when nothing is inked there.
std::pair<int, int> inked_columns(int top, int height, int first, int last, int colour)
{
    int left = -1, right = -1;
    for (int c = first; c <= last; ++c)
        for (int r = top; r < top + height; ++r)
            if (shown_pixel(r, c) == colour) {
                if (left < 0)
                    left = c;
                right = c;
            }
    return {left, right};
}

TEST(Text, CharactersTakeTheirCells)
{
    const GfxDriver& d = enter_mode(8);
    GfxFont font;
    gfx_font_for_driver(font, d);
    EXPECT_EQ(font.glyph_height, 14);
    EXPECT_EQ(font.last_code, 255);
    EXPECT_EQ(font.bytes_per_glyph, 14);
    d.clear_screen(0);
    EXPECT_EQ(gfx_draw_text(20, 100, 5, font, "ab|d"), 4);
    // Character 3 starts at column 100 + 3 x 8.
    const auto [left, right] = inked_columns(20, 14, 124, 131, 5);
    EXPECT_GE(left, 124);
    EXPECT_LE(right, 131);
    EXPECT_NE(left, -1);
    const auto bar = inked_columns(20, 14, 116, 123, 5);
    EXPECT_GE(bar.first, 116);
    EXPECT_LE(bar.second, 123);
    // Transparent: background pixels of the cells stay.
    EXPECT_EQ(shown_pixel(20, 116), 0);
    EXPECT_EQ(gfx_draw_char(40, 0, 5, font, 'A'), 14);
}

TEST(Text, CodeOutsideTheFontLeavesItsCellEmpty)
{
    const GfxDriver& d = enter_mode(5);
    GfxFont font;
    gfx_font_init(font, gfx_glyphs_8x8 + 'A' * 8, 8, 8, 'A', 26);
    EXPECT_EQ(font.first_code, 'A');
    EXPECT_EQ(font.last_code, 'Z');
    d.clear_screen(0);
    EXPECT_EQ(gfx_draw_text(10, 0, 7, font, "A1B"), 3);
    EXPECT_NE(inked_columns(10, 8, 0, 7, 7).first, -1);
    EXPECT_EQ(inked_columns(10, 8, 8, 15, 7).first, -1);
    EXPECT_NE(inked_columns(10, 8, 16, 23, 7).first, -1);
}

TEST(Text, FontsPerModeAndTheMarks)
{
    const GfxDriver& d = gfx_driver();
    GfxFont font;
    ASSERT_EQ(gfx_select_driver(5), 0);
    gfx_font_for_driver(font, d);
    EXPECT_EQ(font.glyph_height, 8);
    ASSERT_EQ(gfx_select_driver(6), 0);
    gfx_font_for_driver(font, d);
    EXPECT_EQ(font.glyph_height, 20);

    // The trade-mark sign is raised: its ink lies in the upper half of the
    // cell, and it is there in both halves.
    for (auto [glyphs, height] : {std::pair{gfx_glyphs_8x8, 8}, {gfx_glyphs_8x14, 14}, {gfx_glyphs_8x20, 20}}) {
        for (int code : {252, 253}) {
            int upper = 0, lower = 0;
            for (int r = 0; r < height; ++r)
                (r < height / 2 ? upper : lower) += glyphs[code * height + r] != 0;
            EXPECT_GT(upper, 0) << code << " at " << height;
            EXPECT_EQ(lower, 0) << code << " at " << height;
        }
        for (int code : {250, 254, 65, 0xC9})
            EXPECT_TRUE(std::any_of(glyphs + code * height, glyphs + (code + 1) * height, [](auto b) { return b != 0; }))
                << code << " at " << height;
        for (int code : {0, 32, 255})
            EXPECT_TRUE(std::all_of(glyphs + code * height, glyphs + (code + 1) * height, [](auto b) { return b == 0; }));
    }
}

// Host names in UTF-8 to the fonts' codes: what code page 437 holds at its
// code, the fonts' own marks at theirs, "?" for the rest and for each byte
// of a malformed sequence.
TEST(Text, Utf8NamesInTheFontsCodes)
{
    struct Case {
        const char* utf8;
        const char* codes;
    };
    const Case cases[] = {
        {"photo.tga", "photo.tga"},
        {"caf\xC3\xA9.tga", "caf\x82.tga"},                  // é
        {"\xC3\x84rger \xC3\xB1 \xC3\x9F\xC2\xBD", "\x8Erger \xA4 \xE1\xAB"}, // Ä ñ ß ½
        {"\xE2\x95\x94\xE2\x96\x91\xCE\xB1\xE2\x88\x9E", "\xC9\xB0\xE0\xEC"}, // ╔ ░ α ∞
        {"\xE2\x98\xBA\xE2\x8C\x82", "\x01\x7F"},               // ☺ and ⌂ at their pictures
        {"\xC2\xA9\xC2\xAE\xE2\x84\xA2", "\xFA\xFE\xFC\xFD"},        // © ® ™: the fonts' marks
        {"\xC2\xB7\xC2\xB2\xE2\x81\xBF\xE2\x96\xA0", "????"},        // · ² ⁿ ■: replaced by the marks
        {"\xE6\x97\xA5\xE6\x9C\xAC.tga \xE2\x82\xAC \xF0\x9F\x98\x80", "??.tga ? ?"}, // 日本, €, an emoji
        {"caf\xE9.tga", "caf?.tga"},                          // Latin-1, not UTF-8
        {"\xC3", "?"},                                        // cut short
        {"\xC3(", "?("},
        {"\xC0\xAF", "??"},                                    // overlong
        {"\xED\xA0\x80", "???"},                               // a surrogate
        {"\xF4\x90\x80\x80", "????"},                           // past U+10FFFF
        {"\x80\xBF", "??"},                                    // stray continuation bytes
        {"tab\there\x7F", "tab?here?"},                        // control characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(gfx_text_from_utf8(c.utf8), c.codes) << c.utf8;
}

// Every printable code has a shape of its own: a font that put a box piece
// or a maths sign in a letter's place would draw two codes alike.
TEST(Text, EveryCodeHasItsOwnShape)
{
    for (auto [glyphs, height] : {std::pair{gfx_glyphs_8x8, 8}, {gfx_glyphs_8x14, 14}, {gfx_glyphs_8x20, 20}}) {
        auto glyph = [&, glyphs = glyphs, height = height](int code) {
            return std::vector<std::uint8_t>(glyphs + code * height, glyphs + (code + 1) * height);
        };
        if (glyph('A') == glyph('B'))
            GTEST_SKIP() << "built without console fonts";
        for (int a = 1; a < 255; ++a)
            for (int b = a + 1; b < 255; ++b)
                EXPECT_TRUE(a == 32 || b == 32 || glyph(a) != glyph(b)) << "codes " << a << " and " << b << " at " << height;
        // One quarter and one half share their upper part, the figure 1.
        const auto quarter = glyph(172), half = glyph(171);
        EXPECT_TRUE(std::equal(quarter.begin(), quarter.begin() + height / 3, half.begin())) << height;
    }
}

// The 8 x 20 font keeps the strokes of the 16-row glyphs it is made from:
// the lines of = and the double-line characters are alike, the shades, lines
// and blocks reach the edges of the cell, and 251 is one shape in all fonts.
TEST(Text, TallFontKeepsItsStrokesAndTheBoxesReachTheEdges)
{
    auto glyph = [](const std::uint8_t* glyphs, int height, int code) {
        return std::vector<std::uint8_t>(glyphs + code * height, glyphs + (code + 1) * height);
    };
    if (glyph(gfx_glyphs_8x20, 20, 'A') == glyph(gfx_glyphs_8x20, 20, 'B'))
        GTEST_SKIP() << "built without console fonts";

    for (int code : {int{'='}, 0xCD, 0xF0}) {
        std::vector<int> strokes; // heights of the runs of inked rows
        bool in_stroke = false;
        for (std::uint8_t row : glyph(gfx_glyphs_8x20, 20, code)) {
            if (row != 0 && !in_stroke)
                strokes.push_back(0);
            if (row != 0)
                ++strokes.back();
            in_stroke = row != 0;
        }
        ASSERT_GE(strokes.size(), 2u) << code;
        EXPECT_EQ(std::count(strokes.begin(), strokes.end(), strokes[0]), std::ssize(strokes))
            << "uneven strokes in code " << code;
    }

    const struct {
        int code;
        int top, bottom; // the first and last rows, -1 for any ink
    } edges[] = {{0xB3, -1, -1}, {0xC5, -1, -1}, {0xCE, -1, -1},
                 {0xDB, 0xFF, 0xFF}, {0xDC, 0x00, 0xFF}, {0xDF, 0xFF, 0x00}};
    for (const auto& e : edges) {
        const auto rows = glyph(gfx_glyphs_8x20, 20, e.code);
        EXPECT_TRUE(e.top < 0 ? rows[0] != 0 : rows[0] == e.top) << e.code << " at the top";
        EXPECT_TRUE(e.bottom < 0 ? rows[19] != 0 : rows[19] == e.bottom) << e.code << " at the bottom";
    }
    for (int code : {0xB0, 0xB1, 0xB2}) {
        const auto rows = glyph(gfx_glyphs_8x20, 20, code);
        for (int r = 0; r + 4 < 20; ++r)
            EXPECT_EQ(rows[static_cast<std::size_t>(r)], rows[static_cast<std::size_t>(r + 4)]) << code << " row " << r;
    }

    // 251 without its blank rows and with its stem counted once.
    auto outline = [&](const std::uint8_t* glyphs, int height) {
        std::vector<std::uint8_t> shape;
        for (std::uint8_t row : glyph(glyphs, height, 251))
            if (row != 0 && (shape.empty() || shape.back() != row))
                shape.push_back(row);
        return shape;
    };
    EXPECT_EQ(outline(gfx_glyphs_8x8, 8), outline(gfx_glyphs_8x14, 14));
    EXPECT_EQ(outline(gfx_glyphs_8x8, 8), outline(gfx_glyphs_8x20, 20));
}

// A sheet of all 256 codes of each built-in font, kept as a PNG for a look by
// eye: the box-drawing corners must meet their neighbours, the accented
// letters carry their marks, 250 to 254 are the system's own signs.
TEST(Text, FontSheetForTheEye)
{
    const GfxDriver& d = enter_mode(27);
    d.clear_screen(1);
    const std::pair<const std::uint8_t*, int> fonts[] = {{gfx_glyphs_8x8, 8}, {gfx_glyphs_8x14, 14}, {gfx_glyphs_8x20, 20}};
    int top = 4;
    for (auto [glyphs, height] : fonts) {
        GfxFont font;
        gfx_font_init(font, glyphs, 8, height, 0, 256);
        for (int code = 0; code < 256; ++code)
            gfx_draw_char(top + code / 32 * height, 4 + code % 32 * 8, 15, font, code);
        // A box drawn the way the windows draw them, and the product mark.
        const char box[][12] = {"\xC9\xCD\xCD\xCB\xCD\xBB \xDA\xC4\xC2\xBF", "\xBA  \xBA \xBA \xB3 \xB3\xB3",
                                "\xCC\xCD\xCD\xCE\xCD\xB9 \xC3\xC4\xC5\xB4", "\xC8\xCD\xCD\xCA\xCD\xBC \xC0\xC4\xC1\xD9"};
        for (int i = 0; i < 4; ++i)
            gfx_draw_text(top + i * height, 300, 15, font, box[i]);
        gfx_draw_text(top + 5 * height, 300, 15, font, "NUVEK\xFC\xFD \xFA \xFE \xFB \x82\x8A\x94\x81\xA4\xE1");
        top += 8 * height + 8;
    }
    std::filesystem::create_directories("test-output/graphics");
    EXPECT_EQ(frame_write_file("test-output/graphics/fonts.png", video_frame()), 0);
}

} // namespace
