// The palette editor's geometry in the VGA 640 x 480 x 256 mode, worked out
// by hand, so that the placement tests (which take their positions from the
// same layout) cannot follow a wrong layout unnoticed.
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "palette/editor.h"

#include <gtest/gtest.h>

namespace {

bool same(const EditorRect& r, int top, int left, int height, int width)
{
    return r.top == top && r.left == left && r.height == height && r.width == width;
}

TEST(EditorLayout, Vga640x480PinnedByHand)
{
    ASSERT_EQ(gfx_select_driver(8), 0);
    const GfxDriver& driver = gfx_driver();
    GfxFont font;
    gfx_font_for_driver(font, driver);
    const EditorLayout l = editor_layout(driver, font);
    // 8 x 14 cells; the title is 14 + 3 high, then a margin of 4.
    EXPECT_EQ(l.ch, 14);
    EXPECT_FALSE(l.small);
    // 32 x 8 swatches of 10 at a pitch of 12, right of the 5-pixel place
    // squares: 2 + 5 + 4 = 11 across, 17 + 4 = 21 down.
    EXPECT_TRUE(same(editor_swatch(l, 0), 21 + 7 * 12, 11, 10, 10)) << "entry 0 at the bottom left";
    EXPECT_TRUE(same(editor_swatch(l, 255), 21, 11 + 31 * 12, 10, 10));
    EXPECT_TRUE(same(editor_place_square(l, 0), 21, 2, 5, 5));
    EXPECT_TRUE(same(editor_place_square(l, 4), 21 + 4 * 7, 2, 5, 5));
    // Sliders below the grid (21 + 96 + 4 = 121), 18 high; the bar, twice
    // 64 wide, after the letter and the arrow: 11 + 8 + 4 + 8 + 2 = 33.
    EXPECT_TRUE(same(editor_bar(l, 0), 121, 33, 16, 128));
    EXPECT_TRUE(same(editor_bar(l, 2), 121 + 36, 33, 16, 128));
    // Buttons of the longest label (6 cells) + 6, two rows below the three
    // sliders: 121 + 54 + 4 = 179.
    EXPECT_TRUE(same(editor_button(l, 0), 179, 11, 18, 54));
    EXPECT_TRUE(same(editor_button(l, 8), 179 + 22, 11 + 3 * 58, 18, 54));
    // 11 + 384 + 4 wide, 179 + 44 + 4 high; place 0 is the bottom right,
    // 4 the centre.
    EXPECT_TRUE(same(editor_window(l, driver, 0), 480 - 227, 640 - 399, 227, 399));
    EXPECT_TRUE(same(editor_window(l, driver, 4), (480 - 227) / 2, (640 - 399) / 2, 227, 399));
}

} // namespace
