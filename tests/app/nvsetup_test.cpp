// nvsetup: the file it writes, from options and from answers at the
// terminal, and nuvek starting from it.
#include "tests/app/nuvek_runs.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Leaves some options out, so this also covers what nvsetup fills in: the 16-colour and 2-colour
// modes and the three option sets below are not on its command line.
TEST(Nvsetup, OptionsWrittenAndReadBackByNuvek)
{
    testkit::TempDir dir;
    std::filesystem::create_directory(dir.path() / "pictures");
    const auto setup = testkit::run_program("nvsetup",
                                            {"--mode", "5", "--load-dir", "pictures", "--save-dir", "C:\\OUT",
                                             "--swap-drive", "d", "--ems", "0", "--board", "1"},
                                            dir.path().string(), {{"NUVEKCFG", dir.path().string()}});
    ASSERT_EQ(setup.status, 0) << setup.errors;
    // The record is read straight from the file, before nuvek has run, so these values can only be
    // nvsetup's.
    const ConfigRecord record = read_config_file(dir);
    EXPECT_TRUE(record.signature_ok());
    EXPECT_EQ(record.mode(DisplayProfile::normal), 5);
    EXPECT_EQ(record.mode(DisplayProfile::colors_16), 4);
    EXPECT_EQ(record.mode(DisplayProfile::colors_2), 2);
    EXPECT_EQ(record.directory(config_load_directory_offset), "pictures");
    EXPECT_EQ(record.directory(config_save_directory_offset), "C:\\OUT");
    // The drive was given as a small "d"; the record holds the capital.
    EXPECT_EQ(record.swap_drive(), 'D');
    EXPECT_EQ(record.use_ems(), 0);
    EXPECT_EQ(record.frame_buffer(), 1);
    EXPECT_EQ(record.bytes[config_fine_colors_offset], 0) << "Fine Colours off unless asked for";

    // The three profiles share combine mode 1. They differ in the target size (256, 16, 2), and
    // the 2-colour one also takes method 8 and no sorting.
    OptionSet normal;
    normal.combine_mode = 1;
    normal.target_size = 256;
    normal.sort_mode = 1;
    EXPECT_EQ(record.options(DisplayProfile::normal), normal);
    OptionSet sixteen = normal;
    sixteen.target_size = 16;
    EXPECT_EQ(record.options(DisplayProfile::colors_16), sixteen);
    OptionSet two = normal;
    two.method = 8;
    two.target_size = 2;
    two.sort_mode = 0;
    EXPECT_EQ(record.options(DisplayProfile::colors_2), two);

    // nuvek takes it: mode 5 is 320 x 200.
    const NuvekRun run = run_nuvek(dir, "key Enter\nwait 10\nsnapshot s.ppm\nkey Ctrl-X\n");
    ASSERT_EQ(run.result.status, 0) << run.result.output;
    const Snapshot shot = read_snapshot(dir.file("s.ppm"));
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 200);
}

TEST(Nvsetup, FineColoursInEveryProfile)
{
    testkit::TempDir dir;
    const auto setup = testkit::run_program("nvsetup", {"--fine", "1"}, dir.path().string(), {{"NUVEKCFG", ""}});
    ASSERT_EQ(setup.status, 0) << setup.errors;
    const ConfigRecord record = read_config_file(dir);
    for (DisplayProfile p : {DisplayProfile::normal, DisplayProfile::colors_16, DisplayProfile::colors_2})
        EXPECT_TRUE(record.fine_colors(p));
    // The switch takes 0 or 1, so 2 has to end in a status other than 0.
    EXPECT_NE(testkit::run_program("nvsetup", {"--fine", "2"}, dir.path().string(), {{"NUVEKCFG", ""}}).status, 0);
}

TEST(Nvsetup, AnswersAtTheTerminal)
{
    testkit::TempDir dir;
    // A wrong mode is asked again; Enter keeps the defaults.
    const std::string answers = "99\n8\n\n\n/tmp\n\nc\nn\nn\n";
    // The lines are used up in order: 99 is refused, 8 becomes the normal mode, two Enters follow
    // and the 16-colour mode stays 4, /tmp is the load directory, the next Enter leaves the save
    // directory empty, and c is stored as C.
    const auto setup = testkit::run_program("nvsetup", {}, dir.path().string(), {{"NUVEKCFG", ""}}, answers);
    ASSERT_EQ(setup.status, 0) << setup.output << setup.errors;
    EXPECT_NE(setup.output.find("27  Tseng ET4000 1024 x 768, 256 colours"), std::string::npos);
    EXPECT_NE(setup.output.find("Please give a number from 1 to 27."), std::string::npos);
    const ConfigRecord record = read_config_file(dir);
    EXPECT_EQ(record.mode(DisplayProfile::normal), 8);
    EXPECT_EQ(record.mode(DisplayProfile::colors_16), 4);
    EXPECT_EQ(record.directory(config_load_directory_offset), "/tmp");
    EXPECT_EQ(record.directory(config_save_directory_offset), "");
    EXPECT_EQ(record.swap_drive(), 'C');
    EXPECT_EQ(record.use_ems(), 0);
}

TEST(Nvsetup, RefusesBadValuesAndKeepsAnEarlierFile)
{
    testkit::TempDir dir;
    testkit::write_text(dir.file("nuvek.cfg"), "earlier");
    struct BadCase {
        std::vector<std::string> arguments;
    };
    // Modes run from 1 to 27, so 0 and 28 are the nearest bad ones. The rest are a drive that is
    // no letter, a switch above 1, a directory of 100 characters, an unknown option and an option
    // without its value.
    const BadCase cases[] = {{{"--mode", "0"}},          {{"--mode", "28"}},        {{"--swap-drive", "?"}},
                             {{"--ems", "2"}},           {{"--load-dir", std::string(100, 'x')}},
                             {{"--colour", "1"}},        {{"--mode"}}};
    for (const BadCase& c : cases) {
        const auto setup = testkit::run_program("nvsetup", c.arguments, dir.path().string(), {{"NUVEKCFG", ""}});
        EXPECT_EQ(setup.status, 2) << c.arguments[0];
        EXPECT_FALSE(setup.errors.empty());
    }
    // "earlier" has 7 characters: after all the refusals the file has still not been replaced.
    EXPECT_EQ(testkit::read_file(dir.file("nuvek.cfg")).size(), 7u);
    // A good run replaces it under its own name.
    ASSERT_EQ(testkit::run_program("nvsetup", {"--mode", "8"}, dir.path().string(), {{"NUVEKCFG", ""}}).status, 0);
    EXPECT_EQ(testkit::read_file(dir.file("nuvek.cfg")).size(), static_cast<std::size_t>(config_file_bytes));
    // Where file names are case-sensitive, a second file in capitals could stand beside the old
    // one, so its absence is checked too.
    EXPECT_FALSE(std::filesystem::exists(dir.file("NUVEK.CFG")));
}

// One answer is given and then the input ends. The status is 1 here, against 2 for a bad argument,
// and no half-answered configuration is left behind.
TEST(Nvsetup, InputEndingEarlyWritesNothing)
{
    testkit::TempDir dir;
    const auto setup = testkit::run_program("nvsetup", {}, dir.path().string(), {{"NUVEKCFG", ""}}, "8\n");
    EXPECT_EQ(setup.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("NUVEK.CFG")));
}

} // namespace
