// Pull-down menus by keyboard and mouse, what they draw and where, and the
// bar's toggle by both buttons, run headless through the script input.
#include "menu_fixture.h"
#include "graphics/save_under.h"
#include "platform/devices/host.h"
#include "tests/testkit/testkit.h"

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> frame_copy()
{
    const VideoFrame frame = video_frame();
    return {frame.pixels, frame.pixels + static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)};
}

struct Choice {
    const char* script;
    int menu;
    int item;
};

// Each script ends in a choice (or a cancel, menu -1) and leaves only the
// bar open.
template <std::size_t N> void expect_choices(const Choice (&cases)[N])
{
    for (const Choice& c : cases) {
        SCOPED_TRACE(c.script);
        const MenuEvent e = event_after(std::string(c.script) + "\n");
        EXPECT_EQ(e.kind, MenuEventKind::MenuChoice);
        EXPECT_EQ(e.menu(), c.menu);
        if (c.menu >= 0) {
            EXPECT_EQ(e.item(), c.item);
        }
        EXPECT_EQ(save_under_depth(), 1);
    }
}

TEST(PullDown, WalkedAndChosenByKeys)
{
    TestMenus program;
    start_menus(program, 8);
    const Choice cases[] = {
        {"key Alt-F Down Down Enter", 0, 3},  // the line between Save and Quit is skipped
        {"key Alt-F Up Enter", 0, 3},         // up from the first wraps to the last
        {"key Alt-F End Down Enter", 0, 0},   // down from the last wraps to the first
        {"key Alt-F Down Home Space", 0, 0},
        {"key Alt-F Down Down Up Enter", 0, 1},
        {"key Alt-F s", 0, 1},                // hot letter in either case
        {"key Alt-F F9 z Enter", 0, 0},       // keys that match nothing are dropped
        {"key Alt-F Esc", -1, 0},
        {"key Alt-F Right Enter", 1, 0},      // the next menu opens at its first item
        {"key Alt-F Left Enter", 2, 0},       // from the first menu to the last
        {"key Alt-H Right Right Down Enter", 1, 2},
        {"key Alt-O Down Enter", 1, 2},       // a toggle without an action
        {"key Alt-h a", 2, 0},
    };
    expect_choices(cases);
    EXPECT_EQ(calls.quit, 2);
    EXPECT_EQ(calls.load, 3);
    EXPECT_EQ(calls.save, 2);
    EXPECT_EQ(calls.grid, 1);
    EXPECT_EQ(calls.about, 2);
    EXPECT_EQ(program.options[0].state, 1);
    EXPECT_EQ(program.options[2].state, 1) << "flipped twice";
    ui_shutdown();
}

TEST(PullDown, DrawsTitleHighlightCheckMarkAndLineAndPutsTheScreenBack)
{
    TestMenus program;
    start_menus(program, 8);
    const std::vector<std::uint8_t> before = frame_copy();
    testkit::TempDir dir;
    const std::string shot = dir.file("open.ppm");
    const MenuEvent e = event_after("key Alt-O\nwait 30\nsnapshot " + shot + "\nkey Esc\n");
    EXPECT_EQ(e.menu(), -1);
    const Snapshot s = read_snapshot(shot);
    ASSERT_EQ(s.width, 640);
    // Options: title at x 48, 72 wide; the box 18 cells of 8 wide and 3 rows
    // of 14 high plus 4, under the bar.
    EXPECT_EQ(s.at(1, 49), shown_colour(7)) << "title band in the select fill";
    EXPECT_EQ(s.at(1, 47), shown_colour(1)) << "File's title is not";
    EXPECT_EQ(s.at(14, 100), shown_colour(15)) << "frame at the top";
    EXPECT_EQ(s.at(59, 100), shown_colour(15)) << "frame at the bottom";
    EXPECT_EQ(s.at(60, 100), shown_colour(0)) << "nothing below the box";
    EXPECT_EQ(s.at(30, 191), shown_colour(15)) << "frame at the right";
    EXPECT_EQ(s.at(17, 50), shown_colour(7)) << "the first item highlighted";
    EXPECT_EQ(s.at(17, 48 + 144 - 2), shown_colour(7));
    EXPECT_EQ(s.at(31, 50), shown_colour(1)) << "the line's row is not";
    EXPECT_EQ(s.at(37, 100), shown_colour(15)) << "the separator line in the frame colour";
    int check_ink = 0;
    for (int r = 44; r < 58; ++r)
        for (int c = 175; c < 183; ++c)
            check_ink += s.at(r, c) == shown_colour(15);
    EXPECT_GT(check_ink, 3) << "the check mark of the toggle that is on";
    int grid_check = 0;
    for (int r = 16; r < 30; ++r)
        for (int c = 175; c < 183; ++c)
            grid_check += s.at(r, c) == shown_colour(0);
    EXPECT_EQ(grid_check, 0) << "none on the toggle that is off";
    EXPECT_EQ(frame_copy(), before) << "closed, the screen is as it was";
    ui_shutdown();
}

