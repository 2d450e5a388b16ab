// The file selector on directory trees made by the tests, run headless in
// the 1024 x 768 mode (8 x 14 cells) with the script's keys and clicks.
//
// The window is 226 x 211 at (279, 399): the path field at (304, 406), the
// name field at (326, 406), the file list at (349, 406) in rows of 17 with its
// scroll column right of x = 503, the type list at (349, 525), Load/Save at
// (468, 525) and Cancel at (468, 567).
#include "window_fixture.h"
#include "graphics/font.h"
#include "graphics/save_under.h"
#include "platform/devices/timer.h"
#include "ui/file_names.h"
#include "ui/file_selector.h"

#include <filesystem>
#include <fstream>

namespace {

const FileType image_types[] = {
    {0, "TGA", "TGA"}, {0, "PIX", "PIX"}, {0, "WIN", "WIN"}, {0, "BPX", "BPX"}, {0, "TIF", "TIFF RGB"}, {2, "", ""}};

void touch(const std::filesystem::path& path)
{
    std::ofstream(path.string()) << "x";
}

// photo.tga, a long name, PIC0.TGA, two TIFF files, hidden entries, a
// directory named with a dot holding inner.tga, and Alpha. Listed for TGA:
// .., Alpha, sub.dir, a_picture_with_a_long_name.tga, photo.tga, PIC0.TGA.
struct Tree {
    testkit::TempDir dir;
    std::string path = dir.path().string();
    Tree()
    {
        for (const char* name : {"photo.tga", "a_picture_with_a_long_name.tga", "PIC0.TGA", "other.tif", "A.TIF",
                                 ".hidden.tga"})
            touch(dir.path() / name);
        std::filesystem::create_directory(dir.path() / "sub.dir");
        std::filesystem::create_directory(dir.path() / "Alpha");
        std::filesystem::create_directory(dir.path() / ".git");
        touch(dir.path() / "sub.dir" / "inner.tga");
    }
};

struct Outcome {
    int result = 0;
    FileRequest request;
};

Outcome select(const std::string& script, const FileRequest& start, int kind = window_load_selector)
{
    Outcome outcome;
    outcome.request = start;
    script_load_text(script + "\n");
    outcome.result = ui_select_file(window_spec(kind, "Load Image"), outcome.request, image_types);
    EXPECT_EQ(save_under_depth(), 0);
    return outcome;
}

FileRequest start_in(const std::string& path, const std::string& name = "", int type = 0)
{
    FileRequest request;
    request.path = path;
    request.name = name;
    request.type = static_cast<std::int16_t>(type);
    return request;
}

// A click and a short pause, as a hand leaves between two clicks.
std::string click(int x, int y)
{
    return "moveto " + std::to_string(x) + " " + std::to_string(y) + "\nclick left\nwait 50\n";
}

std::string click_row(int row)
{
    return click(440, 349 + row * 17 + 7);
}

class FileSelector : public ::testing::Test {
protected:
    void SetUp() override { start_windows(program_, 27, true); }
    void TearDown() override
    {
        ui_shutdown();
        unsetenv("NUVEK_DRIVES");
    }
    TestMenus program_;
};

TEST_F(FileSelector, ListsDirectoriesAndFilesOfTheTypeAndWalksTheTree)
{
    Tree tree;
    struct Case {
        std::string script;
        std::string path; // below the tree
        std::string name;
    };
    const Case cases[] = {
        {"key Down Down Down Enter Enter", "", "a_picture_with_a_long_name.tga"},
        {"key Down Down Down Down Enter Enter", "", "photo.tga"},
        {"key Down Down Down Down Down Down Down Down Down Enter Enter", "", "PIC0.TGA"}, // the last entry
        {"key Down Down Enter Down Enter Enter", "/sub.dir", "inner.tga"},
        {"key Down Down Enter Enter Tab Tab Enter", "", ""}, // .. goes back up
        {"key Down Enter Tab Tab Enter", "/Alpha", ""},
        {"key Down Down Down Down Space Space", "", "photo.tga"},
        {"type p\nkey Enter Enter", "", "photo.tga"}, // first letters in either case
        {"type P P\nkey Enter Enter", "", "PIC0.TGA"},
        {"type P P P\nkey Enter Enter", "", "photo.tga"}, // round to the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Outcome o = select(c.script, start_in(tree.path));
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.request.path, tree.path + c.path);
        EXPECT_EQ(o.request.name, c.name);
        EXPECT_EQ(o.request.type, 0);
    }
}

