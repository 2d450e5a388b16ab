// The palette editor in nuvek run headless on scripts: picked by clicks on
// the image, sliders moved by keys and drags in each model, the buttons, the
// state kept between openings, the window drawn in the small, EGA and large
// modes, and the edited palette and swapped pixels in saved files read by a
// peer.
#include "graphics/font.h"
#include "palette/editor.h"
#include "tests/app/nuvek_runs.h"
#include "tests/app_files/selector_runs.h"
#include "tests/formats/peer_images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Colour = std::array<int, 3>;

// 64 x 48 in four quadrants: red, green (top), blue, grey (bottom).
constexpr Colour quadrant_colours[4] = {{248, 0, 0}, {0, 248, 0}, {0, 0, 248}, {128, 128, 128}};

Bytes quadrant_targa()
{
    Bytes file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 48, 0, 24, 0x20};
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const Colour& c = quadrant_colours[(y < 24 ? 0 : 2) + (x < 32 ? 0 : 1)];
            file.insert(file.end(), {static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[1]),
                                     static_cast<std::uint8_t>(c[0])});
        }
    return file;
}

struct Mode {
    int adapter;
    bool sixteen; // the 16-colour profile (/1)
};

class EditorRuns : public ::testing::Test {
protected:
    // The configuration for the mode, the picture, and nuvek run on the
    // script after the About window with the picture loaded.
    NuvekRun run(const Mode& mode, const std::string& script)
    {
        ConfigRecord record = standard_config(mode.sixteen ? 8 : mode.adapter);
        if (mode.sixteen)
            record.set_word(config_mode_16_offset, static_cast<std::int16_t>(mode.adapter));
        write_config_file(dir, record);
        testkit::write_file(dir.file("PHOTO.TGA"), quadrant_targa());
        std::vector<std::string> arguments = {"PHOTO.TGA"};
        if (mode.sixteen)
            arguments.insert(arguments.begin(), "/1");
        return run_nuvek(dir, "key Enter\n" + script + "key Ctrl-X\n", arguments);
    }
    Snapshot shot(const std::string& name) { return read_snapshot(dir.file(name)); }
    std::string snap(const std::string& name) { return "snapshot " + dir.file(name) + "\n"; }

    // The editor's geometry in the mode, as the program lays it out; the
    // mode's driver stays selected for editor_window.
    static EditorLayout layout_of(int adapter)
    {
        EXPECT_EQ(gfx_select_driver(adapter), 0);
        GfxFont font;
        gfx_font_for_driver(font, gfx_driver());
        return editor_layout(gfx_driver(), font);
    }
    testkit::TempDir dir;
};

// Where a quadrant's colour shows on the screen, below the menu bar (its
// colours come from the same palette).
std::pair<int, int> find_quadrant(const Snapshot& s, int quadrant)
{
    const Colour want = quadrant_colours[quadrant];
    auto near = [&](int x, int y) {
        const Colour c = s.at(x, y);
        for (std::size_t k = 0; k < 3; ++k)
            if (std::abs(c[k] - want[k]) > 8)
                return false;
        return true;
    };
    // A block of 8 x 8 pixels: the striped background never makes one.
    for (int y = 24; y + 8 < s.height; ++y)
        for (int x = 0; x + 8 < s.width; ++x) {
            bool block = true;
            for (int dy = 0; dy < 8 && block; ++dy)
                for (int dx = 0; dx < 8 && block; ++dx)
                    block = near(x + dx, y + dy);
            if (block)
                return {x + 4, y + 4};
        }
    return {-1, -1};
}

std::string at(const std::string& action, int x, int y)
{
    return "moveto " + std::to_string(x) + " " + std::to_string(y) + "\n" + action + "\n";
}


// The colour a snapshot shows for an 8-bit palette colour: the display
// keeps 6 bits.
bool shows(const Colour& shown, const Colour& colour)
{
    for (std::size_t k = 0; k < 3; ++k)
        if (shown[k] >> 2 != colour[k] >> 2)
            return false;
    return true;
}

