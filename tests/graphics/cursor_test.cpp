// The software cursors: start at the centre, clipping at the right edge,
// pushing past the edge and back, hiding and showing twice; the Video
// Seven's hardware cursor.
#include "graphics/cursor.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/devices/script.h"
#include "tests/graphics/headless.h"

#include <vector>

namespace {

std::vector<std::uint8_t> screen_copy()
{
    const VideoFrame frame = video_frame();
    return {frame.pixels, frame.pixels + static_cast<std::size_t>(frame.width) * frame.height};
}

// The movement is relative and takes columns before rows, the reverse of the row-first order of
// the drawing calls. key_ready is called only for what it does on the way; its answer is dropped.
void move(int columns, int rows)
{
    script_load_text("move " + std::to_string(columns) + " " + std::to_string(rows) + "\n");
    for (int i = 0; i < 3; ++i)
        (void)key_ready();
}

// Sets up the cursor as the window library does.
const CursorDriver& start_cursor(const GfxDriver& d)
{
    // Works only for an adapter that has a cursor driver. The motion handler is installed before
    // init, and the colour comes last; 15 is what the tests then expect inside the arrow.
    const CursorDriver* cursor = cursor_driver_for(d.adapter_id);
    EXPECT_NE(cursor, nullptr);
    int buttons = 0;
    EXPECT_EQ(mdrv_reset(buttons), mdrv_installed);
    mdrv_set_ratio(8, 16);
    mdrv_swap_handler({mdrv_event_moved, cursor->motion});
    cursor->init(d.width, d.height);
    cursor->set_colour(15);
    return *cursor;
}

// The colour depends on the row alone and runs from 100 to 149, so a check can compute it: row 240
// gives 140. It never equals the arrow's 0 or 15.
void draw_background(const GfxDriver& d)
{
    for (int r = 0; r < d.height; ++r)
        d.fill_span(static_cast<GfxCoord>(r), 0, d.width, static_cast<GfxCoord>(100 + r % 50));
}

TEST(Cursor, StartsAtTheCentreAndDrawsTheArrow)
{
    const GfxDriver& d = enter_mode(8);
    draw_background(d);
    const CursorDriver& cursor = start_cursor(d);
    int buttons = -1, column = 0, row = 0;
    cursor.state(buttons, column, row);
    EXPECT_EQ(column, 320);
    EXPECT_EQ(row, 240);
    EXPECT_EQ(buttons, 0);
    // Copied after start_cursor, so the last comparison also demands that init has drawn no arrow
    // here.
    const auto background = screen_copy();
    cursor.hide();
    cursor.show();
    EXPECT_EQ(shown_pixel(240, 320), 0);   // the edge of the arrow
    EXPECT_EQ(shown_pixel(241, 321), 15);  // its inside
    EXPECT_EQ(shown_pixel(240, 322), 100 + 240 % 50) << "transparent part";
    EXPECT_EQ(shown_pixel(255, 328), 100 + 255 % 50);
    cursor.hide();
    EXPECT_EQ(screen_copy(), background);
}

TEST(Cursor, RightEdgeClipsAndPushingPastComesBackLate)
{
    const GfxDriver& d = enter_mode(25);
    draw_background(d);
    const CursorDriver& cursor = start_cursor(d);
    cursor.hide();
    cursor.show();
    const auto background_at = [&](int r) { return 100 + r % 50; };
    move(310, 0); // to column 630: 10 columns of the arrow fit
    int buttons = 0, column = 0, row = 0;
    cursor.state(buttons, column, row);
    EXPECT_EQ(column, 630);
    EXPECT_EQ(shown_pixel(240, 630), 0);
    EXPECT_EQ(shown_pixel(248, 639), 0) << "the arrow's row 8 ends at its column 9";
    EXPECT_EQ(shown_pixel(240, 320), background_at(240)) << "the old place is restored";

    // The unclipped column is 630 + 59 = 689, reported as 639. Going back 20 gives 669, still past
    // the edge; 40 more gives 629, which is reported as it is.
    move(50 + 9, 0); // 50 beyond the edge
    cursor.state(buttons, column, row);
    EXPECT_EQ(column, 639);
    move(-20, 0);
    cursor.state(buttons, column, row);
    EXPECT_EQ(column, 639) << "the extra motion is undone first";
    move(-40, 0);
    cursor.state(buttons, column, row);
    EXPECT_EQ(column, 629);

    // Nothing is owed at the low edges: 629 - 1000 is held at 0, so the next 5 lead straight to 5,
    // in the rows as well.
    move(-1000, -1000); // held at 0 from below
    cursor.state(buttons, column, row);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    move(5, 5);
    cursor.state(buttons, column, row);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 5);
    cursor.hide();
    // Row 245 crosses the arrow at its earlier places near the right edge; no remains may be left
    // there.
    for (int c = 600; c < 640; ++c)
        EXPECT_EQ(shown_pixel(245, c), background_at(245));
}

TEST(Cursor, HideTwiceRestoresOnceShowTwiceDrawsOnce)
{
    const GfxDriver& d = enter_mode(6);
    draw_background(d);
    const CursorDriver& cursor = start_cursor(d);
    const auto background = screen_copy();
    cursor.hide();
    cursor.show();
    const auto with_cursor = screen_copy();
    EXPECT_NE(with_cursor, background);
    EXPECT_EQ(shown_pixel(241, 181), 15); // 360 x 480: centre 180, 240
    // A second show must not save the screen again: it would take the arrow for background, and
    // the hide below would put it back.
    cursor.show();
    EXPECT_EQ(screen_copy(), with_cursor);
    cursor.hide();
    EXPECT_EQ(screen_copy(), background);
    d.put_pixel(241, 181, 7); // drawing while hidden
    cursor.hide();
    EXPECT_EQ(shown_pixel(241, 181), 7) << "a second hide restores nothing";
}

TEST(Cursor, FamiliesAndHardwareCursor)
{
    for (int id : {1, 2, 3, 4, 5, 14})
        EXPECT_EQ(cursor_driver_for(id), nullptr) << id;
    EXPECT_EQ(cursor_driver_for(7), cursor_driver_for(9));
    EXPECT_NE(cursor_driver_for(7), cursor_driver_for(23));

    const GfxDriver& d = enter_mode(16);
    draw_background(d);
    const auto memory_before = screen_copy();
    // No show call follows, as this cursor is visible after init. Hence the copy above is taken
    // before start_cursor.
    const CursorDriver& cursor = start_cursor(d);
    // The edge is black, the inside the picture inverted.
    EXPECT_EQ(shown_pixel(240, 320), 0);
    // Row 241 has colour 141, which shows inverted as 114.
    EXPECT_EQ(shown_pixel(241, 321), (100 + 241 % 50) ^ 0xFF);
    EXPECT_EQ(shown_pixel(244, 322), (100 + 244 % 50) ^ 0xFF);
    EXPECT_EQ(shown_pixel(240, 322), 100 + 240 % 50);
    // The arrow's corner goes from row 240, column 320 to row 242, column 324, so the pixel one
    // step inside it is now at row 243, column 325.
    move(4, 2);
    EXPECT_EQ(shown_pixel(243, 325), (100 + 243 % 50) ^ 0xFF);
    cursor.hide();
    EXPECT_EQ(screen_copy(), memory_before) << "display memory was never touched";
}

} // namespace
