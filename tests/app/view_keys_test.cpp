// Scrolling by keys and the strip a hidden menu bar leaves, on a palette
// image the test builds (row r holds index r % 200 + 1 throughout, unless a
// column step makes the columns differ too).
#include "app/main_loop.h"
#include "app/program_state.h"
#include "app/view.h"
#include "ui/ui.h"
#include "tests/graphics/headless.h"

#include <gtest/gtest.h>

namespace {

// The high byte is the BIOS scan code and the low byte the character. The shifted arrows keep the
// scan code of the plain key and add the keypad's digit: 0x48 with 0x38, '8', for up, and 0x50
// with 0x32, '2', for down.
constexpr KeyCode up = 0x4800, shift_up = 0x4838, page_up = 0x4900;
constexpr KeyCode down = 0x5000, shift_down = 0x5032, page_down = 0x5100;
constexpr KeyCode left = 0x4B00, shift_left = 0x4B34, right = 0x4D00, shift_right = 0x4D36;
constexpr KeyCode home = 0x4700, end = 0x4F00;

// x and y are the scroll offsets before the key, new_x and new_y those after it, and moves is the
// expected return value. A case that does not move repeats its offsets, so a key that reports no
// move must also leave them as they were.
struct ScrollCase {
    const char* what;
    std::int32_t image_width, image_height;
    std::int32_t x, y;
    KeyCode key;
    bool moves;
    std::int32_t new_x, new_y;
};

TEST(NuvekScrollKeys, FollowTheRulesOnA640By480Screen)
{
    // The largest offsets are h - 480 and w - 640, or 0 for a smaller picture. With h = 1000 that
    // is 520, so PgDn from 480 gives 520 and not 960. A third of the screen is 160 rows or 640 / 3
    // = 213 columns, hence 500 - 213 = 287 for Shift-Left.
    const ScrollCase cases[] = {
        {"PgDn from the top", 640, 1000, 0, 0, page_down, true, 0, 480},
        {"PgDn near the bottom stops at h - H", 640, 1000, 0, 480, page_down, true, 0, 520},
        {"PgDn at the bottom", 640, 1000, 0, 520, page_down, false, 0, 520},
        {"Down by one", 640, 1000, 0, 7, down, true, 0, 8},
        {"Shift-Down by a third", 640, 1000, 0, 0, shift_down, true, 0, 160},
        {"Up at the top", 640, 1000, 0, 0, up, false, 0, 0},
        {"Shift-Up stops at 0", 640, 1000, 0, 100, shift_up, true, 0, 0},
        {"PgUp", 640, 1000, 0, 500, page_up, true, 0, 20},
        {"Home", 640, 1000, 0, 333, home, true, 0, 0},
        {"End", 640, 1000, 0, 3, end, true, 0, 520},
        {"End at the end", 640, 1000, 0, 520, end, false, 0, 520},
        {"vertical keys on a picture as tall as the screen", 640, 480, 0, 0, page_down, false, 0, 0},
        {"End on a short picture", 800, 200, 0, 0, end, false, 0, 0},
        {"vertical keys leave x alone", 800, 1000, 30, 0, down, true, 30, 1},
        {"Right by one", 700, 480, 0, 0, right, true, 1, 0},
        {"Shift-Right stops at w - W", 700, 480, 0, 0, shift_right, true, 60, 0},
        {"Right at the right end", 700, 480, 60, 0, right, false, 60, 0},
        {"Shift-Left by a third", 2000, 480, 500, 0, shift_left, true, 287, 0},
        {"Left at 0", 2000, 480, 0, 0, left, false, 0, 0},
        {"horizontal keys on a narrow picture", 640, 1000, 0, 0, right, false, 0, 0},
        {"a key that does not scroll", 2000, 2000, 5, 5, 0x1E61, false, 5, 5},
        // Offsets beyond 16 bits.
        {"a very tall picture", 640, 100000, 0, 99000, page_down, true, 0, 99480},
    };
    for (const ScrollCase& c : cases) {
        // The call changes the offsets in place, so each case works on copies. Both are checked
        // every time, which also catches a key that touches the other axis.
        std::int32_t x = c.x, y = c.y;
        const bool moved = scroll_by_key(c.key, ScrollGeometry{640, 480, c.image_width, c.image_height}, x, y);
        EXPECT_EQ(moved, c.moves) << c.what;
        EXPECT_EQ(x, c.new_x) << c.what;
        EXPECT_EQ(y, c.new_y) << c.what;
    }
}

// Sets up a real driver, font and menu bar in the program's globals for each test. The image is
// not built here: each test that needs one calls build_image with its own size.
class PaletteImageView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(gfx_select_driver(8), 0);
        gfx_set_mode();
        gfx_font_init(program.font, gfx_glyphs_8x14, 8, 14, 0, 256);
        program.ui_colors = {0, 3, 4, 4, 3, 0, 1};
        // The bar shown, as in the program: the scrollbars' tracks start
        // under it. Its pixels are cleared: the tests look at the strip.
        (void)ui_init({.bar = &bar_,
                       .font = &program.font,
                       .adapter_id = 8,
                       .want_mouse = false,
                       .reserve = 1000});
        // The pictures built here hold indices 1 to 200, so a pixel that is still 0 was not drawn
        // by the picture.
        gfx_driver().clear_screen(0);
    }
    void TearDown() override
    {
        // The window library holds pointers to bar_, a member of this fixture, so it is shut down
        // while the fixture is still alive.
        ui_shutdown();
        vm_release(program.palette_image);
        program.image_loaded = false;
        // The view is a global. Without the reset, a scroll position or placement set by one test
        // would carry over into the next.
        view = ViewState{};
    }
    // Row r, column c holds (r + c * column_step) % 200 + 1.
    void build_image(std::int32_t width, std::int32_t height, std::int32_t column_step = 0)
    {
        // A failed assertion returns from this helper only and the test goes on, with image_loaded
        // still false.
        ASSERT_EQ(vm_create(program.palette_image, width, height, 0, '0', 0), 0);
        for (std::int32_t r = 0; r < height; ++r) {
            std::uint8_t* row = vm_get_row(program.palette_image, r);
            for (std::int32_t c = 0; c < width; ++c)
                row[c] = static_cast<std::uint8_t>((r + c * column_step) % 200 + 1);
            // Each row is fetched, filled and put back before the next one is fetched, so the row
            // pointer is used for one round only.
            ASSERT_EQ(vm_put_row(program.palette_image, r), 0);
        }
        program.image_loaded = true;
        program.image_width = width;
        program.image_height = height;
    }

