// nuvek run headless on scripts: option files saved and loaded through the
// file selector, a refused one, and /F at start-up. What the options became
// is read back from NUVEK.CFG after Update Default Options. Options changed
// in the dialogs and a reload give what a fresh load with them gives.
#include "app/options.h"
#include "tests/app/nuvek_runs.h"
#include "tests/app/plain_targa.h"
#include "tests/app_files/selector_runs.h"

#include <gtest/gtest.h>

namespace {

OptionSet options_of(int method, int target, int begin, int fill)
{
    OptionSet options;
    options.method = static_cast<std::int16_t>(method);
    options.target_size = static_cast<std::int16_t>(target);
    options.begin_location = static_cast<std::int16_t>(begin);
    options.fill_first_16 = static_cast<std::int16_t>(fill);
    options.combine_mode = 1;
    options.sort_mode = 1;
    return options;
}

// Each run in a directory of its own, which starts with the configuration
// nvsetup writes.
class NuvekOptionFiles : public ::testing::Test {
protected:
    void SetUp() override { write_config_file(dir, standard_config()); }
    testkit::TempDir dir;
};

// The image is built without a range check, which lets the tests below write files that the loader
// has to refuse.
void write_option_file(const testkit::TempDir& dir, const std::string& name, const OptionSet& options)
{
    const auto image = option_file_image(options);
    testkit::write_file(dir.file(name), std::vector<std::uint8_t>(image.begin(), image.end()));
}

TEST_F(NuvekOptionFiles, SavedAndLoadedThroughTheSelector)
{
    // KessaDither saved as kessa.po, VGA 256 chosen, the file loaded again.
    const NuvekRun run = run_nuvek(dir,
                                   "key Enter\n"
                                   "key Alt-T F1 Shift-Tab Shift-Tab Shift-Tab\ntype kessa\nkey Enter\n"
                                   "key Alt-G F2 Shift-Tab\ntype kessa.po\nkey Enter\n"
                                   "key Alt-U Ctrl-X\n");
    EXPECT_EQ(run.result.status, 0) << run.result.errors;
    const std::vector<std::string> expected = {
        "command: Preset KessaDither", "command: Save Options",         "command: Preset VGA 256",
        "command: Load Options",       "command: Update Default Options"};
    EXPECT_EQ(run.trace, expected);
    OptionSet kessa = standard_config().options(DisplayProfile::normal);
    kessa.method = 6;
    kessa.target_size = 8;
    kessa.begin_location = 7;
    kessa.fill_first_16 = 0;
    kessa.sort_mode = 0;
    kessa.dither = 1;
    const auto file = testkit::read_file(dir.file("kessa.po"));
    const auto image = option_file_image(kessa, false);
    EXPECT_EQ(file, std::vector<std::uint8_t>(image.begin(), image.end()));
    EXPECT_EQ(read_config_file(dir).options(DisplayProfile::normal), kessa);
}

TEST_F(NuvekOptionFiles, RefusedFileShowsItsErrorAndKeepsTheOptions)
{
    OptionSet broken = options_of(1, 200, 100, 0); // 300 entries
    write_option_file(dir, "broken.po", broken);
    const NuvekRun run = run_nuvek(dir,
                                   "key Enter F2 Shift-Tab\ntype broken.po\nkey Enter\nkey Enter\n"
                                   "key F2 Shift-Tab\ntype none.po\nkey Enter\nkey Enter\n"
                                   "key Alt-U Ctrl-X\n");
    const std::vector<std::string> expected = {"command: Load Options", "error window: -6", "command: Load Options",
                                               "error window: -3", "command: Update Default Options"};
    EXPECT_EQ(run.trace, expected);
    EXPECT_EQ(read_config_file(dir).options(DisplayProfile::normal), standard_config().options(DisplayProfile::normal));
}

TEST_F(NuvekOptionFiles, OptionFileOfTheCommandLine)
{
    // Saved under 256 colours, loaded under 16: 16 colours from entry 0.
    write_option_file(dir, "Big.Po", options_of(1, 240, 16, 1));
    NuvekRun run = run_nuvek(dir, "key Enter Alt-U Ctrl-X\n", {"/1", "/fbig.PO"});
    EXPECT_EQ(run.result.status, 0) << run.result.errors;
    EXPECT_EQ(read_config_file(dir).options(DisplayProfile::colors_16), options_of(1, 16, 0, 1));

    // On the 256-colour display it is taken as it stands.
    run = run_nuvek(dir, "key Enter Alt-U Ctrl-X\n", {"/FBig.Po"});
    EXPECT_EQ(read_config_file(dir).options(DisplayProfile::normal), options_of(1, 240, 16, 1));

    // A missing or refused file: the profile's options, and no window.
    write_config_file(dir, standard_config());
    write_option_file(dir, "bad.po", options_of(9, 16, 0, 0));
    for (const char* argument : {"/Fmissing.po", "/Fbad.po"}) {
        run = run_nuvek(dir, "key Enter Alt-U Ctrl-X\n", {argument});
        EXPECT_EQ(run.result.status, 0) << argument;
        const std::vector<std::string> expected = {"command: Load option file argument",
                                                   "command: Update Default Options"};
        EXPECT_EQ(run.trace, expected) << argument;
        EXPECT_EQ(read_config_file(dir).options(DisplayProfile::normal),
                  standard_config().options(DisplayProfile::normal))
            << argument;
    }
}

TEST_F(NuvekOptionFiles, ChoicesByTheMenuAreWhatUpdateDefaultOptionsWrites)
{
    const NuvekRun run = run_nuvek(dir,
                                   "key Enter\nkey Alt-O P s\nkey Alt-O D J\nkey Alt-O E s\nkey Alt-O Y 2\n"
                                   "key Alt-O R C\nkey Alt-O B\nkey Alt-O H\nkey M\ntype 12\nkey Enter Enter\n"
                                   "key Alt-U Ctrl-X\n");
    EXPECT_EQ(run.result.status, 0) << run.result.errors;
    OptionSet want = standard_config().options(DisplayProfile::normal);
    want.dither = 5;
    want.save_type = 1;
    want.rotate_type = 3;
    want.method = 8; // Custom Palette: no fill, unsorted
    want.fill_first_16 = 0;
    want.sort_mode = 0;
    want.background = 1;
    want.combine_mode = 2;
    want.combine_range = 12;
    EXPECT_EQ(read_config_file(dir).options(DisplayProfile::normal), want);
}

TEST_F(NuvekOptionFiles, ProfileOutOfRangeIsClampedInTheOptionsOnly)
{
    ConfigRecord record = standard_config();
    OptionSet wild = record.options(DisplayProfile::normal);
    wild.method = 99;
    wild.combine_range = 50;
    wild.target_size = 0;
    wild.begin_location = 300;
    wild.dither = -4;
    wild.background = 7;
    record.set_options(DisplayProfile::normal, wild);
    record.set_options(DisplayProfile::colors_16, wild);
    write_config_file(dir, record);
    // Started and left at once: the file is as it was.
    NuvekRun run = run_nuvek(dir, "key Enter Ctrl-X\n");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(read_config_file(dir).bytes, record.bytes);
    // The options in force were brought into range; the 16-colour slot stays.
    run = run_nuvek(dir, "key Enter Alt-U Ctrl-X\n");
    const ConfigRecord written = read_config_file(dir);
    const OptionSet used = written.options(DisplayProfile::normal);
    EXPECT_EQ(used.method, 8);
    EXPECT_EQ(used.combine_range, 31);
    EXPECT_EQ(used.target_size, 1);
    EXPECT_EQ(used.begin_location, 255);
    EXPECT_EQ(used.dither, 0);
    EXPECT_EQ(used.background, 1);
    EXPECT_EQ(written.options(DisplayProfile::colors_16), wild);
}

// A 32 x 16 TARGA 24 of many colours, so that the target size and the
// dither show in the result.
std::vector<std::uint8_t> gradient_targa()
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            pixels.push_back(static_cast<std::uint8_t>(x * 8));
            pixels.push_back(static_cast<std::uint8_t>(y * 16));
            pixels.push_back(static_cast<std::uint8_t>((x + y) * 5));
        }
    return true_color_targa(32, 16, 3, pixels, targa_bottom_up);
}

