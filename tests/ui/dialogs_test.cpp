// Message windows and choice dialogs, run headless in the 1024 x 768 mode
// (8 x 14 cells) with the script's keys and clicks.
#include "window_fixture.h"
#include "graphics/save_under.h"
#include "ui/file_selector.h"

namespace {

// "Please Confirm" over "Save changes?": 14 characters at most, so every kind
// has its minimum width. Yes/No/Cancel: 152 pixels at column 436, buttons in
// row 392 (20 high) at 436, 484 and 524; Proceed/Cancel: 144 at 440, buttons
// at 440 and 520; OK: 128 at 448, its button at 496.
const char* const confirm_lines[] = {"Save changes?", nullptr};

// Each row plays one script into a modal window and checks the value returned: 1 for Yes, Proceed
// or OK, 0 for No, -1 for Cancel. Kind 0 is Yes/No/Cancel, kind 1 Proceed/Cancel, kind 2 OK alone.
// The window must also give back the screen area it saved before the next row starts.
TEST(MessageWindow, AnswersByKindKeyAndClick)
{
    TestMenus program;
    start_windows(program, 27, true);
    struct Case {
        int kind;
        const char* script;
        int answer;
    };
    // Click rows rest on the button columns given above. In kind 0, x 500 falls in No, which
    // starts at 484, and y 411 is the last pixel row of a button that starts at 392 and is 20
    // high. In kind 1 the letter y belongs to no button, so Tab moves from Proceed to Cancel and
    // Enter answers -1.
    const Case cases[] = {
        {0, "type Y", 1},
        {0, "type c", -1},
        {0, "key Esc", -1},
        {0, "key Enter", 1},                 // the focus starts on Yes
        {0, "key Shift-Tab Enter", -1},      // and Shift-Tab from Yes to Cancel
        {0, "key Tab Space", 0},
        {0, "key Alt-N F9 Down\ntype x\nkey Enter", 1}, // keys of no button are dropped
        {0, "moveto 500 400\nclick left", 0},
        {0, "moveto 550 411\nclick left", -1},
        {0, "moveto 480 400\nclick left\nmoveto 300 300\nclick left\nkey Esc", -1}, // between buttons: nothing
        {0, "click right", -1},
        {1, "type c", -1},
        {1, "type p", 1},
        {1, "type y\nkey Tab Enter", -1},
        {1, "moveto 470 400\nclick left", 1},
        {2, "type o", 1},
        {2, "click right", 1},
        {2, "moveto 500 400\nclick left", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The table leaves out the final newline, so it is added here to end the last command.
        script_load_text(std::string(c.script) + "\n");
        EXPECT_EQ(ui_message_box(window_spec(c.kind, "Please Confirm"), confirm_lines), c.answer);
        EXPECT_EQ(save_under_depth(), 0);
        // Arguments are row, then column: row 340 is in the title band, which covers rows 334 to
        // 349.
        EXPECT_EQ(shown_pixel(340, 440), colour_screen) << "the screen under the window is back";
    }
    ui_shutdown();
}

// The line has 17 characters, the most that fit the minimum width: 17 cells and one free cell on
// each side make 19 * 8 = 152 pixels, columns 436 to 587. All positions below follow from that, so
// a longer line would shift them.
TEST(MessageWindow, LayoutTitleBandButtonsAndFocus)
{
    TestMenus program;
    start_windows(program, 27, false);
    testkit::TempDir dir;
    const char* const short_lines[] = {"12345678901234567", nullptr};
    // The snapshots have to come from the script, because the call returns only once the window
    // has closed. Tab stands between the two, so they differ in the focus; Esc then ends the
    // window.
    script_load_text("snapshot " + dir.file("a.ppm") + "\nkey Tab\nsnapshot " + dir.file("b.ppm") + "\nkey Esc\n");
    EXPECT_EQ(ui_message_box(window_spec(0, "Please Confirm"), short_lines), -1);
    const Shot a = read_shot(dir.file("a.ppm"));
    // The shot takes row before column, and count takes top row, left column, height, width and
    // colour.
    EXPECT_EQ(a.at(334, 500), colour_frame) << "title band";
    EXPECT_GT(a.count(335, 436, 14, 152, colour_text), 0) << "the title in the band";
    EXPECT_GT(a.count(364, 444, 14, 136, colour_text), 0) << "the line";
    // The label starts one cell inside the button, at 436 + 8 = 444, and three rows down, at 392 +
    // 3 = 395. Y fills columns 444 to 451 and "es" the next 16, so the two colours can be counted
    // apart.
    EXPECT_GT(a.count(395, 444, 14, 8, colour_hot), 0) << "Y of Yes in the hot colour";
    EXPECT_EQ(a.count(395, 444, 14, 8, colour_text), 0);
    EXPECT_GT(a.count(395, 452, 14, 16, colour_text), 0) << "es of Yes in the text colour";
    EXPECT_EQ(a.at(392, 436), colour_text) << "outline of Yes";
    // This point lies between the outline in row 392 and the label from row 395, so only the focus
    // mark can colour it. The same point in No is 484 + 4 = 488.
    EXPECT_EQ(a.at(394, 440), colour_hot) << "Yes has the focus";
    EXPECT_EQ(a.at(394, 488), colour_fill);
    const Shot b = read_shot(dir.file("b.ppm"));
    EXPECT_EQ(b.at(394, 440), colour_fill) << "Tab moved the focus";
    EXPECT_EQ(b.at(394, 488), colour_hot);
    ui_shutdown();
}

TEST(MessageWindow, KeptOnTheScreen)
{
    TestMenus program;
    start_windows(program, 5, false); // 320 x 200, 8 x 8 cells
    testkit::TempDir dir;

    // 376 x 290 pixels: at the top left, cut off at the right and bottom.
    std::vector<std::string> texts(30, std::string(45, 'x'));
    // These pointers refer to the strings in texts, which must stay alive and unchanged until the
    // window has closed. The null pointer added after the loop ends the list.
    std::vector<const char*> lines;
    for (const std::string& text : texts)
        lines.push_back(text.c_str());
    lines.push_back(nullptr);
    script_load_text("snapshot " + dir.file("big.ppm") + "\nkey Enter\n");
    EXPECT_EQ(ui_message_box(window_spec(2, "Big"), lines.data()), 1);
    const Shot big = read_shot(dir.file("big.ppm"));
    EXPECT_EQ(big.at(0, 0), colour_frame);
    EXPECT_EQ(big.at(100, 0), colour_frame);
    EXPECT_EQ(big.at(199, 160), colour_frame) << "framed where it is cut";
    EXPECT_EQ(big.at(100, 319), colour_frame);
    // The area starts one cell in from the left edge and runs to the right edge of the screen: 8 +
    // 312 = 320.
    EXPECT_GT(big.count(18, 8, 8, 312, colour_text), 0) << "the first line from its first cell";
    EXPECT_EQ(shown_pixel(0, 0), colour_screen);
    EXPECT_EQ(shown_pixel(199, 319), colour_screen);

    // Placed past the bottom right corner: moved in whole.
    WindowSpec placed = window_spec(2, "");
    // Row 190 plus a height of 58 and column 300 plus a width of 40 would both leave the 320 x 200
    // screen. The expected corner is therefore 200 - 58 = 142 and 320 - 40 = 280.
    placed.top = 190;
    placed.left = 300;
    const char* const one[] = {"OK?", nullptr};
    script_load_text("snapshot " + dir.file("placed.ppm") + "\nkey Enter\n");
    EXPECT_EQ(ui_message_box(placed, one), 1);
    const Shot p = read_shot(dir.file("placed.ppm")); // 40 x 58 at (142, 280)
    // Each pair of checks straddles an edge: the last screen pixel outside the window, then the
    // first frame pixel. A shift of one pixel either way fails one of them.
    EXPECT_EQ(p.at(141, 290), colour_screen);
    EXPECT_EQ(p.at(142, 290), colour_frame);
    EXPECT_EQ(p.at(170, 279), colour_screen);
    EXPECT_EQ(p.at(170, 280), colour_frame);
    EXPECT_EQ(p.at(199, 319), colour_frame);
    ui_shutdown();
}

// "Choose a method:" over four choices of up to 10 characters: 144 x 128
// pixels at (320, 440); the choice column at (378, 456), rows of 14.
const char* const method_lines[] = {"Choose a method:", nullptr};
// Answers are indices into this list, so its order matters, and the null text ends it. Median cut
// and Mixed both begin with M, which the "type m" row below relies on when it expects 3 and not 1.
const Choice methods[] = {
    {"Popularity", 'P', 0}, {"Median cut", 'M', 0}, {"Fixed", 'F', 0}, {"Mixed", 'X', 0}, {nullptr, 0, 0}};

// Aims at the middle of a choice row: row 3 gives 378 + 42 + 7 = 427. Column 480 is the blank cell
// between the closing parenthesis and the text. The trailing wait counts towards the time between
// two clicks.
std::string click_choice(int row)
{
    return "moveto 480 " + std::to_string(378 + row * 14 + 7) + "\nclick left\nwait 50\n";
}

// Every row starts with choice 1 as the current one, so a cancelled dialog answers 1 wherever the
// mark has moved. Tab and Shift-Tab step like Down and Up, and stepping wraps at both ends: three
// times Down goes 1, 2, 3, 0.
TEST(ChoiceDialog, TakesKeysAndClicksAndKeepsCurrentOnCancel)
{
    const HostClockHeld held; // the waits between clicks are exact
    TestMenus program;
    start_windows(program, 27, true);
    // The script is a std::string here because some rows are joined from click_choice() results.
    struct Case {
        std::string script;
        int answer;
    };
    // Two clicks on row 3 that are 50 + 700 ms apart count as single clicks, so Esc still answers
    // 1. A click outside the window changes nothing, and Enter then takes the current choice.
    const Case cases[] = {
        {"key Esc", 1},
        {"key Down Enter", 2},
        {"key Up Up Enter", 3}, // from the first to the last
        {"key Down Down Down Space", 0},
        {"key Tab Space", 2},
        {"key Shift-Tab Enter", 0},
        {"type m", 3}, // the last choice with the letter, at once
        {"type f", 2},
        {"type z\nkey Enter", 1},
        {"click right", 1},
        {click_choice(3) + "key Enter", 3},
        {click_choice(3) + "wait 700\n" + click_choice(3) + "key Esc", 1},
        {click_choice(1) + "wait 100\n" + click_choice(3) + "key Esc", 1}, // two rows: no double click
        {"moveto 300 300\nclick left\nkey Enter", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        script_load_text(c.script + "\n");
        EXPECT_EQ(ui_choose(window_spec(0, "Method"), method_lines, methods, 1), c.answer);
        EXPECT_EQ(save_under_depth(), 0);
    }
    ui_shutdown();
}

// In each choice the opening parenthesis is at column 456, the mark at 464 and the text at 488,
// after the four cells of "( ) ". The second choice is one cell lower, at 378 + 14 = 392. Esc
// answers 0, the current choice, though Down has moved the mark.
TEST(ChoiceDialog, MarksBetweenTheParentheses)
{
    TestMenus program;
    start_windows(program, 27, false);
    testkit::TempDir dir;
    script_load_text("snapshot " + dir.file("a.ppm") + "\nkey Down\nsnapshot " + dir.file("b.ppm") + "\nkey Esc\n");
    EXPECT_EQ(ui_choose(window_spec(0, "Method"), method_lines, methods, 0), 0);
    const Shot a = read_shot(dir.file("a.ppm"));
    const Shot b = read_shot(dir.file("b.ppm"));
    EXPECT_GT(a.count(378, 464, 14, 8, colour_text), 0) << "the bullet on the current choice";
    EXPECT_EQ(a.count(392, 464, 14, 8, colour_text), 0);
    EXPECT_GT(a.count(378, 456, 14, 8, colour_text), 0) << "its parenthesis";
    EXPECT_GT(a.count(378, 488, 14, 8, colour_hot), 0) << "the P of Popularity";
    EXPECT_EQ(b.count(378, 464, 14, 8, colour_text), 0) << "the mark moved off";
    EXPECT_GT(b.count(392, 464, 14, 8, colour_text), 0) << "and on";
    ui_shutdown();
}

// A choice wider than every line widens the window: the text stays inside
// the frame, and the window is the choice with its "( ) " and a cell each side.
TEST(ChoiceDialog, AChoiceWiderThanTheLinesWidensTheWindow)
{
    TestMenus program;
    start_windows(program, 27, false);
    testkit::TempDir dir;
    const char* const lines[] = {"Pick", nullptr};
    const Choice choices[] = {{"A much longer choice", 'A', 0}, {"Brief", 'B', 0}, {nullptr, 0, 0}};
    script_load_text("snapshot " + dir.file("a.ppm") + "\nkey Esc\n");
    EXPECT_EQ(ui_choose(window_spec(0, "M"), lines, choices, 1), 1);
    const Shot shot = read_shot(dir.file("a.ppm"));
    int text_rows = 0;
    // Finds the outermost frame and text pixels of each screen row, with -1 for none seen. This
    // needs no fixed window position, only the colours.
    for (int row = 0; row < shot.height; ++row) {
        int frame_left = -1, frame_right = -1, text_left = -1, text_right = -1;
        for (int column = 0; column < shot.width; ++column) {
            const int colour = shot.at(row, column);
            if (colour == colour_frame) {
                frame_left = frame_left < 0 ? column : frame_left;
                frame_right = column;
            } else if (colour == colour_text || colour == colour_hot) {
                text_left = text_left < 0 ? column : text_left;
                text_right = column;
            }
        }
        if (text_left < 0)
            continue;
        ++text_rows;
        // The choice has 20 characters and "( ) " adds 4, so with a free cell on each side the
        // window is 26 * 8 = 208 pixels wide.
        EXPECT_EQ(frame_right - frame_left + 1, (24 + 2) * 8) << "row " << row;
        EXPECT_GT(text_left, frame_left) << "row " << row;
        EXPECT_LT(text_right, frame_right) << "row " << row;
    }
    // Without this the test would pass if no text had been drawn, since rows without text are
    // skipped.
    EXPECT_GT(text_rows, 0);
    ui_shutdown();
}

// The edge cases of both windows, one row each. Rows with a right edge or
// a title band to look at are checked in a snapshot taken while the window
// is open.
TEST(Windows, EdgeCases)
{
    const HostClockHeld held; // the waits between clicks are exact
    TestMenus program;
    start_windows(program, 27, true);
    testkit::TempDir dir;
    const std::string shot = dir.file("shot.ppm");
    enum Window { message, choice };
    struct Case {
        const char* what;
        Window window;
        int kind;
        const char* title;
        const char* line;
        std::string script;
        int answer;
        int right_frame; // the window's last column in row 355, or -1
        int band_ink;    // text pixels in the title band: 0 none, 1 some, -1 not looked at
    };
    // Right edges follow from the width around column 512. "Done" takes (4 + 2) * 8 = 48 pixels,
    // columns 488 to 535; 18 characters take 160, columns 432 to 591.
    const Case cases[] = {
        {"an empty title: the band, no text", message, 2, "", "Done", "key Enter", 1, 535, 0},
        {"a title in the band", message, 2, "Hi", "Done", "key Enter", 1, 535, 1},
        {"Proceed/Cancel: Esc is Cancel", message, 1, "Please Confirm", "Save changes?", "key Esc", -1, -1, -1},
        {"OK: Esc answers 1 as OK does", message, 2, "Please Confirm", "Save changes?", "key Esc", 1, -1, -1},
        {"n answers No", message, 0, "Please Confirm", "Save changes?", "type n", 0, -1, -1},
        {"Tab from Cancel goes to Yes", message, 0, "Please Confirm", "Save changes?", "key Tab Tab Tab Enter", 1,
         -1, -1},
        {"19 cells wide up to 17 characters", message, 0, "Please Confirm", "12345678901234567", "key Esc", -1, 587,
         1},
        {"one character more: a cell more on each side", message, 0, "Please Confirm", "123456789012345678",
         "key Esc", -1, 591, 1},
        {"a double click on the marked choice takes it", choice, 0, "", "",
         click_choice(3) + "wait 100\n" + click_choice(3), 3, -1, -1},
        {"a single click on another choice only marks it", choice, 0, "", "", click_choice(3) + "key Esc", 1, -1,
         -1},
        {"Esc gives current even after the mark moved", choice, 0, "", "", "key Down Down Esc", 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool look = c.right_frame >= 0 || c.band_ink >= 0;
        // The snapshot goes before the row's own keys, so it shows the window as first drawn.
        script_load_text((look ? "snapshot " + shot + "\n" : std::string()) + c.script + "\n");
        const char* const lines[] = {c.line, nullptr};
        // Choice rows leave kind, title and line unused: they all open the same method dialog with
        // choice 1 current.
        const int answer = c.window == message ? ui_message_box(window_spec(c.kind, c.title), lines)
                                               : ui_choose(window_spec(0, "Method"), method_lines, methods, 1);
        EXPECT_EQ(answer, c.answer);
        if (!look)
            continue;
        const Shot s = read_shot(shot);
        // The window is centred on column 512, so its right edge gives the width: 587 gives 2 * 76
        // = 152 and a left edge of 436. A row that looks at the band must also give right_frame,
        // because the band's width comes from it.
        const int width = c.right_frame >= 0 ? 2 * (c.right_frame + 1 - 512) : 0;
        const int left = 512 - width / 2;
        if (c.right_frame >= 0) {
            EXPECT_EQ(s.at(355, left - 1), colour_screen);
            EXPECT_EQ(s.at(355, left), colour_frame);
            EXPECT_EQ(s.at(355, c.right_frame), colour_frame);
            EXPECT_EQ(s.at(355, c.right_frame + 1), colour_screen);
        }
        if (c.band_ink >= 0) {
            const int ink = s.count(334, left, 16, width, colour_text);
            EXPECT_EQ(ink > 0, c.band_ink == 1);
            // Each pixel of the band must be either frame or text colour, so the two counts add up
            // to the whole area, 16 * 48 = 768 for the narrowest window.
            EXPECT_EQ(s.count(334, left, 16, width, colour_frame) + ink, 16 * width) << "the band is filled";
        }
    }
    ui_shutdown();
}

// Uses up every save-under level first, so that no window can save the screen beneath it. Each
// call must then report to the handler and answer as if cancelled: -1 for the message box and the
// file selector, the current choice for ui_choose(). No script is loaded, as none of the calls
// should wait for input.
TEST(Windows, AnAreaThatCannotBeSavedGoesToTheHandler)
{
    TestMenus program;
    start_windows(program, 27, true);
    // ASSERT stops the test at once if a level cannot be opened, since the checks below mean
    // something only when all are taken.
    for (int i = 0; i < save_under_depth_limit; ++i)
        ASSERT_EQ(save_under_open(0, 0, 2, 2, 0, 0, 0), 0);
    EXPECT_EQ(ui_message_box(window_spec(0, "Full"), confirm_lines), -1);
    EXPECT_EQ(calls.exhausted_code, ui_storage_message_window);
    EXPECT_EQ(ui_choose(window_spec(0, "Full"), method_lines, methods, 2), 2);
    EXPECT_EQ(calls.exhausted, 2);
    FileRequest request;
    request.name = "KEEP.TGA";
    const FileType types[] = {{0, "TGA", "TGA"}, {2, "", ""}};
    EXPECT_EQ(ui_select_file(window_spec(window_load_selector, "Full"), request, types), -1);
    EXPECT_EQ(calls.exhausted_code, ui_storage_file_selector);
    // The caller's file name must survive the failed call.
    EXPECT_EQ(request.name, "KEEP.TGA");
    EXPECT_EQ(ui_state().cursor_level, 1) << "the bracketing stays balanced";
    // Closes exactly as many levels as the loop above opened, before the shutdown.
    for (int i = 0; i < save_under_depth_limit; ++i)
        save_under_close();
    ui_shutdown();
}

} // namespace
