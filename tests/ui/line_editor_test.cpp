// The selector's line fields on their own: the editor's text and cursor,
// the refused characters, and an edit on the screen with the script's keys
// and clicks: what it gives back, when it beeps and what the field shows.
#include "window_fixture.h"
#include "graphics/font.h"
#include "platform/devices/screen.h"
#include "platform/devices/timer.h"
#include "ui/line_editor.h"

#include <optional>

namespace {

TEST(LineEditor, OverwritesTheLastPlace)
{
    LineEditor edit(4, 'a');
    EXPECT_EQ(edit.cursor(), 1);
    for (char c : std::string("bcde"))
        edit.type(c);
    EXPECT_EQ(edit.text(), "abce") << "the last place is overwritten";
    EXPECT_EQ(edit.cursor(), 3);
    edit.backspace();
    EXPECT_EQ(edit.text(), "abc") << "a full field loses its last character";
    EXPECT_EQ(edit.cursor(), 3) << "and the cursor stays";
    edit.backspace();
    EXPECT_EQ(edit.text(), "ab");
    EXPECT_EQ(edit.cursor(), 2);
    edit.backspace();
    edit.backspace();
    edit.backspace();
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(edit.cursor(), 0);

    LineEditor wide(255, 'x');
    for (int i = 0; i < 300; ++i)
        wide.type('y');
    EXPECT_EQ(wide.text().size(), 255u);
    EXPECT_EQ(wide.cursor(), 254);
    EXPECT_EQ(wide.first_shown(25), 230) << "the field scrolls to keep the cursor in view";
    EXPECT_EQ(LineEditor(255, 'x').first_shown(25), 0);
}

TEST(LineEditor, RefusedCharacters)
{
    for (int c : std::initializer_list<int>{'"', '\\', '[', ']', '|', '<', '>', '+', '=', ';', ',', ' ', 1, 8, 31, 255}) {
        EXPECT_TRUE(path_character_refused(c)) << c;
        EXPECT_TRUE(name_character_refused(c)) << c;
    }
    for (int c : std::initializer_list<int>{'.', '/', 'a', 'Z', '0', '_', '-', ':', '~'})
        EXPECT_FALSE(path_character_refused(c)) << c;
    EXPECT_TRUE(name_character_refused('/'));
    EXPECT_FALSE(name_character_refused('.'));
}

constexpr KeyCode key_a = 0x1E61, key_slash = 0x352F, key_backslash = 0x2B5C, key_f9 = 0x4300;

class LineFieldOnScreen : public ::testing::Test {
protected:
    void SetUp() override { start_windows(program_, 27, true); }
    void TearDown() override { ui_shutdown(); }
    TestMenus program_;
    const WindowSpec spec_ = window_spec(window_load_selector, "");
};

// The key that would open the editor, the script's keys and clicks in it,
// what the field gives back and how many error beeps (two tones each) it
// sounded. A refused key opens nothing; only the name field beeps for one.
TEST_F(LineFieldOnScreen, EditsGiveTheTextOrNothing)
{
    struct Case {
        LineKind kind;
        KeyCode first;
        const char* script;
        std::optional<std::string> text;
        int beeps;
    };
    const Case cases[] = {
        {LineKind::name, key_a, "type bc\nkey Enter", "abc", 0},
        {LineKind::path, key_a, "type b.c\nkey Enter", "ab.c", 0},
        {LineKind::name, key_slash, "", std::nullopt, 1},
        {LineKind::path, key_backslash, "", std::nullopt, 0},
        {LineKind::name, key_f9, "", std::nullopt, 0},
        {LineKind::path, key_f9, "", std::nullopt, 0},
        {LineKind::name, key_a, "type b/c[\nkey Enter", "abc", 2},
        {LineKind::path, key_a, "type b\\c[\nkey Enter", "abc", 0},
        {LineKind::name, key_a, "key Backspace Enter", std::nullopt, 0}, // an empty text is no edit
        {LineKind::name, key_a, "type bc\nkey Esc", std::nullopt, 0},
        {LineKind::path, key_a, "type bc\nclick left", "abc", 0},
        {LineKind::path, key_a, "type bc\nclick right", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind == LineKind::path ? "path " : "name ") + c.script);
        LineField field(c.kind, spec_.colors);
        field.place({300, 400, 14, 200});
        script_load_text(std::string(c.script) + "\n");
        const std::uint64_t tones = tones_sounded();
        EXPECT_EQ(field.key(c.first, "old"), c.text);
        EXPECT_EQ(tones_sounded() - tones, 2U * static_cast<unsigned>(c.beeps));
    }
}

// Glyph pixels (8 x 14) at (top, left) that differ from the code drawn in the ink.
int glyph_mismatches(const Shot& shot, int top, int left, int ink, unsigned char code)
{
    int wrong = 0;
    for (int r = 0; r < 14; ++r)
        for (int c = 0; c < 8; ++c) {
            const bool inked = (gfx_glyphs_8x14[code * 14 + r] & (0x80 >> c)) != 0;
            wrong += inked != (shot.at(top + r, left + c) == ink);
        }
    return wrong;
}

// The editor keeps its cursor in view: 17 letters in the name field's 12
// places show from the seventh on. A cancelled edit shows the old text again
// in the field's own colours.
TEST_F(LineFieldOnScreen, TheEditorShowsTheCursorsEndAndACancelPutsTheTextBack)
{
    const testkit::TempDir dir;
    LineField field(LineKind::name, spec_.colors);
    field.place({300, 400, 14, 96});
    field.draw("old");
    script_load_text("type bcdefghijklmnopq\nsnapshot " + dir.file("editing.ppm") + "\nkey Esc\n");
    EXPECT_EQ(field.key(key_a, "old"), std::nullopt);
    ASSERT_EQ(screen_snapshot(dir.file("after.ppm")), 0);

    const Shot editing = read_shot(dir.file("editing.ppm"));
    EXPECT_EQ(glyph_mismatches(editing, 300, 400, colour_select_text, 'g'), 0);
    EXPECT_EQ(glyph_mismatches(editing, 300, 400 + 10 * 8, colour_select_text, 'q'), 0);
    EXPECT_EQ(editing.count(300, 400, 14, 96, colour_fill), 0) << "the field is in the selection colours";
    EXPECT_GT(editing.count(301, 400 + 11 * 8, 14, 8, colour_select_text), 0) << "the cursor after the q";

    const Shot after = read_shot(dir.file("after.ppm"));
    EXPECT_EQ(glyph_mismatches(after, 300, 400, colour_text, 'o'), 0);
    EXPECT_EQ(glyph_mismatches(after, 300, 416, colour_text, 'd'), 0);
    EXPECT_EQ(after.count(300, 424, 14, 72, colour_fill), 14 * 72) << "nothing after the old text";
}
} // namespace