TEST_F(FileSelector, StartingPlaces)
{
    Outcome o = select("key Home Enter Tab Tab Enter", start_in("/"));
    EXPECT_EQ(o.result, 1);
    EXPECT_NE(o.request.path, "/") << "the first entry of / is a directory, not ..";
    EXPECT_EQ(parent_path(o.request.path), "/");

    for (const char* start : {"", "/no/such/directory"}) {
        o = select("key Tab Tab Enter", start_in(start));
        EXPECT_EQ(o.request.path, dos_current_directory()) << start;
    }
}

TEST_F(FileSelector, UnreadableDirectoryStillLeadsUp)
{
    Tree tree;
    const auto locked = tree.dir.path() / "locked";
    std::filesystem::create_directory(locked);
    touch(locked / "inside.tga");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    std::error_code error;
    std::filesystem::directory_iterator probe(locked, error);
    if (!error) {
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
        GTEST_SKIP() << "the superuser reads every directory";
    }
    const Outcome o = select("key Enter Tab Tab Enter", start_in(tree.path + "/locked"));
    EXPECT_EQ(o.request.path, tree.path);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(FileSelector, TypedPaths)
{
    Tree tree;
    struct Case {
        std::string typed;
        std::string path;
    };
    const Case cases[] = {
        {"/", "/"},
        {tree.path + "/sub.dir/", tree.path + "/sub.dir"},
        {"SUB.DIR", tree.path + "/sub.dir"}, // from the path shown, spelled as on disk
        {"../" + tree.dir.path().filename().string() + "/Alpha", tree.path + "/Alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Outcome o = select("key Shift-Tab Shift-Tab\ntype " + c.typed + "\nkey Enter Tab Tab Tab Tab Enter",
                                 start_in(tree.path));
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.request.path, c.path);
    }

    // A dot is part of a path, a backslash is refused.
    Outcome o = select("key Shift-Tab Shift-Tab\ntype sub\\.dir\nkey Enter Tab Tab Tab Tab Enter", start_in(tree.path));
    EXPECT_EQ(o.request.path, tree.path + "/sub.dir");

    // A missing path: "Path not found", and the old path stays.
    testkit::TempDir dir;
    o = select("key Shift-Tab Shift-Tab\ntype /no/such/place\nkey Enter F9\nsnapshot " + dir.file("error.ppm") +
                   "\nkey Enter Tab Tab Tab Tab Enter",
               start_in(tree.path));
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.request.path, tree.path);
    const Shot shot = read_shot(dir.file("error.ppm")); // 128 x 100 at (334, 448)
    EXPECT_EQ(shot.at(336, 450), colour_frame) << "the Error window's title band";
    EXPECT_GT(shot.count(335, 448, 14, 128, colour_text), 0) << "and its title";
    EXPECT_GT(shot.count(364, 456, 14, 112, colour_text), 0) << "and its line";

    // Esc in the editor gives the old text back and leaves the path alone.
    o = select("key Shift-Tab Shift-Tab\ntype /tmp\nkey Esc Tab Tab Tab Tab Enter", start_in(tree.path));
    EXPECT_EQ(o.request.path, tree.path);
}