private:
    Menu end_menu_{};
    MenuBar bar_{.colors = {.text_color = 0, .fill_color = 3, .hot_color = 4, .frame_color = 4, .select_text_color = 3,
                            .select_fill_color = 0},
                 .hide_key = 0x3D00, .show_key = 0x3D00, .menus = &end_menu_};
};

TEST_F(PaletteImageView, StripShowsTheImageRowsAtTheScrollPosition)
{
    // The column step of 1 makes a wrong view_x show as well as a wrong view_y. Both offsets are
    // within range, as 700 - 640 leaves 60 columns to scroll.
    build_image(700, 1000, 1);
    view.view_y = 37;
    view.view_x = 5;
    repaint_bar_strip();
    // The top left pixel is (37 + 0 + 5 + 0) % 200 + 1 = 43. At row 13 and column 639 the sum is
    // 694, which gives 95.
    for (int row = 0; row < 14; ++row)
        for (int column : {0, 100, 639})
            EXPECT_EQ(gfx_driver().get_pixel(static_cast<GfxCoord>(row), static_cast<GfxCoord>(column)),
                      (37 + row + 5 + column) % 200 + 1)
                << row << ", " << column;
    EXPECT_EQ(gfx_driver().get_pixel(14, 100), 0) << "only the strip is drawn";
}