std::string colour_text(const Colour& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

// The 8-bit colour of a saved file's pixel, decoded by netpbm.
Colour saved_pixel(const testkit::TempDir& dir, const std::string& name, int x, int y)
{
    const RgbPicture picture = peer_to_ppm(dir.file(name), dir.file(name + ".ppm"));
    if (picture.width == 0)
        return {-1, -1, -1};
    const RgbTriple& p = picture.at(x, y);
    return {p.red, p.green, p.blue};
}

// Keys of the save selector: the name field, then the file's name.
int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The editor opened in the VGA 640 x 480 mode, moved to the bottom right by
// its place square, leaves the top of the picture free to click on.
class Vga640 : public EditorRuns {
protected:
    void SetUp() override
    {
        l = layout_of(8);
        centre = editor_window(l, gfx_driver(), 4);
        corner = editor_window(l, gfx_driver(), 0);
        run(mode, "wait 50\n" + snap("before.ppm"));
        before = shot("before.ppm");
        red = find_quadrant(before, 0);
        blue = find_quadrant(before, 2);
        ASSERT_GE(red.first, 0);
        ASSERT_GE(blue.first, 0);
        ASSERT_LT(red.second, corner.top) << "the picture's top half lies above the moved window";
    }
    std::string open_moved() const
    {
        const EditorRect square = editor_place_square(l, 0);
        return "key Alt-E\n"
            + at("click left", centre.left + square.left + square.width / 2, centre.top + square.top + square.height / 2);
    }
    // A point of the slider's bar at position p, in the moved window.
    std::pair<int, int> bar_point(int slider, int p) const
    {
        const EditorRect bar = editor_bar(l, slider);
        return {corner.left + bar.left + p * l.bar_scale, corner.top + bar.top + bar.height / 2};
    }
    Mode mode{8, false};
    EditorLayout l;
    EditorRect centre, corner;
    Snapshot before;
    std::pair<int, int> red, blue;
};

// A click on the red of the picture picks its entry; eight Lefts on the red
// slider take it from 248 to 216 on the screen at once; Exit resets the
// bases, so Incr. Brightness goes on from 216; the saved file has 220.
TEST_F(Vga640, ClickPicksTheEntryKeysStepItAndTheSavedFileHasIt)
{
    std::string script = open_moved() + at("click left", red.first, red.second) + "key Tab\n";
    for (int i = 0; i < 8; ++i)
        script += "key Left\n";
    script += snap("edited.ppm") + "key Esc\nkey F6\n" + choose("Alt-S", false, 0, "OUT.PCX");
    const NuvekRun r = run(mode, script);
    const Snapshot edited = shot("edited.ppm");
    EXPECT_TRUE(shows(edited.at(red.first, red.second), {216, 0, 0})) << colour_text(edited.at(red.first, red.second));
    EXPECT_TRUE(shows(edited.at(blue.first, blue.second), {0, 0, 248}));
    EXPECT_EQ(saved_pixel(dir, "OUT.PCX", 1, 1), (Colour{220, 4, 4})) << r.result.errors;
    EXPECT_EQ(saved_pixel(dir, "OUT.PCX", 1, 40), (Colour{4, 4, 252}));
}

// Drags on the bars in each model and a click on an arrow, each a run of
// its own: the red entry's colour in the saved file.
TEST_F(Vga640, DragsOnTheBarsInEachModelAndTheArrow)
{
    struct Case {
        const char* name;
        int spaces;   // Space presses on slider 1: 0 RGB, 1 CMY, 2 HSV
        int slider, from, to;
        Colour saved;
    };
    const Case cases[] = {
        {"RED to 10", 0, 0, 30, 10, {40, 0, 0}},
        {"CYA to 32", 1, 0, 5, 32, {127, 0, 0}},
        {"VAL to 32", 2, 2, 60, 32, {128, 0, 0}},
        {"GRE to 63", 0, 1, 0, 63, {248, 252, 0}},
    };
    for (const Case& c : cases) {
        std::string script = open_moved() + at("click left", red.first, red.second) + "key Tab\n";
        for (int i = 0; i < c.spaces; ++i)
            script += "key Space\n";
        const auto [x0, y0] = bar_point(c.slider, c.from);
        const auto [x1, y1] = bar_point(c.slider, c.to);
        script += at("press left", x0, y0) + "moveto " + std::to_string((x0 + x1) / 2) + " " + std::to_string(y1) + "\n" +
                  at("release left", x1, y1) + "key Esc\n" + choose("Alt-S", false, 0, std::string(c.name, 3) + ".PCX");
        const NuvekRun r = run(mode, script);
        EXPECT_EQ(saved_pixel(dir, std::string(c.name, 3) + ".PCX", 1, 1), c.saved) << c.name << "\n" << r.result.errors;
    }
    // The right arrow of the red slider, clicked: one step up.
    const EditorRect bar = editor_bar(l, 0);
    const int arrow_x = corner.left + l.right_arrow_x + l.cw / 2, arrow_y = corner.top + bar.top + bar.height / 2;
    run(mode, open_moved() + at("click left", red.first, red.second) + at("click left", arrow_x, arrow_y) +
                  "key Esc\n" + choose("Alt-S", false, 0, "ARROW.PCX"));
    EXPECT_EQ(saved_pixel(dir, "ARROW.PCX", 1, 1), (Colour{252, 0, 0}));
}

// Swap of the red and the blue entry: the picture looks the same, the file
// holds the two palette entries and the pixels exchanged, and Undo right
// after sounds the error tone.
TEST_F(Vga640, SwapExchangesPixelsAndEmptiesTheUndoStack)
{
    run(mode, choose("Alt-S", false, 0, "PLAIN.PCX"));
    const NuvekRun r = run(mode, open_moved() + at("click left", red.first, red.second) +
                                     at("click right", blue.first, blue.second) + "key S\nkey U\nkey Esc\n" +
                                     choose("Alt-S", false, 0, "SWAP.PCX"));
    EXPECT_EQ(count_of(r.result.errors, "event: error tone"), 1) << r.result.errors;
    const Bytes plain = testkit::read_file(dir.file("PLAIN.PCX"));
    const Bytes swapped = testkit::read_file(dir.file("SWAP.PCX"));
    ASSERT_GT(plain.size(), 769u);
    ASSERT_EQ(plain.size(), swapped.size());
    auto entry_of = [](const Bytes& file, Colour colour) {
        const std::size_t base = file.size() - 768;
        for (int i = 0; i < 256; ++i) {
            const std::size_t at_i = base + 3 * static_cast<std::size_t>(i);
            if (file[at_i] == colour[0] && file[at_i + 1] == colour[1] && file[at_i + 2] == colour[2])
                return i;
        }
        return -1;
    };
    const int red_entry = entry_of(plain, {248, 0, 0}), blue_entry = entry_of(plain, {0, 0, 248});
    ASSERT_GE(red_entry, 0);
    ASSERT_GE(blue_entry, 0);
    EXPECT_EQ(entry_of(swapped, {248, 0, 0}), blue_entry);
    EXPECT_EQ(entry_of(swapped, {0, 0, 248}), red_entry);
    EXPECT_NE(plain, swapped);
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{40, 1}, std::pair{1, 40}, std::pair{40, 40}})
        EXPECT_EQ(saved_pixel(dir, "SWAP.PCX", x, y), saved_pixel(dir, "PLAIN.PCX", x, y)) << x << "," << y;
}