TEST_F(FileSelector, DrivesOnlyWhenMapped)
{
    Tree tree;
    // Without mappings the last entry is a file.
    Outcome o = select("key End Down Down Down Down Down Down Down Enter Enter", start_in(tree.path));
    EXPECT_EQ(o.request.name, "PIC0.TGA");

    setenv("NUVEK_DRIVES", ("D=" + tree.path + "/sub.dir").c_str(), 1);
    // The six entries, then [-C-] and [-D-]; D holds .., inner.tga and the drives.
    o = select("key Down Down Down Down Down Down Down Enter Down Enter Enter", start_in(tree.path));
    EXPECT_EQ(o.request.path, tree.path + "/sub.dir");
    EXPECT_EQ(o.request.name, "inner.tga");
    o = select("key Shift-Tab Shift-Tab\ntype d:\nkey Enter Tab Tab Tab Tab Enter", start_in(tree.path));
    EXPECT_EQ(o.request.path, tree.path + "/sub.dir");
    o = select("key Shift-Tab Shift-Tab\ntype X:\nkey Enter Enter Tab Tab Tab Tab Enter", start_in(tree.path));
    EXPECT_EQ(o.request.path, tree.path) << "an unmapped drive: Path not found";

    // A drive left and entered again comes back to the path it was left at.
    setenv("NUVEK_DRIVES", ("C=" + tree.path + ";D=" + tree.path + "/sub.dir").c_str(), 1);
    o = select("key Down Down Enter Down Down Enter Tab Tab Enter", start_in(tree.path + "/Alpha"));
    EXPECT_EQ(o.request.path, tree.path + "/Alpha");
}

// A refused character is dropped with the error beep (two tones), in the
// edit and as the key that would have started it.
TEST_F(FileSelector, NamesGetTheTypesExtensionInTheirCase)
{
    Tree tree;
    struct Case {
        std::string typed;
        std::string name;
        int beeps;
    };
    const Case cases[] = {
        {"PIC1", "PIC1.TGA", 0},
        {"pic1", "pic1.tga", 0},
        {"PIC1.X", "PIC1.X", 0},
        {"a_name_of_many_letters", "a_name_of_many_letters.tga", 0},
        {"PIC\\1", "PIC1.TGA", 1},
        {"NODIR/X.TGA", "NODIRX.TGA", 1},
        {"[A B]", "AB.TGA", 3},
        {std::string(300, 'x'), std::string(255, 'x') + ".tga", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 20));
        const std::uint64_t tones = tones_sounded();
        const Outcome o = select("key Shift-Tab\ntype " + c.typed + "\nkey Enter", start_in(tree.path));
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.request.name, c.name);
        EXPECT_EQ(tones_sounded() - tones, 2U * static_cast<unsigned>(c.beeps));
    }
}

TEST_F(FileSelector, TypeChangeListsThatTypeAndRenames)
{
    Tree tree;
    // TIFF RGB lists .., Alpha, sub.dir, A.TIF, other.tif; each step up the
    // type list renames A.TIF, ending with A.TGA.
    Outcome o = select("key Down Down Down Enter Tab Up Up Up Up Tab Enter", start_in(tree.path, "", 4));
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.request.name, "A.TGA");
    EXPECT_EQ(o.request.type, 0);
    o = select("key Tab PgUp Shift-Tab Down Down Down Down Enter Enter", start_in(tree.path, "my.photo.tif", 4));
    EXPECT_EQ(o.request.name, "photo.tga") << "the TGA files are listed once the type changed";
    o = select("key Tab PgUp Tab Enter", start_in(tree.path, "my.photo.tif", 4));
    EXPECT_EQ(o.request.name, "my.photo.tga");
    o = select("key Tab Down Down Tab Enter", start_in(tree.path, "", 7));
    EXPECT_EQ(o.request.type, 2) << "a starting type outside the table is the first";
}

