// nuvek's options: the follow-up of a new reduction method, the presets, the
// summary lines (also read back off the screen), option files and their
// refusals, and the choice dialogs and the two forms driven by scripted keys
// in a program started in this process.
#include "app/menu_commands.h"
#include "app/image_files.h"
#include "app/menus.h"
#include "app/options.h"
#include "app/program_state.h"
#include "app/reduction_dialogs.h"
#include "app/startup.h"
#include "formats/format_codes.h"
#include "formats/pcx.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/script.h"
#include "tests/app/nuvek_runs.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Sets the five words that the reduction rules work on and leaves the others at the defaults of
// OptionSet. The values are narrowed without a check, so tests can also build sets that are out of
// range, such as a size of 257 or a start of -1.
OptionSet colorspace(int method, int target, int begin, int fill, int sort = 1)
{
    OptionSet options;
    options.method = static_cast<std::int16_t>(method);
    options.target_size = static_cast<std::int16_t>(target);
    options.begin_location = static_cast<std::int16_t>(begin);
    options.fill_first_16 = static_cast<std::int16_t>(fill);
    options.sort_mode = static_cast<std::int16_t>(sort);
    return options;
}

// The four values a rule is expected to leave behind. The two Target Colorspace tables use the
// last slot for the digital colour word instead, so those tests compare field by field and must
// not call expect_outcome.
struct Outcome {
    int target, begin, fill, sort;
};

// Uses EXPECT rather than ASSERT, so one wrong row shows all its wrong values at once, each with
// the row's label.
void expect_outcome(const OptionSet& options, const Outcome& want, const std::string& label)
{
    EXPECT_EQ(options.target_size, want.target) << label;
    EXPECT_EQ(options.begin_location, want.begin) << label;
    EXPECT_EQ(options.fill_first_16, want.fill) << label;
    EXPECT_EQ(options.sort_mode, want.sort) << label;
}

// Every method starts from 100 colours from 50, fill on, sorted by brightness.
TEST(ReductionFollowUp, ByOldAndNewMethodAndDisplay)
{
    struct Row {
        int old_method, new_method, colors;
        Outcome want;
    };
    // Three things decide the result: the old method, the new one and the number of colours. From
    // method 4 to 1 on 256 colours, 100 from 50 becomes 240 from 16 with the fill on; from 6 to 0
    // on 16 colours it becomes 16 from 0 with the fill off. The last row keeps its size and start
    // and loses only fill and sorting.
    const Row rows[] = {
        // Popularity and the median cuts after a method below 4: nothing more.
        {0, 1, 256, {100, 50, 1, 1}},
        {3, 2, 16, {100, 50, 1, 1}},
        // ... after a fixed palette: the display's working range.
        {4, 1, 256, {240, 16, 1, 1}},
        {6, 0, 16, {16, 0, 0, 1}},
        {8, 2, 2, {2, 0, 0, 1}},
        {5, 0, 2, {2, 0, 0, 1}},
        // The palettes of their own, also when chosen again (a cancelled
        // dialog at that method).
        {0, 3, 256, {256, 0, 1, 1}},
        {3, 3, 16, {16, 0, 1, 1}},
        {4, 4, 256, {8, 0, 0, 1}},
        {5, 5, 256, {16, 0, 0, 1}},
        {6, 6, 256, {8, 1, 0, 1}},
        {1, 6, 16, {8, 1, 0, 1}},
        {8, 8, 256, {100, 50, 0, 0}},
    };
    // The set already holds the new method when the follow-up runs, so the old one has to be
    // passed beside it.
    for (const Row& row : rows) {
        OptionSet options = colorspace(row.new_method, 100, 50, 1);
        reduction_method_follow_up(options, row.old_method, row.colors);
        expect_outcome(options,
                       row.want,
                       std::to_string(row.old_method) + " -> " + std::to_string(row.new_method) + " on "
                           + std::to_string(row.colors));
        // The follow-up adjusts the other words and leaves the method as it was chosen.
        EXPECT_EQ(options.method, row.new_method);
    }
}

// The method word is already Load Palette when the follow-up is called, with 2 as the method
// before it. Without a palette it goes back to 2 and the range stays 100 from 50, but fill and
// sorting end at 0 either way. With one on 16 colours, the range becomes 16 from 0.
TEST(ReductionFollowUp, LoadPaletteTakenOrNot)
{
    for (const bool loaded : {false, true}) {
        OptionSet options = colorspace(method_load_palette, 100, 50, 1);
        load_palette_follow_up(options, 2, loaded, 16);
        EXPECT_EQ(options.method, loaded ? 7 : 2);
        expect_outcome(options, loaded ? Outcome{16, 0, 0, 0} : Outcome{100, 50, 0, 0}, loaded ? "taken" : "not");
    }
}

// One option set goes through all three presets in turn, so each step starts from what the one
// before left. Changing the order changes what the later checks prove.
TEST(Presets, SetTheirValuesAndLeaveTheRest)
{
    OptionSet options = colorspace(5, 100, 50, 1);
    options.combine_mode = 2;
    options.black_threshold = 9;
    preset_vga_240(options);
    EXPECT_EQ(options.method, 0); // it was above 3
    EXPECT_EQ(options.combine_mode, 1);
    expect_outcome(options, {240, 16, 1, 1}, "VGA 240");
    // The threshold was set to 9 beforehand and belongs to no value of this preset, so it has to
    // come through untouched.
    EXPECT_EQ(options.black_threshold, 9);

    // Both words are set to values that tell the cases apart: method 2 has to stay, since only
    // methods above 3 are replaced, and dither 3 has to become 0.
    options.method = 2;
    options.dither = 3;
    preset_vga_256(options);
    EXPECT_EQ(options.method, 2); // 3 and below stay
    EXPECT_EQ(options.dither, 0);
    expect_outcome(options, {256, 0, 0, 1}, "VGA 256");

    preset_kessa_dither(options);
    EXPECT_EQ(options.method, 6);
    EXPECT_EQ(options.dither, 1);
    expect_outcome(options, {8, 7, 0, 0}, "KessaDither"); // entries 7 to 14
}

// Builds a set from the values that the summary shows and returns its lines. The order is fixed: 0
// reduction, 1 size, 2 start, 3 sorting, 4 dither, 5 the blank line, 6 combine, 7 threshold, 8
// fill. The tests pick lines by these numbers.
std::array<std::string, 9> summary(int method, int target, int begin, int fill, int sort, int dither, int combine,
                                   int range, int threshold)
{
    OptionSet options = colorspace(method, target, begin, fill, sort);
    options.dither = static_cast<std::int16_t>(dither);
    options.combine_mode = static_cast<std::int16_t>(combine);
    options.combine_range = static_cast<std::int16_t>(range);
    options.black_threshold = static_cast<std::int16_t>(threshold);
    return options_summary_lines(options);
}