// What the first opening chose stays: entry, model (CMY), focus (slider
// 1) and place (bottom right: the red stays in view). The second opening's
// Right raises cyan, so red drops to 244; its Undo goes back once, then the
// stack, emptied at the opening, is empty.
TEST_F(Vga640, StateKeptBetweenOpeningsUndoStackEmptiedAtEach)
{
    const NuvekRun r = run(mode, open_moved() + at("click left", red.first, red.second) +
                                     "key Tab\nkey Space\nkey Right\nkey Esc\nkey Alt-E\nkey Right\n" +
                                     snap("second.ppm") + "key U\nkey U\nkey Esc\n"
                                         + choose("Alt-S", false, 0, "KEPT.PCX"));
    EXPECT_TRUE(shows(shot("second.ppm").at(red.first, red.second), {240, 0, 0}));
    EXPECT_EQ(count_of(r.result.errors, "event: error tone"), 1) << r.result.errors;
    EXPECT_EQ(saved_pixel(dir, "KEPT.PCX", 1, 1), (Colour{244, 0, 0}));
}

// Keys only, in the grid: entry 0's red to 252 on slider 1, then Spread
// over 0 ... 15 ramps down to entry 15's black; Group and a step of red
// then moves all sixteen; Greys (group mode off again) turns every entry grey.
TEST_F(Vga640, SpreadGroupAndGreysOnTheSwatches)
{
    std::string script = "key Alt-E\nkey Tab\n";
    for (int i = 0; i < 63; ++i)
        script += "key Right\n";
    script += "key Shift-Tab\nkey P\n" + snap("spread.ppm") + "key G\nkey Tab\nkey Right\n" + snap("group.ppm") +
              "key G\nkey R\n" + snap("grey.ppm") + "key Esc\n";
    run(mode, script);
    auto swatch_colour = [&](const Snapshot& s, int entry) {
        const EditorRect r = editor_swatch(l, entry);
        return s.at(centre.left + r.left + r.width / 2, centre.top + r.top + r.height / 2);
    };
    const Snapshot spread = shot("spread.ppm");
    const int ramp[] = {252, 235, 218, 201, 184, 168, 151, 134, 117, 100, 84, 67, 50, 33, 16, 0};
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(shows(swatch_colour(spread, k), {ramp[k], 0, 0})) << k << ": " << colour_text(swatch_colour(spread, k));
    const Snapshot group = shot("group.ppm");
    EXPECT_TRUE(shows(swatch_colour(group, 15), {4, 0, 0})) << colour_text(swatch_colour(group, 15));
    EXPECT_TRUE(shows(swatch_colour(group, 16), {0, 0, 0}));
    const Snapshot grey = shot("grey.ppm");
    for (int entry : {0, 7, 255}) {
        const Colour c = swatch_colour(grey, entry);
        EXPECT_TRUE(c[0] == c[1] && c[1] == c[2]) << entry << ": " << colour_text(c);
    }
}