TEST(PullDown, HighlightMovesAndSeparatorsAreNeverHighlighted)
{
    TestMenus program;
    start_menus(program, 8);
    testkit::TempDir dir;
    const std::string shot = dir.file("down.ppm");
    event_after("key Alt-F Down Down\nwait 30\nsnapshot " + shot + "\nkey Esc\n");
    const Snapshot s = read_snapshot(shot);
    // Rows at 16 + 14 i: Quit (3) highlighted, Load (0), Save (1) and the
    // line (2) in the normal fill.
    EXPECT_EQ(s.at(16 + 3 * 14 + 1, 2), shown_colour(7));
    EXPECT_EQ(s.at(16 + 1, 2), shown_colour(1));
    EXPECT_EQ(s.at(16 + 14 + 1, 2), shown_colour(1));
    EXPECT_EQ(s.at(16 + 28 + 1, 2), shown_colour(1));
    ui_shutdown();
}

TEST(PullDown, RightmostMenuStaysOnTheScreen)
{
    struct Case {
        int adapter_id;
        int first_title_length; // pushes Help towards the right end
        int expected_x;
    };
    // Help's item is 30 cells of 8 wide.
    for (const Case c : {Case{5, 6, 320 - 240}, Case{27, 110, 1024 - 240}, Case{8, 6, 120}}) {
        SCOPED_TRACE(c.adapter_id);
        TestMenus program;
        const std::string title = " F" + std::string(static_cast<std::size_t>(c.first_title_length - 2), ' ');
        program.menus[0].title = title.c_str();
        const GfxDriver& driver = start_menus(program, c.adapter_id);
        testkit::TempDir dir;
        const std::string shot = dir.file("help.ppm");
        const MenuEvent e = event_after("key Alt-H\nwait 30\nsnapshot " + shot + "\nkey Enter\n");
        EXPECT_EQ(e.menu(), 2);
        const UiState& s = ui_state();
        EXPECT_EQ(s.pull_down.x, c.expected_x);
        EXPECT_LE(s.pull_down.x + s.pull_down.width, driver.width);
        const Snapshot pic = read_snapshot(shot);
        const int row = s.cell_height() + 1;
        EXPECT_EQ(pic.at(row, c.expected_x), shown_colour(15)) << "left frame";
        EXPECT_EQ(pic.at(row, c.expected_x + 239), shown_colour(15)) << "right frame";
        ui_shutdown();
    }
}

TEST(PullDown, LargerThanTheScreenIsPlacedTopLeftAndCut)
{
    TestMenus program;
    std::vector<std::string> texts;
    std::vector<MenuItem> long_list;
    for (int i = 0; i < 30; ++i)
        texts.push_back(" Item " + std::to_string(i) + std::string(i == 7 ? 50 : 10, ' '));
    for (const std::string& text : texts)
        long_list.push_back({MenuItemKind::Action, text.c_str(), 1, 'I', 0, 1, 0, count_load});
    long_list.push_back({});
    program.menus[2].items = long_list.data();
    start_menus(program, 5); // 320 x 200, 8 x 8 cells
    const std::vector<std::uint8_t> before = frame_copy();
    // Down to items past the bottom edge, then back up over the top.
    const MenuEvent e = event_after("key Alt-H End Up Up Down Down Down Enter\n");
    EXPECT_EQ(e.menu(), 2);
    EXPECT_EQ(e.item(), 0);
    const UiState& s = ui_state();
    EXPECT_EQ(s.pull_down.x, 0);
    EXPECT_EQ(s.pull_down.width, 320);
    EXPECT_EQ(s.pull_down.y, 8);
    EXPECT_EQ(s.pull_down.height, 192);
    EXPECT_EQ(frame_copy(), before);
    ui_shutdown();
}