TEST(OptionsSummary, NineLinesForSeveralOptionSets)
{
    // Each line but the blank one is 30 characters: a label of 12, a colon and a space, and a
    // value padded to 16. The padding is part of the expected text, because the summary window
    // test reads 30 cells for each line. The sixth line is a single space.
    EXPECT_EQ(summary(0, 240, 16, 1, 1, 2, 2, 5, 3),
              (std::array<std::string, 9>{
                  "Reduction   : Mod. Popularity ",
                  "Target Size : 240             ",
                  "Begin Loc.  : 16              ",
                  "Sort By     : Brightness      ",
                  "Dither Type : Floyd-Steinberg ",
                  " ",
                  "Combine     : \xF1  5            ",
                  "Bk. Thresh. : 3               ",
                  "Fill 0-15   : Yes             ",
              }));
    // Combine only means something to popularity; fill only from entry 16 on.
    const auto kessa = summary(6, 8, 1, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(kessa[0], "Reduction   : KessaDither Pal.");
    EXPECT_EQ(kessa[3], "Sort By     : Unsorted        ");
    EXPECT_EQ(kessa[4], "Dither Type : Burkes          ");
    EXPECT_EQ(kessa[6], "Combine     : N/A             ");
    EXPECT_EQ(kessa[8], "Fill 0-15   : N/A             ");
    // The start is exactly 16, the lowest at which the fill has a meaning, so the line says No
    // rather than N/A. Sorting 2, dither 6 and threshold 31 are the highest values of their words.
    const auto plain = summary(0, 16, 16, 0, 2, 6, 0, 0, 31);
    EXPECT_EQ(plain[3], "Sort By     : Saturation      ");
    EXPECT_EQ(plain[4], "Dither Type : Fast Filter     ");
    EXPECT_EQ(plain[6], "Combine     : Off             ");
    EXPECT_EQ(plain[7], "Bk. Thresh. : 31              ");
    EXPECT_EQ(plain[8], "Fill 0-15   : No              ");
    EXPECT_EQ(summary(0, 16, 0, 0, 0, 0, 1, 0, 0)[6], "Combine     : Auto            ");
    EXPECT_EQ(summary(8, 2, 0, 0, 0, 5, 0, 0, 0)[0], "Reduction   : Custom Palette  ");
    // Values past the name tables show as "?".
    const auto unknown = summary(9, 16, 0, 0, 3, -1, 0, 0, 0);
    // Method 9 and sorting 3 are one past the last name, and dither -1 is one before the first, so
    // both ends of a table lookup are covered.
    EXPECT_EQ(unknown[0], "Reduction   : ?               ");
    EXPECT_EQ(unknown[3], "Sort By     : ?               ");
    EXPECT_EQ(unknown[4], "Dither Type : ?               ");
}

using Bytes = std::vector<std::uint8_t>;

// The file without the Fine Colours word, 48 bytes: 21 characters of header, its NUL at byte 21,
// then 13 words of two bytes from byte 22. It is returned as a vector so that tests can damage,
// cut or lengthen it.
Bytes option_file(const OptionSet& options)
{
    const auto image = option_file_image(options);
    return Bytes(image.begin(), image.end());
}

// Collects damaged files first, then loads each over a known good set. Every one has to give -6
// and leave the options in force as they were.
TEST(OptionFile, HostileFilesAreRefused)
{
    const OptionSet good = colorspace(1, 240, 16, 1);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    Bytes header = option_file(good);
    header[3] = 'X';
    cases.push_back({"wrong header", header});
    Bytes unterminated = option_file(good);
    // Byte 21 is the NUL that ends the header text. The visible header is still right here, so a
    // check of the 21 characters alone would let this file through.
    unterminated[21] = ' ';
    cases.push_back({"header without its NUL", unterminated});
    Bytes shortened = option_file(good);
    // 40 bytes hold the header and the first nine of the thirteen words, so the file ends among
    // the options.
    shortened.resize(40);
    cases.push_back({"short", shortened});
    // Cut at byte 22: a complete header with its NUL and not one option word after it.
    cases.push_back({"header only", Bytes(shortened.begin(), shortened.begin() + 22)});
    cases.push_back({"empty", {}});
    // One word at a time just past its range, each end.
    const std::pair<std::int16_t OptionSet::*, std::pair<int, int>> fields[] = {
        {&OptionSet::method, {-1, 9}},        {&OptionSet::combine_mode, {-1, 3}},
        {&OptionSet::combine_range, {-1, 32}}, {&OptionSet::black_threshold, {-1, 32}},
        {&OptionSet::target_size, {-1, 257}},  {&OptionSet::begin_location, {-1, 256}},
        {&OptionSet::digital_color, {-1, 2}},  {&OptionSet::fill_first_16, {-1, 2}},
        {&OptionSet::sort_mode, {-1, 3}},      {&OptionSet::dither, {-1, 7}},
        {&OptionSet::save_type, {-1, 2}},      {&OptionSet::rotate_type, {-1, 4}},
        {&OptionSet::background, {-1, 2}},
    };
    // Thirteen fields with two values each give 26 files. The others stay at a good set of 16
    // colours from 0, so the changed word is the reason for the refusal. A size of 0 is not among
    // them, because it loads as 1.
    for (const auto& [field, bad] : fields)
        for (const int value : {bad.first, bad.second}) {
            OptionSet options = colorspace(1, 16, 0, 0);
            // The pointer to member picks the word, so a new option needs only a new row in the
            // table.
            options.*field = static_cast<std::int16_t>(value);
            cases.push_back({"a word out of range", option_file(options)});
        }
    // Both words are in range by themselves, but 241 + 16 = 257 runs one entry past the palette.
    // The good set, with 240 + 16 = 256, just fits.
    cases.push_back({"begin + target > 256", option_file(colorspace(1, 241, 16, 1))});

    testkit::TempDir dir;
    for (const Case& c : cases) {
        testkit::write_file(dir.file("bad.po"), c.bytes);
        // Set again before each load, so that options changed by one file cannot hide or cause a
        // failure at the next.
        current_options = good;
        EXPECT_EQ(load_option_file(dir.file("bad.po")), -6) << c.what;
        EXPECT_EQ(current_options, good) << c.what;
    }
    // A file that is not there gives -3, unlike the -6 of a file that was found and refused.
    EXPECT_EQ(load_option_file(dir.file("missing.po")), -3);
    EXPECT_EQ(current_options, good);
}

TEST(OptionFile, LoadedValuesMadeUsable)
{
    OptionSet parsed;
    // The Target Colorspace form can store a size of 0: it loads as 1.
    ASSERT_EQ(parse_option_file(option_file(colorspace(1, 0, 16, 1)).data(), 48, parsed), 0);
    EXPECT_EQ(parsed.target_size, 1);
    // A longer file is read for its first 48 bytes.
    Bytes longer = option_file(colorspace(2, 256, 0, 0));
    // The 12 added bytes are 0xEE, which also fills bytes 48 and 49, where load_option_file looks
    // for the Fine Colours word. parse_option_file still returns 0: it does not judge that word.
    longer.resize(60, 0xEE);
    ASSERT_EQ(parse_option_file(longer.data(), longer.size(), parsed), 0);
    EXPECT_EQ(parsed, colorspace(2, 256, 0, 0));

    struct Row {
        OptionSet loaded;
        int colors;
        Outcome want;
    };
    // What fitting to the display does after a load. On 16 colours, 240 from 16 becomes 16 from 0.
    // The fill survives if the set began at 16, and is dropped for the one that began at 10. A set
    // that already fits keeps its values, even a fill with a start of 0.
    const Row rows[] = {
        {colorspace(0, 240, 16, 1), 16, {16, 0, 1, 1}},  // fill kept: it began at 16
        {colorspace(0, 200, 10, 1), 16, {16, 0, 0, 1}},  // began below 16
        {colorspace(0, 240, 16, 1), 256, {240, 16, 1, 1}},
        {colorspace(0, 16, 0, 1), 16, {16, 0, 1, 1}},
        {colorspace(8, 16, 0, 0), 2, {2, 0, 0, 1}},
    };
    for (const Row& row : rows) {
        OptionSet options = row.loaded;
        // Works on a copy, because the label below still needs the size as it was loaded.
        fit_loaded_options(options, row.colors);
        expect_outcome(options, row.want, std::to_string(row.loaded.target_size) + " on " + std::to_string(row.colors));
    }
}

TEST(OptionsClamp, ConfigurationBlockBroughtIntoRange)
{
    // Each word out of range (one below, one above) and where it ends up.
    struct Word {
        // A pointer to member, so that one loop can put the bad value and the expected one into
        // the same word of two different sets.
        std::int16_t OptionSet::*field;
        int below, below_to, above, above_to;
    };
    const Word words[] = {
        {&OptionSet::method, -1, 0, 12, 8},          {&OptionSet::combine_mode, -1, 0, 3, 2},
        {&OptionSet::combine_range, -4, 0, 40, 31},  {&OptionSet::black_threshold, -3, 0, 32, 31},
        {&OptionSet::target_size, -5, 1, 300, 256},  {&OptionSet::begin_location, -1, 0, 300, 255},
        {&OptionSet::digital_color, -1, 0, 2, 1},    {&OptionSet::fill_first_16, -2, 0, 5, 1},
        {&OptionSet::sort_mode, -2, 0, 3, 2},        {&OptionSet::dither, -1, 0, 9, 6},
        {&OptionSet::save_type, -1, 0, 2, 1},        {&OptionSet::rotate_type, -1, 0, 7, 3},
        {&OptionSet::background, -1, 0, 3, 1},
    };
    // The low set gets every word of the table too small and the high set every word too large, so
    // one call for each set checks all the limits together.
    OptionSet low, low_want, high, high_want;
    // The table gives the limit of each word on its own. The rule that ties size and start
    // together comes on top: 300 and 300 are first brought to 256 and 255, and only one entry is
    // left from 255 on.
    for (const Word& w : words) {
        low.*w.field = static_cast<std::int16_t>(w.below);
        low_want.*w.field = static_cast<std::int16_t>(w.below_to);
        high.*w.field = static_cast<std::int16_t>(w.above);
        high_want.*w.field = static_cast<std::int16_t>(w.above_to);
    }
    // From entry 255 the size is cut to 1.
    high_want.target_size = 1;
    EXPECT_EQ(clamp_options(low), low_want);
    EXPECT_EQ(clamp_options(high), high_want);
    // The size is cut so that the range ends at entry 255; a good set stays.
    EXPECT_EQ(clamp_options(colorspace(1, 256, 16, 1)), colorspace(1, 240, 16, 1));
    // A negative size is raised to 1, not to 0, and since 200 + 1 fits in the palette the start
    // stays.
    EXPECT_EQ(clamp_options(colorspace(1, -5, 200, 0)), colorspace(1, 1, 200, 0));
    EXPECT_EQ(clamp_options(colorspace(1, 240, 16, 1)), colorspace(1, 240, 16, 1));
}

// The Target Colorspace rules on their own: (display, size, start, fill,
// digital) and an edit -> the values and whether it was taken.
TEST(TargetColorspaceRules, EditsAndCheckBoxes)
{
    struct Row {
        const char* what;
        int colors, adapter;
        OptionSet start;
        char control; // 'T' size, 'S' start, 'F', 'D' check boxes
        int value;
        bool taken;
        Outcome want; // target, begin, fill, digital (in the sort slot)
    };
    // Takes the set by value and returns the changed copy, so a row can be written as one
    // expression.
    auto with_digital = [](OptionSet o, int digital) {
        o.digital_color = static_cast<std::int16_t>(digital);
        return o;
    };
    // The edited word decides which one gives way. A size of 250 moves the start from 16 to 256 -
    // 250 = 6, and below 16 the fill goes too. A start of 100 with 240 colours is itself pulled
    // back to 16, and 999 with 8 colours ends at 248. Digital colour changes only on 16 colours,
    // and not on adapter 3.
    const Row rows[] = {
        {"250 at start 16", 256, 8, colorspace(0, 240, 16, 1), 'T', 250, true, {250, 6, 0, 0}},
        {"300 at start 0", 256, 8, colorspace(0, 240, 0, 0), 'T', 300, true, {256, 0, 0, 0}},
        {"300 at start 16", 256, 8, colorspace(0, 240, 16, 1), 'T', 300, true, {256, 0, 0, 0}},
        {"size 0 refused", 256, 8, colorspace(0, 240, 16, 1), 'T', 0, false, {240, 16, 1, 0}},
        {"size on 16 colours", 16, 4, colorspace(0, 16, 0, 0), 'T', 100, true, {16, 0, 0, 0}},
        {"start too far", 256, 8, colorspace(0, 240, 16, 1), 'S', 100, true, {240, 16, 1, 0}},
        {"start below 16", 256, 8, colorspace(0, 200, 16, 1), 'S', 15, true, {200, 15, 0, 0}},
        {"start 999", 256, 8, colorspace(0, 8, 16, 0), 'S', 999, true, {8, 248, 0, 0}},
        {"fill at start 15", 256, 8, colorspace(0, 200, 15, 0), 'F', 0, false, {200, 15, 0, 0}},
        {"fill at start 16", 256, 8, colorspace(0, 200, 16, 0), 'F', 0, true, {200, 16, 1, 0}},
        {"fill cleared", 256, 8, colorspace(0, 200, 16, 1), 'F', 0, true, {200, 16, 0, 0}},
        {"digital set on 16", 16, 4, colorspace(0, 16, 0, 0), 'D', 0, true, {16, 0, 0, 1}},
        {"digital set on 256", 256, 8, colorspace(0, 16, 0, 0), 'D', 0, false, {16, 0, 0, 0}},
        {"digital cleared", 16, 4, with_digital(colorspace(0, 16, 0, 0), 1), 'D', 0, true, {16, 0, 0, 0}},
        {"digital kept on adapter 3", 16, 3, with_digital(colorspace(0, 16, 0, 0), 1), 'D', 0, false,
         {16, 0, 0, 1}},
        {"digital on 2 colours", 2, 2, colorspace(8, 2, 0, 0), 'D', 0, false, {2, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        OptionSet options = row.start;
        // Setting the start reports nothing that is used here: a bad value is pulled into range
        // instead of refused. For the 'S' rows this stays true, which is what those rows expect.
        bool taken = true;
        switch (row.control) {
        case 'T': taken = colorspace_set_target_size(options, row.value, row.colors); break;
        case 'S': colorspace_set_begin_location(options, row.value, row.colors); break;
        case 'F': taken = colorspace_toggle_fill_first_16(options); break;
        default: taken = colorspace_toggle_digital_color(options, row.colors, row.adapter); break;
        }
        EXPECT_EQ(taken, row.taken) << row.what;
        EXPECT_EQ(options.target_size, row.want.target) << row.what;
        EXPECT_EQ(options.begin_location, row.want.begin) << row.what;
        EXPECT_EQ(options.fill_first_16, row.want.fill) << row.what;
        EXPECT_EQ(options.digital_color, row.want.sort) << row.what;
    }
}

// Load Palette's file selector and errors, answered by the test.
class PaletteScreen final : public FileCommandScreen {
public:
    std::deque<FileRequest> answers; // none left: cancelled
    std::vector<int> errors;
    // Each answer is used once, from the front. A test that queues none gets -1, the same as a
    // user who leaves the selector; a queued one overwrites the request and returns 1.
    int select_file(WindowKind, std::string_view, FileRequest& request, const FileType*) override
    {
        if (answers.empty())
            return -1;
        request = answers.front();
        answers.pop_front();
        return 1;
    }
    // Only notes the code and returns at once, so an error does not hold up the test.
    void show_error(int code) override { errors.push_back(code); }
    bool confirm_overwrite() override { return true; }
    // There is no StatusSink to return a reference to. Loading a palette is not expected to open
    // the status window, and if it ever does, the whole test program stops here.
    StatusSink& status_open(int, int, std::string_view) override { std::abort(); }
    void status_close() override {}
    void show_new_image(bool) override {}
    // The :: is needed: without it the call would find this member and go on calling itself.
    int display_colors() const override { return ::display_colors(); }
    int screen_width() const override { return gfx_driver().width; }
    int screen_height() const override { return gfx_driver().height; }
};

// nuvek started once in this process on a 256-colour display.
class OptionsProgram : public ::testing::Test {
protected:
    // Both starts the program and gives its directory, so the first call must come before anything
    // that needs nuvek running. SetUpTestSuite makes that call ahead of the first SetUp.
    static const testkit::TempDir& dir() { return start_nuvek_once(standard_config(), false); }
    static void SetUpTestSuite() { dir(); }
    void SetUp() override
    {
        // The ranges expected below, such as 240 from 16, are those of a 256-colour display; on
        // another one they would fail for a misleading reason.
        ASSERT_EQ(display_colors(), 256);
        // The old pointers are kept before the test's own screen and palette take their place,
        // since TearDown has to put them back.
        kept_screen_ = file_commands.screen;
        kept_palette_ = file_commands.palette_loaded;
        file_commands.screen = &screen_;
        file_commands.palette_loaded = &palette_;
        current_options = colorspace(0, 240, 16, 1);
    }
    void TearDown() override
    {
        // screen_ and palette_ belong to the fixture object and go away with each test, so
        // file_commands must stop pointing at them first.
        file_commands.screen = kept_screen_;
        file_commands.palette_loaded = kept_palette_;
        // Keys that a test left unread would otherwise be taken by the first dialog of the next
        // one.
        key_flush();
    }
    // Runs the command on the script's keys.
    static void run(void (*command)(), const std::string& script)
    {
        script_load_text(script);
        command();
    }

    PaletteScreen screen_;
    Palette palette_{};

private:
    FileCommandScreen* kept_screen_ = nullptr;
    Palette* kept_palette_ = nullptr;
};

TEST_F(OptionsProgram, ChoiceDialogsStoreWhatIsChosenAndKeepItOnCancel)
{
    struct Row {
        void (*command)();
        std::int16_t OptionSet::*field;
        int before;
        const char* keys;
        int after;
    };
    // A letter chooses and closes in one key, in either case: s and B both work. The Esc rows
    // start from values other than 0, so a dialog that cleared the word on cancel would be
    // noticed.
    const Row rows[] = {
        {command_palette_sorting, &OptionSet::sort_mode, 0, "key s\n", 2},
        {command_palette_sorting, &OptionSet::sort_mode, 2, "key B\n", 1},
        {command_palette_sorting, &OptionSet::sort_mode, 1, "key Esc\n", 1},
        {command_palette_sorting, &OptionSet::sort_mode, 1, "key Down Down Enter\n", 0},
        {command_dither_options, &OptionSet::dither, 0, "key J\n", 5},
        {command_dither_options, &OptionSet::dither, 0, "key i\n", 4},
        {command_dither_options, &OptionSet::dither, 4, "key a\n", 6},
        {command_dither_options, &OptionSet::dither, 6, "key Esc\n", 6},
        {command_set_save_type, &OptionSet::save_type, 0, "key S\n", 1},
        {command_set_save_type, &OptionSet::save_type, 1, "key I\n", 0},
        {command_set_rotate_type, &OptionSet::rotate_type, 0, "key 9\n", 1},
        {command_set_rotate_type, &OptionSet::rotate_type, 0, "key 1\n", 2},
        {command_set_rotate_type, &OptionSet::rotate_type, 0, "key 2\n", 3},
        {command_set_rotate_type, &OptionSet::rotate_type, 3, "key D\n", 0},
        {command_reduction_method, &OptionSet::method, 0, "key B\n", 2},
        {command_reduction_method, &OptionSet::method, 0, "key R\n", 3},
        {command_reduction_method, &OptionSet::method, 0, "key C\n", 8},
        {command_reduction_method, &OptionSet::method, 2, "key Esc\n", 2},
    };
    for (const Row& row : rows) {
        // The whole set is built anew for each row, because choosing a reduction method also runs
        // its follow-up, which can change the size, start, fill and sorting besides the word under
        // test.
        current_options = colorspace(0, 240, 16, 1);
        current_options.*row.field = static_cast<std::int16_t>(row.before);
        run(row.command, row.keys);
        EXPECT_EQ(current_options.*row.field, row.after) << row.keys;
    }
}

// The steps build on each other. M comes from method 4, so the working range 240 from 16 is set; P
// then comes from method 1, below 4, and leaves it alone. Esc at method 4 counts as choosing 4
// again and turns 100 from 20 into 8 from 0. K goes on from there to 8 from 1.
TEST_F(OptionsProgram, ReductionMethodRunsItsFollowUpAlsoWhenCancelled)
{
    current_options = colorspace(4, 8, 0, 0);
    run(command_reduction_method, "key M\n");
    EXPECT_EQ(current_options.method, 1);
    expect_outcome(current_options, {240, 16, 1, 1}, "median cut after 8-colour primary");
    run(command_reduction_method, "key P\n");
    expect_outcome(current_options, {240, 16, 1, 1}, "popularity after median cut");
    current_options = colorspace(4, 100, 20, 0);
    run(command_reduction_method, "key Esc\n");
    expect_outcome(current_options, {8, 0, 0, 1}, "cancelled at 8-colour primary");
    run(command_reduction_method, "key K\n");
    expect_outcome(current_options, {8, 1, 0, 1}, "KessaDither palette");
}

// A PCX file with just enough for a palette: the header of a 2 x 2 picture, no picture data, the
// marker and 256 colours. Entry i is the grey 255 - i, so each entry differs from the others and a
// shifted palette would show.
Bytes pcx_with_palette()
{
    PcxHeader header;
    header.x_max = 1;
    header.y_max = 1;
    header.bytes_per_line = 2;
    ByteWriter writer;
    write_pcx_header_fields(writer, header);
    Bytes bytes = writer.data();
    bytes.push_back(pcx_palette_marker);
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            bytes.push_back(static_cast<std::uint8_t>(255 - i));
    return bytes;
}

TEST_F(OptionsProgram, LoadPaletteCancelledFailedOrTaken)
{
    testkit::write_file(dir().file("pal.pcx"), pcx_with_palette());
    testkit::write_file(dir().file("bad.pcx"), Bytes(200, 0));
    // Cancelled (also at method 7 itself: Load Palette runs again).
    for (const int old_method : {1, 7}) {
        current_options = colorspace(old_method, 240, 16, 1);
        run(command_reduction_method, "key L\n");
        EXPECT_EQ(current_options.method, old_method);
        expect_outcome(current_options, {240, 16, 0, 0}, "cancelled");
    }
    current_options = colorspace(2, 240, 16, 1);
    // The file is found but holds 200 zero bytes. The options end just as they do after a cancel,
    // with method 2 back in place.
    screen_.answers.push_back({dir().path().string(), "bad.pcx", 0});
    run(command_reduction_method, "key L\nkey Enter\n"); // Enter answers the error window
    EXPECT_EQ(current_options.method, 2);
    expect_outcome(current_options, {240, 16, 0, 0}, "failed");

    current_options = colorspace(2, 240, 16, 1);
    screen_.answers.push_back({dir().path().string(), "pal.pcx", 0});
    run(command_reduction_method, "key L\n");
    EXPECT_EQ(current_options.method, 7);
    // Here the method stays 7 and the range becomes the whole palette, 256 from 0.
    expect_outcome(current_options, {256, 0, 0, 0}, "taken");
    // Entry 1 of the file is 255 - 1 = 254 in all three parts. Reading it from palette_ shows that
    // the colours arrived where file_commands.palette_loaded points.
    EXPECT_EQ(palette_[1], (RgbTriple{254, 254, 254}));
}

TEST_F(OptionsProgram, PresetsAndBackgroundByTheirCommands)
{
    current_options.background = 0;
    command_toggle_background();
    EXPECT_EQ(current_options.background, 1);
    command_toggle_background();
    EXPECT_EQ(current_options.background, 0);
    command_preset_kessa_dither();
    EXPECT_EQ(current_options.begin_location, 7);
    // Follows KessaDither on purpose: its method 6 is above 3, so this preset has to bring the
    // method back to 0.
    command_preset_vga_240();
    EXPECT_EQ(current_options.method, 0);
    command_preset_vga_256();
    EXPECT_EQ(current_options.target_size, 256);
}

// The pixel of an interface colour as a snapshot shows it.
std::array<int, 3> shown_color(int ui_color)
{
    Palette palette;
    gfx_get_palette(palette);
    const RgbTriple ink = palette[static_cast<std::size_t>(program.ui_colors[static_cast<std::size_t>(ui_color)])];
    // Keeps the upper six bits and fills the lower two from the top of those six, so full
    // brightness stays full: 255 gives 252 | 3 = 255, and 128 gives 128 | 2 = 130. Without it the
    // colours would not match the snapshot exactly.
    auto shown = [](std::uint8_t value) { return ((value >> 2) << 2) | ((value >> 2) >> 4); };
    return {shown(ink.red), shown(ink.green), shown(ink.blue)};
}

// The text in an interface colour (the text colour unless told) on a
// snapshot, cell by cell of the font, from (row, column) for `count`
// characters; '?' for a cell that is no glyph.
std::string read_text(const Snapshot& shot, int row, int column, int count, int ui_color = ui_color_text)
{
    const std::array<int, 3> ink_rgb = shown_color(ui_color);
    const GfxFont& font = program.font;
    std::string text;
    for (int n = 0; n < count; ++n) {
        const int left = column + n * font.glyph_width;
        // The '?' is both the answer for an unknown cell and the sign that the search goes on, so
        // the first code that matches is the one used.
        char found = '?';
        for (int code = 1; code < 256 && found == '?'; ++code) {
            const std::uint8_t* glyph = font.glyphs + code * font.bytes_per_glyph;
            bool same = true;
            // A glyph row is one byte with its leftmost pixel in the top bit. Every pixel has to
            // agree both ways: set bits show the ink, clear bits anything but the ink. The
            // background colour therefore does not matter, but a line in the same ink across the
            // cell does.
            for (int y = 0; y < font.glyph_height && same; ++y)
                for (int x = 0; x < 8 && same; ++x)
                    same = ((glyph[y] >> (7 - x)) & 1) == (shot.at(left + x, row + y) == ink_rgb);
            if (same)
                found = static_cast<char>(code);
        }
        text += found;
    }
    return text;
}

TEST_F(OptionsProgram, SummaryWindowShowsTheNineLinesAndFineColours)
{
    bool fine = false;
    for (const OptionSet& options : {colorspace(0, 240, 16, 1), colorspace(6, 8, 1, 0, 0)}) {
        // The assignment inside the call turns the switch on for the first set and off for the
        // second, so both texts of the tenth line are seen.
        set_fine_colors(fine = !fine);
        current_options = options;
        // The same combine setting for both sets: the popularity one shows the range of 12, while
        // the method 6 one shows N/A.
        current_options.combine_mode = 2;
        current_options.combine_range = 12;
        const std::string shot_path = dir().file("summary.ppm");
        // The snapshot comes before Enter, while the window is still up; Enter then closes it and
        // lets the command return.
        run(command_options_summary, "snapshot " + shot_path + "\nkey Enter\n");
        const Snapshot shot = read_snapshot(shot_path);
        ASSERT_GT(shot.width, 0);
        std::vector<std::string> lines;
        for (const std::string& line : options_summary_lines(current_options))
            lines.push_back(line);
        lines.push_back(fine_colors_summary_line(fine));
        EXPECT_EQ(lines.back(), fine ? "Fine Colours: On              " : "Fine Colours: Off             ");
        // The window is centred: 30 characters and a cell each side, 10 lines.
        const int cw = program.font.glyph_width, ch = program.font.glyph_height;
        // The tenth line is the Fine Colours one. The text starts two rows below the top and one
        // cell in from the left, 2 pixels lower than whole rows, so line j is read at row j + 2.
        const int width = 32 * cw, height = 16 * ch + 2;
        const int top = shot.height / 2 - height / 2, left = shot.width / 2 - width / 2;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (j == 5)
                continue; // the line of one space is centred by itself
            EXPECT_EQ(read_text(shot, top + static_cast<int>(j + 2) * ch + 2, left + cw, 30), lines[j]);
        }
    }
    // The switch is part of the running program and SetUp does not reset it, so it is turned off
    // for the tests that follow.
    set_fine_colors(false);
}

TEST_F(OptionsProgram, OptionFilesWithAndWithoutFineColours)
{
    const OptionSet saved = colorspace(1, 200, 30, 1, 2);
    current_options = saved;
    set_fine_colors(true);
    ASSERT_EQ(save_option_file(dir().file("fine.po")), 0);
    const Bytes fine_file = testkit::read_file(dir().file("fine.po"));
    // 48 bytes of header and options and 2 more for the Fine Colours word.
    ASSERT_EQ(fine_file.size(), 50u);
    EXPECT_EQ(Bytes(fine_file.begin(), fine_file.begin() + 48), option_file(saved)) << "a described reader reads it";
    // Adds the word with its low byte first, so (2, 0) is the number 2 and (0, 1) is 256.
    auto with_word = [&](int low, int high) {
        Bytes b = option_file(saved);
        b.push_back(static_cast<std::uint8_t>(low));
        b.push_back(static_cast<std::uint8_t>(high));
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        int result;
        bool fine_after; // the switch starts on for each case
    };
    // A file without the word turns the switch off, and a single extra byte is no word yet. 256 is
    // there because its low byte is 0: a reader of that byte alone would take it for off instead
    // of refusing it.
    const Case cases[] = {
        {"saved with it on", fine_file, 0, true},
        {"48 bytes: off", option_file(saved), 0, false},
        {"49 bytes: off", [&] { Bytes b = option_file(saved); b.push_back(1); return b; }(), 0, false},
        {"word 0", with_word(0, 0), 0, false},
        {"word 2: refused", with_word(2, 0), -6, true},
        {"word 256: refused", with_word(0, 1), -6, true},
    };
    for (const Case& c : cases) {
        testkit::write_file(dir().file("case.po"), c.bytes);
        // The options are emptied and the switch turned on before each load. An accepted file
        // therefore has to bring the saved set itself, and a refused one has to leave both as they
        // are here.
        current_options = OptionSet{};
        set_fine_colors(true);
        EXPECT_EQ(load_option_file(dir().file("case.po")), c.result) << c.what;
        EXPECT_EQ(program.engine.fine_colors, c.fine_after) << c.what;
        // The menu's check mark is asked for separately, since it has to follow the switch when a
        // file changes it and not only when the menu does.
        EXPECT_EQ(fine_colors_item_on(), c.fine_after) << c.what << ": the check mark";
        EXPECT_EQ(current_options, c.result == 0 ? saved : OptionSet{}) << c.what;
    }
    set_fine_colors(false);
}

TEST_F(OptionsProgram, TargetColorspaceByKeys)
{
    struct Row {
        const char* what;
        OptionSet start;
        const char* keys;
        Outcome want; // target, begin, fill, digital
    };
    // Enter first ends the edit and a second one presses OK. Backspace turns 12 into 1, and 3
    // makes it 13. An empty field keeps 100. In "fill off and on" the box changes five times, by
    // f, three Spaces and Enter, so a fill that was on ends off. C and a later Esc bring back
    // every edit, even those already ended with Enter.
    const Row rows[] = {
        {"250 then Enter on OK", colorspace(0, 240, 16, 1), "type 250\nkey Enter Enter\n", {250, 6, 0, 0}},
        {"300", colorspace(0, 240, 0, 0), "type 300\nkey Enter Enter\n", {256, 0, 0, 0}},
        {"size 0 refused", colorspace(0, 240, 16, 1), "type 0\nkey Enter O\n", {240, 16, 1, 0}},
        {"start by S", colorspace(0, 100, 16, 1), "key s\ntype 20\nkey Enter Enter\n", {100, 20, 1, 0}},
        {"start by Tab", colorspace(0, 100, 16, 1), "key Tab\ntype 9\nkey Enter Enter\n", {100, 9, 0, 0}},
        {"backspace", colorspace(0, 100, 16, 1), "type 12\nkey Backspace\ntype 3\nkey Enter Enter\n",
         {13, 16, 1, 0}},
        {"edit cancelled stays", colorspace(0, 100, 16, 1), "type 12\nkey Esc\nkey O\n", {100, 16, 1, 0}},
        {"backspace to empty", colorspace(0, 100, 16, 1), "type 1\nkey Backspace Enter O\n", {100, 16, 1, 0}},
        {"fill refused at 15", colorspace(0, 100, 15, 0), "key F O\n", {100, 15, 0, 0}},
        {"fill off and on", colorspace(0, 100, 16, 1), "key f\nkey Space Space Space Enter Tab Tab Enter\n",
         {100, 16, 0, 0}},
        {"digital refused on 256", colorspace(0, 100, 16, 1), "key D O\n", {100, 16, 1, 0}},
        {"cancel brings all back", colorspace(0, 100, 16, 1), "type 50\nkey Enter\nkey S\ntype 3\nkey Enter\nkey F C\n",
         {100, 16, 1, 0}},
        {"Esc cancels", colorspace(0, 100, 16, 1), "type 50\nkey Enter\nkey Esc\n", {100, 16, 1, 0}},
        {"Left from the size is Cancel", colorspace(0, 100, 16, 1), "type 50\nkey Enter\nkey T Left Enter\n",
         {100, 16, 1, 0}},
        {"Up wraps to Cancel", colorspace(0, 100, 16, 1), "key Up Enter\n", {100, 16, 1, 0}},
        {"Down and Right to the fill", colorspace(0, 100, 16, 1), "key Down Right Enter O\n", {100, 16, 0, 0}},
    };
    for (const Row& row : rows) {
        current_options = row.start;
        run(command_target_colorspace, row.keys);
        EXPECT_EQ(current_options.target_size, row.want.target) << row.what;
        EXPECT_EQ(current_options.begin_location, row.want.begin) << row.what;
        EXPECT_EQ(current_options.fill_first_16, row.want.fill) << row.what;
        EXPECT_EQ(current_options.digital_color, row.want.sort) << row.what;
        // A key left over means that the dialog closed too soon, which the values alone might not
        // show.
        EXPECT_FALSE(key_ready()) << row.what << ": the dialog ended before its last key";
    }
}

TEST_F(OptionsProgram, ThresholdCombineByKeys)
{
    struct Row {
        const char* what;
        int mode, range, threshold;
        const char* keys;
        int want_mode, want_range, want_threshold;
    };
    // Esc has two meanings. During an edit it drops only the typed digits, so in the last row mode
    // 2 stays while the range remains 5. With no edit under way it cancels the form, and the
    // threshold already entered as 20 goes back to 3. Numbers above 31 are stored as 31. A digit
    // typed in the group changes the range and leaves the marked row alone.
    const Row rows[] = {
        {"45 stores 31", 0, 5, 0, "key M\ntype 45\nkey Enter Enter\n", 2, 31, 0},
        {"digit at the marked row", 1, 5, 0, "type 7\nkey Enter Enter\n", 1, 7, 0},
        {"Down wraps", 2, 5, 0, "key Down Tab Tab Enter\n", 0, 5, 0},
        {"Up wraps", 0, 5, 0, "key Up O\n", 2, 5, 0},
        {"A marks auto", 0, 5, 0, "key A O\n", 1, 5, 0},
        {"threshold by T", 0, 5, 0, "key T\ntype 99\nkey Enter Enter\n", 0, 5, 31},
        {"threshold by Tab", 0, 5, 0, "key Tab\ntype 12\nkey Enter Space\n", 0, 5, 12},
        {"Esc in the threshold field cancels", 0, 5, 3, "key T\ntype 20\nkey Enter\nkey T Esc\n", 0, 5, 3},
        {"cancel brings all three back", 1, 5, 3, "key M\ntype 9\nkey Enter\nkey T\ntype 20\nkey Enter C\n", 1, 5, 3},
        {"Shift-Tab from the group to Cancel", 0, 5, 3, "key D Shift-Tab Enter\n", 0, 5, 3},
        {"edit cancelled", 0, 5, 3, "key M\ntype 9\nkey Esc O\n", 2, 5, 3},
    };
    for (const Row& row : rows) {
        // These three words are all that the form is checked for; the others stay as SetUp or the
        // row before left them.
        current_options.combine_mode = static_cast<std::int16_t>(row.mode);
        current_options.combine_range = static_cast<std::int16_t>(row.range);
        current_options.black_threshold = static_cast<std::int16_t>(row.threshold);
        run(command_threshold_combine, row.keys);
        EXPECT_EQ(current_options.combine_mode, row.want_mode) << row.what;
        EXPECT_EQ(current_options.combine_range, row.want_range) << row.what;
        EXPECT_EQ(current_options.black_threshold, row.want_threshold) << row.what;
        EXPECT_FALSE(key_ready()) << row.what << ": the dialog ended before its last key";
    }
}

// Where the two forms put their texts, values, marks and focus, worked out
// by hand from the window's place, the font's cell and the forms' layout.
TEST_F(OptionsProgram, FormsDrawTheirTextsAndValuesInPlace)
{
    const int w = program.font.glyph_width, h = program.font.glyph_height;
    const int width = gfx_driver().width, height = gfx_driver().height;
    const std::string shot_path = dir().file("form.ppm");
    // A place is given as whole cells plus single pixels, because the controls do not sit on exact
    // text rows: the group's rows, for example, lie 3 pixels further apart than the font is high.
    struct Text {
        int row, column; // cells from the window's top left, and pixels more
        int row_pixels, column_pixels;
        const char* text;
        int color;
    };
    // Works out the window's corner for a form of the given width in cells and 12 cells high,
    // centred on the screen, then reads every text from there. The ASSERT leaves only this lambda,
    // so the other form is still checked.
    auto check = [&](const char* form, int columns, const std::vector<Text>& texts, int focus_top, int focus_left) {
        const Snapshot shot = read_snapshot(shot_path);
        ASSERT_GT(shot.width, 0) << form;
        const int top = (height - 12 * h) / 2, left = (width - columns * w) / 2;
        for (const Text& t : texts) {
            const int count = static_cast<int>(std::strlen(t.text));
            EXPECT_EQ(read_text(shot, top + t.row * h + t.row_pixels, left + t.column * w + t.column_pixels, count,
                                t.color),
                      t.text)
                << form << " at " << t.row << "h+" << t.row_pixels << ", " << t.column << "w+" << t.column_pixels;
        }
        // The focus outline: 2 pixels outside control 0, in the hot colour.
        EXPECT_EQ(shot.at(left + focus_left - 2, top + focus_top - 2), shown_color(ui_color_hot)) << form;
        // A second point on the same outline row, 5 pixels further right, tells a drawn line from
        // a single stray pixel.
        EXPECT_EQ(shot.at(left + focus_left + 3, top + focus_top - 2), shown_color(ui_color_hot)) << form;
    };

    current_options = colorspace(0, 240, 16, 1);
    // The snapshot is the first thing in the script, so it shows the form as it opens, with the
    // focus on control 0.
    run(command_target_colorspace, "snapshot " + shot_path + "\nkey Esc\n");
    const char bullet[] = "\x07";
    // read_text matches one ink at a time, so a label is split at its hot letter: "T" and "arget
    // Size" are two reads. Numbers stand to the right in a field of three, which makes the start "
    // 16". The bullet between the brackets shows that the fill is on.
    check("Target Colorspace", 19,
          {
              {0, 1, 1, 0, "Target Colorspace", ui_color_text},
              {2, 2, 4, 0, "T", ui_color_hot},
              {2, 3, 4, 0, "arget Size", ui_color_text},
              {2, 14, 4, 2, "240", ui_color_text},
              {3, 1, 10, 0, "Target", ui_color_text},
              {3, 8, 10, 0, "S", ui_color_hot},
              {3, 9, 10, 0, "tart", ui_color_text},
              {3, 14, 12, 2, " 16", ui_color_text},
              {5, 1, 10, 0, "(", ui_color_text},
              {5, 2, 10, 0, bullet, ui_color_text},
              {5, 3, 10, 0, ")", ui_color_text},
              {5, 5, 10, 0, "F", ui_color_hot},
              {5, 6, 10, 0, "ill First 16", ui_color_text},
              {6, 5, 12, 0, "D", ui_color_hot},
              {6, 6, 12, 0, "igital Color", ui_color_text},
              {8, 4, 17, 0, "O", ui_color_hot},
              {8, 5, 17, 0, "K", ui_color_text},
              {8, 9, 17, 0, "C", ui_color_hot},
              {8, 10, 17, 0, "ancel", ui_color_text},
          },
          2 * h + 2, 14 * w);

    current_options.combine_mode = 2;
    current_options.combine_range = 12;
    current_options.black_threshold = 5;
    // Combine mode 2 puts the bullet in the group's third row. In cells and pixels the rows are 2
    // and 3, 3 and 6, 4 and 9, one pixel below the top of each row.
    run(command_threshold_combine, "snapshot " + shot_path + "\nkey Esc\n");
    // The group's rows are h + 3 apart from 2h + 2; OK is centred at 3.5w.
    // The focus outline round the group, 16w wide, crosses the last letter
    // of "Don't Combine", so that one is not read.
    check("Threshold/Combine", 20,
          {
              {0, 1, 1, w / 2, "Threshold/Combine", ui_color_text},
              {2, 5, 3, 0, "D", ui_color_hot},
              {2, 6, 3, 0, "on't Combin", ui_color_text},
              {3, 5, 6, 0, "A", ui_color_hot},
              {3, 6, 6, 0, "uto Combine", ui_color_text},
              {4, 2, 9, 0, bullet, ui_color_text},
              {4, 5, 9, 0, "Co", ui_color_text},
              {4, 7, 9, 0, "m", ui_color_hot},
              {4, 8, 9, 0, "bine \xF1", ui_color_text},
              {4, 15, 9, 2, "12", ui_color_text},
              {7, 1, 2, 0, "Black ", ui_color_text},
              {7, 7, 2, 0, "T", ui_color_hot},
              {7, 8, 2, 0, "hreshold", ui_color_text},
              {7, 17, 3, 2, " 5", ui_color_text},
              {9, 4, 7, w / 2, "O", ui_color_hot},
              {9, 9, 7, w / 2, "C", ui_color_hot},
          },
          2 * h + 2, w);
    EXPECT_EQ(current_options.combine_mode, 2) << "Esc keeps what the form opened with";
}

std::string click_at(int x, int y, const char* button = "left")
{
    // The position is read once the buttons are up: the wait keeps the next
    // line's move from coming first.
    return "moveto " + std::to_string(x) + " " + std::to_string(y) + "\nclick " + button + "\nwait 50\n";
}

TEST_F(OptionsProgram, FormsByTheMouse)
{
    ASSERT_TRUE(ui_has_mouse());
    const int w = program.font.glyph_width, h = program.font.glyph_height;
    const int width = gfx_driver().width, height = gfx_driver().height;
    // Target Colorspace: the size field, the Fill First 16 box and OK.
    int top = (height - 12 * h) / 2, left = (width - 19 * w) / 2;
    // The points lie a little inside each control, on the layout that the drawing test checks: the
    // size field begins at column 14 and 2h + 2, so one cell further in is on it.
    const std::string size_field = click_at(left + 15 * w, top + 2 * h + 4);
    const std::string fill_box = click_at(left + 2 * w, top + 5 * h + 12);
    const std::string ok = click_at(left + 4 * w, top + 8 * h + 18);
    current_options = colorspace(0, 100, 16, 1);
    // The set starts with the fill on, so one click clears it, and the click on OK keeps that.
    run(command_target_colorspace, fill_box + ok);
    EXPECT_EQ(current_options.fill_first_16, 0);
    // Tab first takes the focus off the size field, so the typed 50 goes there only if the click
    // brings the focus back. The right button then undoes both the size and the fill, which leaves
    // 100 from 16 with the fill off.
    run(command_target_colorspace, "key Tab\n" + size_field + "type 50\nkey Enter\n" + fill_box + click_at(0, 0, "right"));
    EXPECT_EQ(current_options, colorspace(0, 100, 16, 0)) << "the right button cancels";
    run(command_target_colorspace, "key Tab\n" + size_field + "type 50\nkey Enter Enter\n");
    EXPECT_EQ(current_options.target_size, 50) << "a click on the field gives it the focus";
    EXPECT_FALSE(key_ready());

    // Threshold/Combine: a row of the group, then OK.
    top = (height - 12 * h) / 2;
    left = (width - 20 * w) / 2;
    current_options.combine_mode = 0;
    // The second row of the group starts at 3h + 5, so this click marks mode 1.
    run(command_threshold_combine,
        click_at(left + 3 * w, top + 3 * h + 6) + click_at(left + 7 * w / 2 + w, top + 9 * h + 8));
    EXPECT_EQ(current_options.combine_mode, 1);
    // M marks mode 2, and the right button has to bring mode 1 back.
    run(command_threshold_combine, "key M\n" + click_at(5, 5, "right"));
    EXPECT_EQ(current_options.combine_mode, 1);
}

// The names directly in the directory, as a set, so that two listings can be compared whatever
// order the file system gives them in.
std::set<std::string> names_in(const testkit::TempDir& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(OptionsProgram, OptionFileRoundTrip)
{
    OptionSet saved = colorspace(2, 200, 30, 1, 2);
    saved.combine_mode = 2;
    saved.combine_range = 17;
    saved.black_threshold = 4;
    saved.dither = 5;
    saved.rotate_type = 3;
    saved.save_type = 1;
    saved.background = 1;
    current_options = saved;
    ASSERT_EQ(save_option_file(dir().file("round.po")), 0);
    const Bytes bytes = testkit::read_file(dir().file("round.po"));
    // The described 48 bytes, then the Fine Colours word (off).
    ASSERT_EQ(bytes.size(), 50u);
    EXPECT_EQ(bytes[48] | bytes[49] << 8, 0);
    // Building the string from a bare pointer stops at the first NUL, so this also checks that the
    // header ends at byte 21.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "NUVEK(tm) Option File");
    current_options = OptionSet{};
    ASSERT_EQ(load_option_file(dir().file("ROUND.PO")), 0); // found in any case
    EXPECT_EQ(current_options, saved);
    // 13 words of two bytes. They are written out again from the loaded options and compared with
    // the file from byte 22 on, so an error that saving and loading shared would not cancel out.
    std::array<std::uint8_t, 26> words{};
    write_option_set(current_options, words.data());
    EXPECT_TRUE(std::equal(words.begin(), words.end(), bytes.begin() + 22));
    // The directory does not exist, so the file cannot be created: -3, as for a missing file on
    // loading.
    EXPECT_EQ(save_option_file(dir().file("no/such/dir/x.po")), -3);

    // A file-size limit stands for a full disk: the write fails part way,
    // and the old file stays, with no temporary one beside it.
    current_options = OptionSet{};
    // Taken just before the failing save, so that a leftover temporary file would show as an extra
    // name.
    const std::set<std::string> names_before = names_in(dir());
    int result = 0;
    {
        // 40 bytes are fewer than the 50 of an option file. The limit has a block of its own, so
        // that it covers the save and not the reading and checking after it.
        const testkit::FileSizeLimit full(40);
        result = save_option_file(dir().file("round.po"));
    }
    // A write that breaks off gives -4, unlike the -3 of a file that could not be created.
    EXPECT_EQ(result, -4);
    // The options were emptied before this save, so a file that had been replaced after all would
    // differ from the bytes kept above.
    EXPECT_EQ(testkit::read_file(dir().file("round.po")), bytes);
    EXPECT_EQ(names_in(dir()), names_before);
}

} // namespace