TEST_F(PaletteImageView, StripOfALowPictureIsOnlyBackground)
{
    build_image(320, 200);
    // The centred place of the picture: (640 - 320) / 2 = 160 and (480 - 200) / 2 = 140. It starts
    // far below the strip's 14 rows, so none of it can show there.
    view.place_x = 160;
    view.place_y = 140;
    gfx_driver().clear_screen(9);
    repaint_bar_strip();
    // Striped: the text and the fill colour row by row, over the strip only.
    for (int column : {0, 200, 639})
        for (int row = 0; row < 14; ++row)
            EXPECT_EQ(gfx_driver().get_pixel(static_cast<GfxCoord>(row), static_cast<GfxCoord>(column)),
                      row % 2 ? 3 : 0)
                << row << ", " << column;
    EXPECT_EQ(gfx_driver().get_pixel(14, 200), 9);
}

TEST_F(PaletteImageView, StripWithoutAnImageDrawsNothing)
{
    gfx_driver().clear_screen(9);
    repaint_bar_strip();
    EXPECT_EQ(gfx_driver().get_pixel(0, 0), 9);
    EXPECT_EQ(gfx_driver().get_pixel(13, 639), 9);
}

TEST_F(PaletteImageView, KeysScrollTheProgramsViewAndRedrawIt)
{
    // The three positions give different colours at screen row 100, so a key that scrolls without
    // redrawing is caught: 181 at offset 480, 21 at 520 and 101 at 0.
    build_image(640, 1000);
    // Below the bar's 14 rows the screen shows the picture from view_y.
    auto shown_row = [] { return gfx_driver().get_pixel(100, 320); };
    dispatch_key(page_down);
    EXPECT_EQ(view.view_y, 480);
    EXPECT_EQ(shown_row(), (480 + 100) % 200 + 1);
    dispatch_key(page_down);
    EXPECT_EQ(view.view_y, 520);
    EXPECT_EQ(shown_row(), (520 + 100) % 200 + 1);
    dispatch_key(page_down);
    EXPECT_EQ(view.view_y, 520) << "PgDn stops at h - H";
    dispatch_key(home);
    EXPECT_EQ(view.view_y, 0);
    EXPECT_EQ(shown_row(), 100 % 200 + 1);
    dispatch_key(right);
    EXPECT_EQ(view.view_x, 0) << "the picture is as wide as the screen";
}

TEST_F(PaletteImageView, KeysTakeTheThumbsToTheEndsOfTheirTracks)
{
    // 800 x 1000 on 640 x 480 with 8 x 14 cells: both bars, the bar wanted.
    build_image(800, 1000);
    scrollbars_draw();
    ASSERT_TRUE(view.h_shown && view.v_shown);
    dispatch_key(end);
    EXPECT_EQ(view.view_y, 520);
    // 480 - 84 - 1 - 14 = 381. The last 14 is the menu bar's height, which shortens the vertical
    // track but not the horizontal one, where the thumb ends at 640 - 48 - 1 = 591.
    EXPECT_EQ(view.v_thumb, 480 - 6 * 14 - 1 - 14) << "the bottom of the vertical track";
    // The first press already reaches the end, since 213 is more than the 160 columns there are to
    // scroll. The other three must leave the view and the thumb where they are.
    for (int i = 0; i < 4; ++i)
        dispatch_key(shift_right);
    EXPECT_EQ(view.view_x, 160);
    EXPECT_EQ(view.h_thumb, 640 - 6 * 8 - 1) << "the right end of the horizontal track";
    dispatch_key(home);
    EXPECT_EQ(view.v_thumb, 0);
    // Shift-Left alone goes from 160 to 0, as 160 - 213 is below 0, and Left then presses against
    // the edge.
    dispatch_key(shift_left);
    dispatch_key(left);
    EXPECT_EQ(view.view_x, 0);
    EXPECT_EQ(view.h_thumb, 0);
}

} // namespace