TEST(PullDown, AltLetterWithTheBarHiddenShowsItForTheTimeBeing)
{
    TestMenus program;
    const GfxDriver& driver = start_menus(program, 8);
    EXPECT_EQ(event_after("key F3\n").kind, MenuEventKind::BarHidden);
    driver.fill_rect(0, 0, 14, 640, 4);
    const MenuEvent e = event_after("key Alt-F Down Enter\n");
    EXPECT_EQ(e.kind, MenuEventKind::MenuChoice);
    EXPECT_EQ(e.menu(), 0);
    EXPECT_EQ(e.item(), 1);
    EXPECT_FALSE(ui_state().bar_visible);
    EXPECT_EQ(shown_pixel(3, 600), 4) << "the bar went again";
    EXPECT_EQ(save_under_depth(), 0);
    ui_shutdown();
}

TEST(PullDown, AreaThatCannotBeSavedGoesToTheProgramsHandler)
{
    TestMenus program;
    start_menus(program, 8);
    while (save_under_depth() < save_under_depth_limit)
        ASSERT_EQ(save_under_open(200, 200, 4, 4, 15, 2, 0), 0);
    const std::vector<std::uint8_t> before = frame_copy();
    const MenuEvent e = event_after("key Alt-F\n");
    EXPECT_EQ(calls.exhausted, 1);
    EXPECT_EQ(calls.exhausted_code, ui_storage_pull_down);
    EXPECT_EQ(e.kind, MenuEventKind::MenuChoice);
    EXPECT_EQ(e.menu(), -1) << "a handler that returns leaves the menu unopened";
    EXPECT_EQ(calls.load, 0);
    EXPECT_EQ(frame_copy(), before);
    EXPECT_EQ(save_under_depth(), save_under_depth_limit);
    while (save_under_depth() > 1)
        save_under_close();
    EXPECT_EQ(event_after("key F3\n").kind, MenuEventKind::BarHidden);
    while (save_under_depth() < save_under_depth_limit)
        ASSERT_EQ(save_under_open(200, 200, 4, 4, 15, 2, 0), 0);
    EXPECT_EQ(event_after("key F3\n").kind, MenuEventKind::BarHidden) << "the bar could not come back";
    EXPECT_EQ(calls.exhausted_code, ui_storage_menu_bar);
    while (save_under_depth() > 0)
        save_under_close();
    ui_shutdown();
}

// Mouse: Orchid 640 x 480 with the software cursor; File's title at x 0 to
// 48, Options' at 48 to 120, Help's at 120 to 168; item i at row 16 + 14 i.
TEST(PullDownMouse, ClicksAndDrags)
{
    TestMenus program;
    start_menus(program, 8);
    const Choice cases[] = {
        {"moveto 60 5\nclick left\nwait 30\nmoveto 60 20\nclick left", 1, 0},  // click, click
        {"moveto 10 5\npress left\nwait 30\nmoveto 10 60\nwait 30\nrelease left", 0, 3},  // press, drag, release
        // While held the highlight follows the pointer: the release picks.
        {"moveto 10 5\npress left\nwait 30\nmoveto 10 20\nwait 30\nmoveto 10 32\nwait 30\nrelease left", 0, 1},
        {"moveto 10 5\nclick left\nwait 30\nmoveto 130 5\nclick left\nwait 30\nkey Enter", 2, 0},  // other title
        {"moveto 10 5\nclick left\nwait 30\nmoveto 400 5\nclick left\nwait 30\nkey Down Enter", 0, 1},  // bar, no title
        {"moveto 10 5\nclick left\nwait 30\nmoveto 10 46\nclick left\nwait 30\nkey Enter", 0, 0},  // on the line
        {"moveto 10 5\nclick left\nwait 30\nmoveto 400 300\nclick left", -1, 0},  // below the bar
        {"moveto 10 5\nclick left\nwait 30\nmoveto 10 20\nclick right", -1, 0},
        {"key Alt-O\nmoveto 60 48\nclick left", 1, 2},
    };
    expect_choices(cases);
    EXPECT_EQ(calls.grid, 1);
    EXPECT_EQ(program.options[0].state, 1) << "a click on a toggle flips it once";
    EXPECT_EQ(program.options[2].state, 0);
    EXPECT_EQ(calls.quit, 1);
    EXPECT_EQ(calls.save, 2);
    ui_shutdown();
}