TEST_F(FileSelector, LongTypeListScrolls)
{
    Tree tree;
    std::vector<FileType> types;
    for (int i = 0; i < 15; ++i) {
        FileType type;
        std::snprintf(type.extension, sizeof type.extension, "X%02d", i);
        std::snprintf(type.label, sizeof type.label, "Type %d", i);
        types.push_back(type);
    }
    types.push_back({2, "", ""});
    // Five rows of 18 below the title row; the scroll column right of 606.
    const auto track = [](int row) { return click(610, 349 + row * 18 + 9); };
    struct Case {
        std::string script;
        int type;
    };
    const Case cases[] = {
        {"key Tab Down Down Down Down Down Down Tab Enter", 6},
        {"key Tab Down Down Down Down Down Up Up Up Up Up Up Tab Enter", 0},
        {"key Tab PgDn Tab Enter", 5},
        {"key Tab PgDn PgDn PgDn Tab Enter", 10}, // no further than the last five
        {"key Tab PgDn PgDn PgUp Tab Enter", 5},
        {track(3) + "key Tab Enter", 7},
        {track(4) + "key Tab Enter", 10},
        {track(5) + track(5) + "key Tab Enter", 10}, // the down arrow
        {click(560, 349 + 3 * 18 + 9) + "key Tab Enter", 2}, // a label
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        FileRequest request = start_in(tree.path, "NAME");
        script_load_text(c.script + "\n");
        EXPECT_EQ(ui_select_file(window_spec(window_load_selector, "Types"), request, types.data()), 1);
        EXPECT_EQ(request.type, c.type);
        char expected[16];
        std::snprintf(expected, sizeof expected, "NAME.X%02d", c.type);
        EXPECT_EQ(request.name, expected) << "the name follows the type";
    }
}

TEST_F(FileSelector, CancelLeavesTheRequestAlone)
{
    Tree tree;
    for (const std::string& script : std::vector<std::string>{"key Esc", "click right", "key Tab Tab Tab Enter", "key Down Enter Esc",
                                     click(590, 474)}) {
        SCOPED_TRACE(script);
        const Outcome o = select(script, start_in(tree.path, "KEEP.TGA", 1));
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.request.path, tree.path);
        EXPECT_EQ(o.request.name, "KEEP.TGA");
        EXPECT_EQ(o.request.type, 1);
    }
}

// Pixels of the snapshot where the text's glyphs (8 x 14) drawn at (top, left)
// in the ink colour would differ from what it shows.
int text_mismatches(const Shot& shot, int top, int left, int ink, const std::string& codes)
{
    int wrong = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const auto code = static_cast<unsigned char>(codes[i]);
        for (int r = 0; r < 14; ++r)
            for (int c = 0; c < 8; ++c) {
                const bool inked = (gfx_glyphs_8x14[code * 14 + r] & (0x80 >> c)) != 0;
                wrong += inked != (shot.at(top + r, left + static_cast<int>(i) * 8 + c) == ink);
            }
    }
    return wrong;
}

// Names are drawn as spelled on disk, decoded from UTF-8 (é at its PC code
// 82h), and one that is no UTF-8 with "?"; either opens through its own bytes.
TEST_F(FileSelector, NamesThatAreNotAsciiAreDrawnAsSpelledAndKeepTheirBytes)
{
    testkit::TempDir dir;
    const std::string utf8 = "caf\xC3\xA9.tga";
    const std::string latin1 = "caf\xE9.tga";
    touch(dir.path() / utf8);
    touch(dir.path() / latin1);
    // Listed as .., café.tga, caf?.tga (byte order: C3h before E9h).
    const std::string shot_file = dir.file("names.ppm");
    Outcome o = select("key Down Enter\nsnapshot " + shot_file + "\nkey Enter", start_in(dir.path().string()));
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.request.name, utf8);
    const Shot shot = read_shot(shot_file);
    EXPECT_EQ(text_mismatches(shot, 349 + 17, 407, colour_select_text, "caf\x82.tga"), 0) << "the highlighted row";
    EXPECT_EQ(text_mismatches(shot, 349 + 2 * 17, 407, colour_text, "caf?.tga"), 0) << "the row below";
    EXPECT_EQ(text_mismatches(shot, 326, 406, colour_text, "caf\x82.tga"), 0) << "the name field";
    o = select("key Down Down Enter Enter", start_in(dir.path().string()));
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.request.name, latin1);
}

TEST_F(FileSelector, SaveSelectorStartsOnSave)
{
    Tree tree;
    const Outcome o = select("key Enter", start_in(tree.path, "OUT.TGA", 0), window_save_selector);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.request.name, "OUT.TGA");
}

