// nuvek run headless on scripts: option files saved and loaded through the
// file selector, a refused one, and /F at start-up. What the options became
// is read back from NUVEK.CFG after Update Default Options.
#include "app/options.h"
#include "tests/app/nuvek_runs.h"

#include <gtest/gtest.h>

namespace {

const std::map<std::string, std::string> no_board = {
    {"TARGASET", ""}, {"TARGA", ""}, {"EV680", ""}, {"EV683", ""}, {"NUVEK_BOARD", ""}};

ConfigRecord read_config_back(const testkit::TempDir& dir)
{
    ConfigRecord record;
    const std::vector<std::uint8_t> bytes = testkit::read_file(dir.file("NUVEK.CFG"));
    EXPECT_EQ(bytes.size(), record.bytes.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), record.bytes.size()), record.bytes.begin());
    return record;
}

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

void write_option_file(const testkit::TempDir& dir, const std::string& name, const OptionSet& options)
{
    const auto image = option_file_image(options);
    testkit::write_file(dir.file(name), std::vector<std::uint8_t>(image.begin(), image.end()));
}

TEST(NuvekOptionFiles, SavedAndLoadedThroughTheSelector)
{
    testkit::TempDir dir;
    write_config_file(dir, standard_config());
    // KessaDither saved as kessa.po, VGA 256 chosen, the file loaded again.
    const NuvekRun run = run_nuvek(dir,
                                   "key Enter\n"
                                   "key Alt-T F1 Shift-Tab Shift-Tab Shift-Tab\ntype kessa\nkey Enter\n"
                                   "key Alt-G F2 Shift-Tab\ntype kessa.po\nkey Enter\n"
                                   "key Alt-U Ctrl-X\n",
                                   {}, no_board);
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
    const auto image = option_file_image(kessa);
    EXPECT_EQ(file, std::vector<std::uint8_t>(image.begin(), image.end()));
    EXPECT_EQ(read_config_back(dir).options(DisplayProfile::normal), kessa);
}

TEST(NuvekOptionFiles, RefusedFileShowsItsErrorAndKeepsTheOptions)
{
    testkit::TempDir dir;
    write_config_file(dir, standard_config());
    OptionSet broken = options_of(1, 200, 100, 0); // 300 entries
    write_option_file(dir, "broken.po", broken);
    const NuvekRun run = run_nuvek(dir,
                                   "key Enter F2 Shift-Tab\ntype broken.po\nkey Enter\nkey Enter\n"
                                   "key F2 Shift-Tab\ntype none.po\nkey Enter\nkey Enter\n"
                                   "key Alt-U Ctrl-X\n",
                                   {}, no_board);
    const std::vector<std::string> expected = {"command: Load Options", "error window: -6", "command: Load Options",
                                               "error window: -3", "command: Update Default Options"};
    EXPECT_EQ(run.trace, expected);
    EXPECT_EQ(read_config_back(dir).options(DisplayProfile::normal), standard_config().options(DisplayProfile::normal));
}

TEST(NuvekOptionFiles, OptionFileOfTheCommandLine)
{
    testkit::TempDir dir;
    write_config_file(dir, standard_config());
    // Saved under 256 colours, loaded under 16: 16 colours from entry 0.
    write_option_file(dir, "Big.Po", options_of(1, 240, 16, 1));
    NuvekRun run = run_nuvek(dir, "key Enter Alt-U Ctrl-X\n", {"/1", "/fbig.PO"}, no_board);
    EXPECT_EQ(run.result.status, 0) << run.result.errors;
    EXPECT_EQ(read_config_back(dir).options(DisplayProfile::colors_16), options_of(1, 16, 0, 1));

    // On the 256-colour display it is taken as it stands.
    run = run_nuvek(dir, "key Enter Alt-U Ctrl-X\n", {"/FBig.Po"}, no_board);
    EXPECT_EQ(read_config_back(dir).options(DisplayProfile::normal), options_of(1, 240, 16, 1));

    // A missing or refused file: the profile's options, and no window.
    write_config_file(dir, standard_config());
    write_option_file(dir, "bad.po", options_of(9, 16, 0, 0));
    for (const char* argument : {"/Fmissing.po", "/Fbad.po"}) {
        run = run_nuvek(dir, "key Enter Alt-U Ctrl-X\n", {argument}, no_board);
        EXPECT_EQ(run.result.status, 0) << argument;
        const std::vector<std::string> expected = {"command: Load option file argument",
                                                   "command: Update Default Options"};
        EXPECT_EQ(run.trace, expected) << argument;
        EXPECT_EQ(read_config_back(dir).options(DisplayProfile::normal),
                  standard_config().options(DisplayProfile::normal))
            << argument;
    }
}

} // namespace