// The load selector starts on its file list, the save selector on Save;
// both reach the name field by Shift-Tab.
const std::string load_photo = "key Alt-L Shift-Tab\ntype PHOTO.TGA\nkey Enter\n";
TEST_F(NuvekOptionFiles, ReloadAfterAnOptionChangeIsAFreshLoad)
{
    testkit::write_file(dir.file("PHOTO.TGA"), gradient_targa());
    // Median cut, 6 colours, Floyd-Steinberg, then Reload.
    NuvekRun run = run_nuvek(dir,
                             "key Enter\n" + load_photo + "key Alt-R M\nkey Alt-C\ntype 6\nkey Enter Enter\n"
                                 + "key Alt-D F\nkey Ctrl-L\n" + choose("Alt-S", false, 0, "R.PCX") + "key Ctrl-X\n");
    const std::vector<std::string> expected = {"command: Load image",      "command: Reduction Method",
                                               "command: Target Colorspace", "command: Dither Options",
                                               "command: Reload current",   "command: Save as"};
    EXPECT_EQ(run.trace, expected) << run.result.errors;

    ConfigRecord record = standard_config();
    OptionSet options = record.options(DisplayProfile::normal);
    options.method = 1;
    options.target_size = 6;
    options.dither = 2;
    record.set_options(DisplayProfile::normal, options);
    write_config_file(dir, record);
    run = run_nuvek(dir, "key Enter\n" + load_photo + choose("Alt-S", false, 0, "F.PCX") + "key Ctrl-X\n");
    EXPECT_EQ(run.trace, (std::vector<std::string>{"command: Load image", "command: Save as"})) << run.result.errors;

    const auto reloaded = testkit::read_file(dir.file("R.PCX"));
    const auto fresh = testkit::read_file(dir.file("F.PCX"));
    ASSERT_GT(fresh.size(), 128u + 769u);
    EXPECT_EQ(reloaded, fresh);
    // ... and not what the configured options made.
    write_config_file(dir, standard_config());
    run = run_nuvek(dir, "key Enter\n" + load_photo + choose("Alt-S", false, 0, "C.PCX") + "key Ctrl-X\n");
    EXPECT_NE(testkit::read_file(dir.file("C.PCX")), fresh);
}