TEST_F(FileSelector, ClicksAndDoubleClicks)
{
    const HostClockHeld held; // the waits between clicks are exact
    Tree tree;
    struct Case {
        std::string script;
        int result;
        std::string path;
        std::string name;
        int type;
    };
    const Case cases[] = {
        {click_row(4) + "wait 100\n" + click_row(4), 1, "", "photo.tga", 0},        // a double click
        {click_row(4) + "wait 700\n" + click_row(4) + "key Esc", -1, "", "", 0},    // two single clicks
        {click_row(4) + click(540, 474), 1, "", "photo.tga", 0},                    // Load
        {click_row(3) + "wait 100\n" + click_row(4) + "key Esc", -1, "", "", 0},    // two rows
        {click_row(2) + click_row(1) + click(540, 474), 1, "/sub.dir", "inner.tga", 0}, // a directory opens at once
        {click(540, 349 + 2 * 18 + 6) + click(540, 474), 1, "", "", 1},             // the type list: PIX
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Outcome o = select(c.script, start_in(tree.path));
        EXPECT_EQ(o.result, c.result);
        if (c.result == 1) {
            EXPECT_EQ(o.request.path, tree.path + c.path);
            EXPECT_EQ(o.request.name, c.name);
            EXPECT_EQ(o.request.type, c.type);
        }
    }
}

TEST_F(FileSelector, FiveThousandFilesScrollAndSearch)
{
    testkit::TempDir dir;
    for (int i = 0; i < 5000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.tga", i);
        touch(dir.path() / name);
    }
    for (const char* name : {"apple.tga", "Avocado.tga", "zebra.tga"})
        touch(dir.path() / name);
    // .., apple, Avocado, f0000 ... f4999, zebra: 5004 entries, the last
    // first entry shown is 4996 (f4993).
    struct Case {
        std::string script;
        std::string name;
    };
    const Case cases[] = {
        {"key End Enter Enter", "f4993.tga"},
        {"key End Down Down Down Enter Enter", "f4996.tga"},
        {"key End Down Home Enter Enter", "apple.tga"}, // the row stays
        {"key PgDn PgDn Down Enter Enter", "f0014.tga"},
        {"key End PgUp Enter Enter", "f4985.tga"},
        {"type z\nkey Enter Enter", "zebra.tga"},
        {"type Z\nkey Up Enter Enter", "f4999.tga"},
        {"type a A\nkey Enter Enter", "Avocado.tga"},
        {"type z a\nkey Enter Enter", "apple.tga"},
        {"type F\nkey Enter Enter", "f0000.tga"},
        {click(508, 349 + 3 * 17 + 7) + "key Enter Enter", "f2495.tga"}, // track row 3
        {click(508, 349 + 6 * 17 + 7) + "key Enter Enter", "f4993.tga"},
        {click(508, 349 + 7 * 17 + 7) + "key Enter Enter", "f0005.tga"}, // the down arrow: 8 on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Outcome o = select(c.script, start_in(dir.path().string()));
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.request.name, c.name);
    }

    const testkit::TempDir shots;
    select("snapshot " + shots.file("top.ppm") + "\nkey End\nsnapshot " + shots.file("end.ppm") + "\nkey Esc",
           start_in(dir.path().string()));
    const Shot top = read_shot(shots.file("top.ppm"));
    const Shot end = read_shot(shots.file("end.ppm"));
    EXPECT_GT(top.count(349 + 17, 505, 14, 10, colour_text), 0) << "the thumb in the first track row";
    EXPECT_EQ(top.count(349 + 6 * 17, 505, 14, 10, colour_text), 0);
    EXPECT_EQ(end.count(349 + 17, 505, 14, 10, colour_text), 0);
    EXPECT_GT(end.count(349 + 6 * 17, 505, 14, 10, colour_text), 0) << "and in the last";
    EXPECT_EQ(top.at(349, 450), colour_select_fill) << "the highlighted row";
    EXPECT_EQ(top.at(345, 402), colour_hot) << "the file list has the focus";
    EXPECT_EQ(top.at(347, 404), colour_text) << "inside its outline";
}

} // namespace
