// The library's set-up, cursor bracketing, the bar, and the event call's
// keys, run headless with a small program's menus.
#include "menu_fixture.h"
#include "graphics/save_under.h"
#include "platform/devices/host.h"
#include "platform/devices/keyboard.h"

namespace {

TEST(UiSetUp, MouseAndCursorLevels)
{
    TestMenus program;
    start_menus(program, 8);
    UiState& s = ui_state();
    EXPECT_TRUE(s.has_mouse);
    EXPECT_EQ(s.cursor_level, 1) << "shown at set-up";
    EXPECT_EQ(s.cell_height(), 14);
    EXPECT_EQ(s.display_width(), 640);
    // The software cursor starts at the centre and is drawn there: its
    // black edge at the hot spot.
    EXPECT_EQ(shown_pixel(240, 320), 0);
    ui_hide_cursor();
    ui_hide_cursor();
    EXPECT_EQ(s.cursor_level, -1);
    EXPECT_EQ(shown_pixel(240, 320), 0 /* clear colour */);
    EXPECT_NE(shown_pixel(241, 321), 15) << "the arrow's inside is gone too";
    ui_show_cursor();
    EXPECT_EQ(shown_pixel(241, 321), 0) << "one show does not undo two hides";
    ui_show_cursor();
    EXPECT_EQ(s.cursor_level, 1);
    EXPECT_EQ(shown_pixel(241, 321), 15) << "drawn again";
    ui_shutdown();

    setenv("NUVEK_MOUSE", "0", 1);
    EXPECT_EQ(start_menus(program, 8).adapter_id, 8);
    EXPECT_FALSE(ui_state().has_mouse);
    ui_hide_cursor();
    EXPECT_EQ(ui_state().cursor_level, 0) << "without a mouse the cursor calls do nothing";
    ui_shutdown();
    unsetenv("NUVEK_MOUSE");
}

TEST(UiSetUp, PositionIsInScreenPixels)
{
    TestMenus program;
    struct Case {
        int adapter_id;
        int x_divisor;
        int centre_x;
        int centre_y;
    };
    // 320 x 200 with the driver's cursor: its 640-wide x is halved.
    for (const Case c : {Case{5, 2, 160, 100}, Case{4, 1, 320, 240}, Case{8, 1, 320, 240}, Case{6, 1, 180, 240}}) {
        SCOPED_TRACE(c.adapter_id);
        start_menus(program, c.adapter_id);
        EXPECT_EQ(ui_state().x_divisor, c.x_divisor);
        // Starts from values no query should give, so an argument left unwritten fails the checks.
        int buttons = -1, x = -1, y = -1;
        ui_mouse_position(buttons, x, y);
        EXPECT_EQ(buttons, 0);
        EXPECT_EQ(x, c.centre_x);
        EXPECT_EQ(y, c.centre_y);
        // The script moves in screen pixels from the centre, whatever the divisor: on adapter 5,
        // 160 - 60 = 100 across and 100 - 40 = 60 down. The move takes effect in the query that
        // follows.
        script_load_text("move -60 -40\n");
        ui_mouse_position(buttons, x, y);
        EXPECT_EQ(x, c.centre_x - 60);
        EXPECT_EQ(y, c.centre_y - 40);
        ui_shutdown();
    }
}

// In a window the cursor goes where the host pointer is: corners included,
// after the hand pushed it past an edge, and in 360 x 480 where the cursor
// counts 2 mickeys a pixel across.
// The library keeps no driver of its own: the screen it places its windows
// on is the graphics library's current driver, whenever that is selected.
TEST(UiSetUp, TheScreenIsTheCurrentDriver)
{
    TestMenus program;
    start_menus(program, 8);
    ASSERT_EQ(gfx_select_driver(27), 0);
    EXPECT_EQ(ui_state().display_width(), 1024);
    EXPECT_EQ(ui_state().display_height(), 768);
    ASSERT_EQ(gfx_select_driver(8), 0);
    EXPECT_EQ(ui_state().display_width(), 640);
    ui_shutdown();
}

TEST(UiSetUp, CursorFollowsThePointersPlace)
{
    TestMenus program;
    for (const int adapter_id : {8, 6, 27, 4}) {
        SCOPED_TRACE(adapter_id);
        const GfxDriver& driver = start_menus(program, adapter_id);
        const int right = driver.width - 1, bottom = driver.height - 1;
        script_load_text("move 5000 3000\n"); // pushed far past the bottom right corner
        int buttons = 0, x = 0, y = 0;
        ui_mouse_position(buttons, x, y);
        EXPECT_EQ(x, right);
        mouse_host_pointer_entered();
        struct Place {
            int x, y;
        };
        for (const Place p : {Place{0, 0}, Place{right, 0}, Place{right, bottom}, Place{0, bottom},
                              Place{driver.width / 2, driver.height / 2}, Place{17, 23}}) {
            mouse_host_pointer_at(p.x, p.y);
            ui_mouse_position(buttons, x, y);
            EXPECT_EQ(x, p.x);
            EXPECT_EQ(y, p.y);
        }
        ui_shutdown();
    }
}

TEST(UiMenuBar, DrawnOverTheScreenAndTakenAway)
{
    TestMenus program;
    const GfxDriver& driver = start_menus(program, 8, true, false);
    driver.fill_rect(0, 0, 30, 640, 4);
    ui_show_menu_bar();
    const UiState& s = ui_state();
    EXPECT_TRUE(s.bar_visible);
    EXPECT_EQ(s.menu_count, 3);
    EXPECT_EQ(s.title_x[1], 6 * 8);
    EXPECT_EQ(s.title_width[1], 9 * 8);
    EXPECT_EQ(s.hot_x[1], 7 * 8);
    EXPECT_EQ(shown_pixel(0, 639), 1) << "the strip is filled across the screen";
    EXPECT_EQ(shown_pixel(13, 0), 1);
    EXPECT_EQ(shown_pixel(14, 0), 4) << "and no lower than the cell";
    auto inks = [](int column, int colour) {
        int count = 0;
        for (int r = 0; r < 14; ++r)
            for (int c = column; c < column + 8; ++c)
                count += shown_pixel(r, c) == colour;
        return count;
    };
    EXPECT_GT(inks(s.hot_x[1], 14), 0) << "the O of Options in the hot colour";
    EXPECT_GT(inks(s.title_x[1] + 2 * 8, 15), 0) << "the rest of the title in the text colour";
    ui_set_menu_colors(2, 3, 14, 15, 0, 7);
    EXPECT_EQ(shown_pixel(0, 639), 3) << "new colours drawn at once";
    EXPECT_EQ(save_under_depth(), 1) << "the bar was put back before it was drawn again";
    ui_hide_menu_bar();
    EXPECT_FALSE(s.bar_visible);
    EXPECT_EQ(shown_pixel(0, 639), 4) << "what was under the bar is back";
    ui_shutdown();
}

TEST(UiEvents, KeysThatTheMenusConsumeOrPassOn)
{
    TestMenus program;
    start_menus(program, 8);
    // A key the menus pass on, or the one that toggled the bar, comes back
    // as the event's key; a choice names its menu and item.
    struct Case {
        const char* keys;
        MenuEventKind kind;
        int key_or_menu;
        int item;
    };
    const Case cases[] = {
        {"key F3", MenuEventKind::BarHidden, key_f3, 0},
        {"key F3", MenuEventKind::BarShown, key_f3, 0},
        {"key Alt-L", MenuEventKind::MenuChoice, 0, 0},
        {"key F5", MenuEventKind::MenuChoice, 2, 0},
        {"key Ctrl-G", MenuEventKind::MenuChoice, 1, 0},
        {"key Alt-Z", MenuEventKind::Key, 0x2C00, 0}, // no menu on Z
        {"key F9", MenuEventKind::Key, 0x4300, 0},
        {"type x", MenuEventKind::Key, 0x2D78, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const MenuEvent e = event_after(std::string(c.keys) + "\n");
        EXPECT_EQ(e.kind, c.kind);
        if (c.kind == MenuEventKind::MenuChoice) {
            EXPECT_EQ(e.menu(), c.key_or_menu);
            EXPECT_EQ(e.item(), c.item);
        } else {
            EXPECT_EQ(e.key(), c.key_or_menu);
        }
    }
    EXPECT_EQ(calls.load, 1);
    EXPECT_EQ(calls.about, 1);
    EXPECT_EQ(calls.grid, 1);
    EXPECT_EQ(program.options[0].state, 1) << "a toggle's key flips it once";
    EXPECT_TRUE(ui_state().bar_visible);
    ui_shutdown();
}

TEST(UiEvents, SeparateHideAndShowKeys)
{
    TestMenus program;
    // Set before the start. With two different keys each works in one direction only, unlike the
    // single F3 of the other tests.
    program.bar.hide_key = key_f3;
    program.bar.show_key = key_f5; // also About's key: the bar's keys come first
    start_menus(program, 8);
    // Had F5 reached About, the first event would be a menu choice, not BarHidden. This leaves the
    // bar down, which the next check starts from.
    EXPECT_EQ(event_after("key F5 F3\n").kind, MenuEventKind::BarHidden) << "F5 dropped while the bar is up";
    EXPECT_EQ(event_after("key F3 F5\n").kind, MenuEventKind::BarShown) << "F3 dropped while it is down";
    EXPECT_EQ(calls.about, 0);
    ui_shutdown();
}

TEST(UiEvents, ADropIsReportedOnlyOutsideThePullDowns)
{
    TestMenus program;
    start_menus(program, 8);
    // Dropped while File's pull-down is open: the pull-down goes on to the
    // choice, and the drop comes with the next event call.
    const MenuEvent choice = event_after("key Alt-F\ndrop /pictures/a b.tga\nkey Q\n");
    EXPECT_EQ(choice.kind, MenuEventKind::MenuChoice);
    EXPECT_EQ(calls.quit, 1);
    MenuEvent next;
    ui_get_event(next);
    EXPECT_EQ(next.kind, MenuEventKind::FileDropped);
    EXPECT_EQ(drop_take(), "/pictures/a b.tga");
    EXPECT_FALSE(drop_waiting());
    ui_shutdown();
}

TEST(UiEvents, HotKeysOnlyOfTheMenusOnTheBar)
{
    TestMenus program;
    start_menus(program, 8);
    // A fourth menu put in after the bar was drawn is not searched.
    std::array<MenuItem, 2> extra = {{{MenuItemKind::Action, " Extra (F9) ", 1, 'E', 0x4300, 1, 0, count_quit}, {}}};
    // The three menus of the bar, then Extra, then the empty entry that ends the list. The bar
    // will point into this local array, so it has to live until ui_shutdown.
    std::array<Menu, 5> menus = {
        {program.menus[0], program.menus[1], program.menus[2], {MenuKind::Menu, " Extra ", 1, 'E', extra.data()}, {}}};
    program.bar.menus = menus.data();
    const MenuEvent e = event_after("key F9\n");
    // F9 is Extra's key, yet it comes back as a plain key. Extra's action is count_quit, so a
    // search past the third menu would also show in calls.quit.
    EXPECT_EQ(e.kind, MenuEventKind::Key);
    EXPECT_EQ(calls.quit, 0);
    ui_shutdown();
}

} // namespace

// The bar's one record: F3 hides and shows it for good; a hidden bar drawn
// for the menu its Alt key opens does not count, not even for the item's
// action. A toggle bound to the record shows it and is not flipped itself.
TEST(UiMenuBar, ShownForGoodIsTheRecordTheProgramReads)
{
    TestMenus program;
    start_menus(program, 8);
    static bool shown_in_action = true;
    shown_in_action = true;
    program.options[0].action = [] { shown_in_action = ui_menu_bar_shown(); };
    program.options[0].checked = ui_menu_bar_shown;
    EXPECT_TRUE(ui_menu_bar_shown());
    EXPECT_EQ(event_after("key F3\n").kind, MenuEventKind::BarHidden);
    EXPECT_FALSE(ui_menu_bar_shown());

    const MenuEvent e = event_after("key Alt-O\nkey Enter\n");
    EXPECT_EQ(e.kind, MenuEventKind::MenuChoice);
    EXPECT_EQ(e.menu(), 1);
    EXPECT_FALSE(shown_in_action) << "the bar drawn for the menu is not shown for good";
    EXPECT_FALSE(ui_state().bar_visible) << "and is taken away after it";
    EXPECT_FALSE(ui_menu_bar_shown());
    EXPECT_EQ(program.options[0].state, 0) << "a bound toggle leaves its state alone";

    EXPECT_EQ(event_after("key F3\n").kind, MenuEventKind::BarShown);
    EXPECT_TRUE(ui_menu_bar_shown());
    ui_shutdown();
}