// The window in the small modes, EGA and 1024 x 768: the colours of the
// picture are found at the swatch centres the layout gives, and a gap
// between swatches shows the window's fill.
TEST_F(EditorRuns, DrawnInEachModeAtItsPlaces)
{
    const Mode modes[] = {{5, false}, {6, false}, {3, true}, {27, false}};
    for (const Mode& mode : modes) {
        const EditorLayout l = layout_of(mode.adapter);
        const GfxDriver& driver = gfx_driver();
        const EditorRect w = editor_window(l, driver, 4);
        const bool ega = mode.adapter == 3;
        // On the EGA display a step of red is 85: entry 0, black, turns (85, 0, 0).
        run(mode, "key Alt-E\n" + std::string(ega ? "key Tab\nkey Right\n" : "") + snap("mode.ppm") + "key Esc\n");
        const Snapshot s = shot("mode.ppm");
        ASSERT_EQ(s.width, driver.width) << mode.adapter;
        const Colour fill = s.at(w.left + w.width - 3, w.top + w.height - 3);
        int found = 0;
        for (const Colour& q : quadrant_colours) {
            bool seen = false;
            for (int entry = 0; entry < driver.colours && !seen; ++entry) {
                const EditorRect r = editor_swatch(l, entry);
                seen = shows(s.at(w.left + r.left + r.width / 2, w.top + r.top + r.height / 2), q);
            }
            found += seen ? 1 : 0;
        }
        // The EGA display shows the picture's colours on its four levels; there
        // the swatch of the stepped entry shows where the cells are.
        if (!ega)
            EXPECT_EQ(found, 4) << mode.adapter;
        else {
            const EditorRect zero = editor_swatch(l, 0);
            EXPECT_TRUE(shows(s.at(w.left + zero.left + zero.width / 2, w.top + zero.top + zero.height / 2), {85, 0, 0}));
        }
        EXPECT_EQ(l.small, mode.adapter == 5 || mode.adapter == 6);
        // Between two swatches away from the marks: the fill, so the cells
        // are where the layout says.
        const EditorRect a = editor_swatch(l, 9);
        EXPECT_EQ(s.at(w.left + a.left - 1, w.top + a.top + a.height / 2), fill) << mode.adapter;
    }
}
} // namespace