// A press and its release that come in one poll, as a quick click does: the
// pull-down opens at that poll, with no idle sleep before it (on the held
// clock, any sleep would show). The idle polls before the click take the
// sleep's count through each of its phases.
TEST(PullDownMouse, AQuickClickIsServedAtThePollThatTookItIn)
{
    TestMenus program;
    start_menus(program, 8);
    const HostClockHeld clock;
    for (int idle = 0; idle < 6; ++idle) {
        SCOPED_TRACE(idle);
        script_load_text("moveto 10 5\n");
        for (int i = 0; i <= idle; ++i)
            (void)key_ready();
        mouse_host_button(1, true);
        mouse_host_button(1, false);
        // Esc comes once the press was seen, and closes the pull-down.
        script_load_text("key Esc\n");
        const std::uint64_t before = host_milliseconds();
        MenuEvent e;
        ui_get_event(e);
        EXPECT_EQ(host_milliseconds() - before, 0U);
        EXPECT_EQ(e.kind, MenuEventKind::MenuChoice);
        EXPECT_EQ(e.menu(), -1);
    }
    ui_shutdown();
}

TEST(PullDownMouse, ClicksOutsideTheMenusAndBothButtons)
{
    TestMenus program;
    start_menus(program, 8);
    struct Case {
        const char* script;
        MenuEventKind kind;
        int x, y, buttons;
    };
    const Case cases[] = {
        {"moveto 300 200\nclick left", MenuEventKind::Mouse, 300, 200, 1},
        {"moveto 5 400\nclick right", MenuEventKind::Mouse, 5, 400, 2},
        {"moveto 400 5\nclick left", MenuEventKind::Mouse, 400, 5, 1}, // the bar, on no title
        // Both held (pressed together, below): the bar goes once they are up.
        {"wait 30\nrelease left\nwait 30\nrelease right", MenuEventKind::BarHidden, 0, 0, 0},
        {"moveto 10 5\nclick left", MenuEventKind::Mouse, 10, 5, 1}, // the bar is hidden
        {"wait 30\nrelease right\nrelease left", MenuEventKind::BarShown, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        if (c.kind != MenuEventKind::Mouse) {
            mouse_host_button(1, true);
            mouse_host_button(2, true);
        }
        const MenuEvent e = event_after(std::string(c.script) + "\n");
        EXPECT_EQ(e.kind, c.kind);
        if (c.kind == MenuEventKind::Mouse) {
            EXPECT_EQ(e.x(), c.x);
            EXPECT_EQ(e.y(), c.y);
            EXPECT_EQ(e.buttons(), c.buttons);
        }
    }
    // Two quick clicks of different buttons between polls: two clicks, not
    // both buttons down.
    script_load_text("moveto 300 300\nwait 100\n"); // input still to come meanwhile
    (void)key_ready();
    mouse_host_button(2, true);
    mouse_host_button(2, false);
    mouse_host_button(1, true);
    mouse_host_button(1, false);
    MenuEvent first, second;
    ui_get_event(first);
    ui_get_event(second);
    EXPECT_EQ(first.kind, MenuEventKind::Mouse);
    EXPECT_EQ(first.buttons(), 1);
    EXPECT_EQ(second.kind, MenuEventKind::Mouse);
    EXPECT_EQ(second.buttons(), 2);
    EXPECT_TRUE(ui_state().bar_visible);
    ui_shutdown();
}

} // namespace