// The 256 colours at the end of a PCX file.
std::vector<RgbTriple> pcx_palette(const std::vector<std::uint8_t>& file)
{
    std::vector<RgbTriple> palette;
    if (file.size() < 769)
        return palette;
    for (std::size_t i = file.size() - 768; i + 2 < file.size(); i += 3)
        palette.push_back(RgbTriple{file[i], file[i + 1], file[i + 2]});
    return palette;
}

TEST_F(NuvekOptionFiles, FineColoursToggleReducesOnReloadAndIsKeptPerProfile)
{
    // One colour off the 5-bit grid: the described palette holds the bottom
    // of its key, Fine Colours the colour itself.
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 32; ++i)
        pixels.insert(pixels.end(), {203, 150, 101});
    testkit::write_file(dir.file("PHOTO.TGA"), true_color_targa(8, 4, 3, pixels, targa_bottom_up));
    ConfigRecord record = standard_config();
    record.bytes[config_fine_colors_offset] = 0xF4; // the 2-colour profile on, and bits nobody reads
    write_config_file(dir, record);
    const NuvekRun run = run_nuvek(dir, "key Enter\n" + load_photo + choose("Alt-S", false, 0, "A.PCX") +
                                            "key Alt-K Ctrl-L\n" + choose("Alt-S", false, 0, "B.PCX") +
                                            "key Alt-U Ctrl-X\n");
    const std::vector<std::string> expected = {"command: Load image",     "command: Save as", "command: Fine Colours",
                                               "command: Reload current", "command: Save as",
                                               "command: Update Default Options"};
    EXPECT_EQ(run.trace, expected) << run.result.errors;
    auto holds = [](const std::vector<RgbTriple>& palette, RgbTriple colour) {
        return std::find(palette.begin(), palette.end(), colour) != palette.end();
    };
    const auto described = pcx_palette(testkit::read_file(dir.file("A.PCX")));
    const auto fine = pcx_palette(testkit::read_file(dir.file("B.PCX")));
    EXPECT_TRUE(holds(described, RgbTriple{96, 144, 200}));
    EXPECT_TRUE(holds(fine, RgbTriple{101, 150, 203}));
    const ConfigRecord written = read_config_file(dir);
    EXPECT_EQ(written.bytes[config_fine_colors_offset], 0xF5) << "the normal profile's bit set, the rest kept";

    // Started again, the normal profile has it on: one more Alt-K turns it
    // off and Update Default Options clears only that bit.
    const NuvekRun again = run_nuvek(dir, "key Enter\nkey Alt-K Alt-U Ctrl-X\n");
    EXPECT_EQ(again.result.status, 0) << again.result.errors;
    EXPECT_EQ(read_config_file(dir).bytes[config_fine_colors_offset], 0xF4);
}

} // namespace
