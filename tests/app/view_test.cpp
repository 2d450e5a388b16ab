// The image view on a 640 x 480 screen with the 8 x 14 font: placing and
// drawing pictures, the backgrounds, the scrollbars' boxes, tracks and
// thumbs, and presses and thumb drags through the scripted mouse and the
// event call.
#include "app/view.h"
#include "app/main_loop.h"
#include "tests/app/screen_fixture.h"

namespace {

constexpr int W = 640;
constexpr int H = 480;

class View : public ScreenTest {
protected:
    // The view lays the picture out under the bar, as in the program.
    void SetUp() override
    {
        ScreenTest::SetUp();
        ui_show_menu_bar();
    }
    // The next mouse event of the event call, handed to the view as the
    // main loop does.
    static void mouse(const std::string& script)
    {
        script_load_text(script);
        MenuEvent event;
        ui_get_event(event);
        ASSERT_EQ(event.kind, MenuEventKind::Mouse);
        view_mouse(event.x(), event.y(), event.buttons());
    }
    // Presses the left button at (x, y), moves to (to_x, to_y) and lets go.
    static void drag(int x, int y, int to_x, int to_y)
    {
        mouse("moveto " + std::to_string(x) + " " + std::to_string(y) + "\npress left\nwait 30\nmoveto "
              + std::to_string(to_x) + " " + std::to_string(to_y) + "\nwait 30\nrelease left\n");
    }
    static void click(int x, int y, const char* button = "left")
    {
        mouse("moveto " + std::to_string(x) + " " + std::to_string(y) + "\nclick " + button + "\n");
    }

    // Every row of the cell has thumb ink (text colour) and nothing else
    // but the fill colour.
    static bool thumb_at(int row, int column)
    {
        for (int r = row; r < row + ch; ++r) {
            bool ink = false;
            for (int c = column; c < column + cw; ++c) {
                const int p = pixel(r, c);
                if (p != text_color && p != fill_color)
                    return false;
                ink = ink || p == text_color;
            }
            if (!ink)
                return false;
        }
        return true;
    }
    static bool row_is(int row, int column, int width, int color)
    {
        for (int c = column; c < column + width; ++c)
            if (pixel(row, c) != color)
                return false;
        return true;
    }
    static bool column_is(int row, int column, int height, int color)
    {
        for (int r = row; r < row + height; ++r)
            if (pixel(r, column) != color)
                return false;
        return true;
    }
};

TEST_F(View, SmallPictureCentredOnTheBackground)
{
    load_picture(320, 200);
    program.image_changed = false;
    view_show_new_image(false);
    EXPECT_EQ(view.place_x, 160);
    EXPECT_EQ(view.place_y, 140);
    EXPECT_EQ(pixel(140, 160), picture_pixel(0, 0));
    EXPECT_EQ(pixel(339, 479), picture_pixel(199, 319));
    // Stripes from the first row under the bar, which is not the view's.
    EXPECT_EQ(pixel(ch, 0), text_color);
    EXPECT_EQ(pixel(ch + 1, 0), fill_color);
    EXPECT_EQ(pixel(H - 1, W - 1), fill_color);
    EXPECT_EQ(pixel(ch - 2, 0), fill_color) << "the bar's fill, not a stripe";
    EXPECT_FALSE(view.h_shown || view.v_shown);
    EXPECT_FALSE(program.image_changed) << "drawing leaves the image's flags to the commands";
    Palette shown{};
    gfx_get_palette(shown);
    EXPECT_EQ(shown[9].blue, 252) << "the picture's palette is loaded (on the 6-bit scale)";
    EXPECT_EQ(program.restore_palette[9].blue, 255);

    // Scrollbars Visible can't be switched on without a bar to show.
    set_scrollbars_item_state(1);
    scrollbars_toggle();
    EXPECT_EQ(scrollbars_item_state(), 0);
    EXPECT_EQ(pixel(H - 1, W - 1), fill_color);
}

TEST_F(View, PlainBackgroundFramesThePicture)
{
    current_options.background = 1;
    load_picture(320, 200);
    view_show_new_image(false);
    struct Case {
        int row, column, color;
    };
    for (Case c : {Case{137, 160, fill_color}, Case{136, 160, text_color}, Case{140, 157, fill_color},
                   Case{140, 156, text_color}, Case{342, 479, fill_color}, Case{343, 479, text_color},
                   Case{339, 482, fill_color}, Case{339, 483, text_color}, Case{137, 157, fill_color},
                   Case{ch, 0, text_color}, Case{ch + 1, 0, text_color}})
        EXPECT_EQ(pixel(c.row, c.column), c.color) << c.row << ", " << c.column;
}

TEST_F(View, BackgroundDrawsOnlyItsArea)
{
    gfx_driver().fill_rect(95, 0, 20, 50, 9);
    view_background(100, 10, 5, 20); // odd height: the last row is in the text colour
    EXPECT_EQ(pixel(99, 10), 9);
    EXPECT_EQ(pixel(100, 10), text_color);
    EXPECT_EQ(pixel(103, 29), fill_color);
    EXPECT_EQ(pixel(104, 29), text_color);
    EXPECT_EQ(pixel(105, 10), 9);
    EXPECT_EQ(pixel(102, 9), 9);
    EXPECT_EQ(pixel(102, 30), 9);
}

TEST_F(View, RowsUnderTheMenuBarAreSkipped)
{
    load_picture(320, 470); // centred 5 rows down: 9 of its rows lie under the bar
    view_show_new_image(false);
    EXPECT_EQ(view.place_y, 5);
    EXPECT_EQ(pixel(ch, 160), picture_pixel(9, 0));
    EXPECT_EQ(pixel(ch - 1, 160), fill_color) << "the bar's, not the picture's";
    EXPECT_EQ(pixel(474, 160), picture_pixel(469, 0));

    ui_hide_menu_bar();
    view_draw();
    EXPECT_EQ(pixel(5, 160), picture_pixel(0, 0));
}

TEST_F(View, TallPictureVerticalBar)
{
    load_picture(300, 1000);
    view_show_new_image(false);
    ASSERT_TRUE(view.v_shown);
    EXPECT_FALSE(view.h_shown);
    EXPECT_EQ(scrollbars_item_state(), 1);
    EXPECT_EQ(view.v_scale, (1000 - H) * 1000 / (H - 7 * ch));
    EXPECT_EQ(view.place_x, 170);
    EXPECT_EQ(pixel(ch, 170), picture_pixel(ch, 0)) << "the top rows lie under the bar";
    EXPECT_EQ(pixel(H - 1, 469), picture_pixel(H - 1, 299));

    // Column 632...639: up box rows 14...41, track 42...451, down box 452...479.
    EXPECT_EQ(pixel(ch, 632), hot_color);
    EXPECT_EQ(pixel(41, 632), hot_color);
    EXPECT_TRUE(row_is(42, 632, cw, text_color)) << "line at the top of the track";
    EXPECT_TRUE(thumb_at(43, 632));
    EXPECT_TRUE(row_is(57, 632, cw, fill_color));
    EXPECT_TRUE(row_is(451, 632, cw, fill_color));
    EXPECT_TRUE(row_is(452, 632, cw, text_color)) << "line at the bottom of the track";
    EXPECT_EQ(pixel(455, 632), hot_color);
    EXPECT_EQ(pixel(H - 1, 632), hot_color);
    EXPECT_EQ(pixel(ch + ch / 2 + 5, 635), text_color) << "up arrow's stem";
    EXPECT_EQ(pixel(452 + ch / 2 + 4, 635), text_color) << "down arrow's stem";

    click(635, 460);
    EXPECT_EQ(view.view_y, 1);
    EXPECT_EQ(pixel(ch, 170), picture_pixel(ch + 1, 0));
    click(635, 460, "right");
    EXPECT_EQ(view.view_y, 1 + H / 3);
    click(635, 20, "right");
    EXPECT_EQ(view.view_y, 1);
    click(635, 20);
    EXPECT_EQ(view.view_y, 0);
    click(635, 20);
    EXPECT_EQ(view.view_y, 0);

    // The thumb dragged past the bottom sits at the end of the track with
    // the picture's last row at the screen's bottom.
    drag(635, 50, 635, 479);
    EXPECT_EQ(view.view_y, 1000 - H);
    EXPECT_EQ(pixel(H - 1, 170), picture_pixel(999, 0));
    EXPECT_TRUE(thumb_at(438, 632));
    EXPECT_TRUE(row_is(437, 632, cw, fill_color));
    EXPECT_TRUE(row_is(452, 632, cw, text_color));
    EXPECT_TRUE(row_is(43, 632, cw, fill_color)) << "the old thumb is gone";
    click(635, 460);
    EXPECT_EQ(view.view_y, 1000 - H) << "nothing below the end";

    // Half way: t = y - ch / 2 - 2 ch - bar.
    drag(635, 200, 635, 249);
    EXPECT_EQ(view.view_y, view.v_scale * 200 / 1000);
    drag(635, 249, 635, 0);
    EXPECT_EQ(view.view_y, 0);
    EXPECT_TRUE(thumb_at(43, 632));

    // Presses beside the bar and on the picture leave the scroll position.
    click(300, 300);
    EXPECT_EQ(view.view_y, 0);
}

TEST_F(View, WidePictureHorizontalBar)
{
    load_picture(1000, 200);
    view_show_new_image(false);
    ASSERT_TRUE(view.h_shown);
    EXPECT_FALSE(view.v_shown);
    EXPECT_EQ(view.h_scale, (1000 - W) * 1000 / (W - 6 * cw));
    EXPECT_EQ(view.place_y, 140);
    EXPECT_EQ(pixel(140, 0), picture_pixel(0, 0));

    // Row 466...479: left box columns 0...15, track 16...623, right box 624...639.
    EXPECT_EQ(pixel(466, 0), hot_color);
    EXPECT_TRUE(column_is(466, 16, ch, text_color));
    EXPECT_TRUE(thumb_at(466, 17));
    EXPECT_TRUE(column_is(466, 623, ch, fill_color));
    EXPECT_TRUE(column_is(466, 624, ch, text_color));
    EXPECT_EQ(pixel(466, 639), hot_color);

    click(630, 470);
    EXPECT_EQ(view.view_x, 1);
    EXPECT_EQ(pixel(140, 0), picture_pixel(0, 1));
    click(630, 470, "right");
    EXPECT_EQ(view.view_x, 1 + W / 3);
    click(2, 470, "right");
    EXPECT_EQ(view.view_x, 1);
    click(15, 470);
    EXPECT_EQ(view.view_x, 0);

    drag(30, 470, 639, 470);
    EXPECT_EQ(view.view_x, 1000 - W);
    EXPECT_EQ(pixel(140, W - 1), picture_pixel(0, 999));
    EXPECT_TRUE(thumb_at(466, 616));
    EXPECT_TRUE(column_is(466, 624, ch, text_color));
    drag(600, 470, 0, 470);
    EXPECT_EQ(view.view_x, 0);
    EXPECT_TRUE(thumb_at(466, 17));

    // Hidden: the bar's row becomes background.
    set_scrollbars_item_state(0);
    scrollbars_toggle();
    EXPECT_FALSE(view.h_shown);
    EXPECT_EQ(pixel(466, 300), text_color);
    EXPECT_EQ(pixel(467, 300), fill_color);
    click(630, 470);
    EXPECT_EQ(view.view_x, 0) << "no bar to press";
}

TEST_F(View, BothBarsAndTheCorner)
{
    load_picture(800, 600);
    view_show_new_image(false);
    ASSERT_TRUE(view.h_shown && view.v_shown);
    // The horizontal bar ends one cell before the edge: track 16...615,
    // right box 616...631.
    EXPECT_TRUE(column_is(466, 616, ch, text_color));
    EXPECT_EQ(pixel(470, 630), hot_color);
    EXPECT_TRUE(thumb_at(466, 17));
    // The corner box, with lines along its top and left one pixel outside
    // (over the last row of the down box and the last column of the right box).
    EXPECT_EQ(pixel(470, 635), hot_color);
    EXPECT_TRUE(row_is(465, 632, cw, text_color));
    EXPECT_TRUE(column_is(466, 631, ch, text_color));
    // The vertical bar ends above the corner: down box 438...465.
    EXPECT_TRUE(row_is(438, 632, cw, text_color));
    EXPECT_EQ(pixel(464, 632), hot_color);

    click(635, 470);
    EXPECT_EQ(view.view_x + view.view_y, 0) << "the corner box does nothing";
    click(616, 470);
    EXPECT_EQ(view.view_x, 1) << "the right box's first column";
    click(631, 470);
    EXPECT_EQ(view.view_x, 2) << "its last";

    drag(635, 60, 635, 479);
    drag(20, 470, 639, 470);
    EXPECT_EQ(view.view_y, 600 - H);
    EXPECT_EQ(view.view_x, 800 - W);
    EXPECT_TRUE(thumb_at(424, 632));
    EXPECT_TRUE(row_is(438, 632, cw, text_color));
    EXPECT_TRUE(thumb_at(466, 608));
    EXPECT_TRUE(column_is(466, 616, ch, text_color));
    EXPECT_TRUE(column_is(466, 607, ch, fill_color));

    // Hiding the bars uncovers the picture under them.
    set_scrollbars_item_state(0);
    scrollbars_toggle();
    EXPECT_EQ(pixel(300, 635), picture_pixel(view.view_y + 300, view.view_x + 635));
    EXPECT_EQ(pixel(470, 300), picture_pixel(view.view_y + 470, view.view_x + 300));
    EXPECT_EQ(pixel(H - 1, W - 1), picture_pixel(599, 799));
    // And showing them again draws them over it.
    set_scrollbars_item_state(1);
    scrollbars_toggle();
    EXPECT_EQ(pixel(470, 635), hot_color);
}

TEST_F(View, PictureStopsAtTheBars)
{
    // 460 rows centred from row 10 would end at row 469, under the
    // horizontal bar from row 466; 630 columns beside the vertical bar of a
    // tall picture likewise.
    load_picture(1000, 460);
    view_show_new_image(false);
    EXPECT_EQ(pixel(465, 300), picture_pixel(455, 300));
    EXPECT_TRUE(row_is(466, 16, 1, text_color)) << "the track's line";
    EXPECT_TRUE(row_is(468, 100, 400, fill_color)) << "the track, not the picture";
    vm_release(program.palette_image);

    load_picture(630, 1000);
    view_show_new_image(false);
    EXPECT_EQ(view.place_x, 5);
    EXPECT_EQ(pixel(300, 631), picture_pixel(300, 626));
    EXPECT_TRUE(column_is(100, 632, 300, fill_color)) << "the track, not the picture";
}

TEST_F(View, MenuBarChangesTheVerticalScale)
{
    load_picture(300, 1000);
    ui_hide_menu_bar();
    view_show_new_image(false);
    EXPECT_EQ(view.v_scale, (1000 - H) * 1000 / (H - 6 * ch));
    EXPECT_EQ(pixel(0, 632), hot_color) << "the up box starts at the top";
    EXPECT_TRUE(row_is(2 * ch, 632, cw, text_color));
    drag(635, 40, 635, 479);
    EXPECT_EQ(view.view_y, 1000 - H);
    EXPECT_TRUE(thumb_at(438, 632));
    EXPECT_EQ(pixel(0, 170), picture_pixel(1000 - H, 0));
}

// The window library draws with the program's own driver and font records:
// a font or a mode the program puts there is the one the bar is drawn in
// and the one the view lays the picture out by.
TEST_F(View, TheBarAndTheViewShareTheProgramsFontAndMode)
{
    ui_hide_menu_bar();
    gfx_font_init(program.font, gfx_glyphs_8x8, 8, 8, 0, 256);
    ui_show_menu_bar();
    load_picture(320, 470); // centred 5 rows down: 3 of its rows under the bar
    view_show_new_image(false);
    EXPECT_EQ(pixel(7, 160), fill_color) << "the bar is one cell of the new font high";
    EXPECT_EQ(pixel(8, 160), picture_pixel(3, 0));
    // Hiding gives back the bar's rows and the view repaints the same rows.
    ui_hide_menu_bar();
    repaint_bar_strip();
    for (int row = 5; row < 20; ++row)
        EXPECT_EQ(pixel(row, 160), picture_pixel(row - 5, 0)) << row;

    ASSERT_EQ(gfx_select_driver(9), 0); // 800 x 600
    gfx_set_mode();
    ui_show_menu_bar();
    EXPECT_EQ(pixel(7, 799), fill_color) << "the bar spans the new screen";
    EXPECT_NE(pixel(8, 799), fill_color);
}

} // namespace
