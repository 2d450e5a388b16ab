// NUVEK.CFG as nuvek reads it: what it refuses (and with which message and
// status), what it takes, and what Update Default Options writes back.
#include "tests/app/nuvek_runs.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The refusals are built from this text: the cases below append a newline and a second line giving
// the reason, so changing either half of the program's wording breaks the match.
const std::string invalid = "Invalid configuration file.  Erase NUVEK.CFG and run NVSETUP again.";
const std::string bad_signature = "NUVEK.CFG does not begin with \"NUVEK(tm) Configuration File\".\n";
// Found in the output only if the program got through start-up and ended by its own exit, so the
// accepted cases look for it.
const std::string farewell = "Have a pleasant day.";
// Ends the About window, then the program.
const std::string end_at_once = "key Enter\nkey Ctrl-X\n";

// One state of the configuration directory and the outcome it must give. The make function
// receives an empty directory and may leave it so; message is a part of the output to be found,
// not the whole of it.
struct ConfigCase {
    const char* what;
    std::function<void(const testkit::TempDir&)> make;
    std::vector<std::string> arguments;
    int status;
    std::string message;
};

// Copies the fixed-size record into a vector, which can then be made a byte too short or too long,
// or be compared with a file read back.
std::vector<std::uint8_t> bytes_of(const ConfigRecord& record)
{
    return {record.bytes.begin(), record.bytes.end()};
}

TEST(NuvekConfigFiles, RefusedAndAccepted)
{
    const ConfigCase cases[] = {
        {"missing", [](const testkit::TempDir&) {}, {}, 1, "Could not find configuration file "},
        {"321 bytes",
         [](const testkit::TempDir& d) {
             auto b = bytes_of(standard_config());
             // The record is valid apart from its length: 322 - 1 = 321 bytes, so only the size
             // check can refuse it.
             b.pop_back();
             testkit::write_file(d.file("NUVEK.CFG"), b);
         },
         {}, 1, invalid + "\nNUVEK.CFG is 321 bytes; it must be 322.\n"},
        {"323 bytes",
         [](const testkit::TempDir& d) {
             auto b = bytes_of(standard_config());
             b.push_back(0);
             testkit::write_file(d.file("NUVEK.CFG"), b);
         },
         {}, 1, invalid + "\nNUVEK.CFG is 323 bytes; it must be 322.\n"},
        {"bad signature",
         [](const testkit::TempDir& d) {
             ConfigRecord r = standard_config();
             // Index 6 is the t of "(tm)", so the signature differs from the right one only in the
             // case of one letter and must still be refused.
             r.bytes[6] = 'T';
             write_config_file(d, r);
         },
         {}, 1, invalid + "\n" + bad_signature},
        {"signature without its NUL",
         [](const testkit::TempDir& d) {
             ConfigRecord r = standard_config();
             // The index one past the last character is where the terminating NUL belongs. The
             // text before it is intact, so this fails only if the terminator is checked too.
             r.bytes[config_signature.size()] = 'X';
             write_config_file(d, r);
         },
         {}, 1, invalid + "\n" + bad_signature},
        {"adapter id 0", [](const testkit::TempDir& d) { write_config_file(d, standard_config(0)); }, {}, 1,
         invalid + "\nDisplay mode 0 of the normal profile is not one of 1 to 27.\n"},
        {"adapter id 28", [](const testkit::TempDir& d) { write_config_file(d, standard_config(28)); }, {}, 1,
         invalid + "\nDisplay mode 28 of the normal profile is not one of 1 to 27.\n"},
        {"adapter id 28 in the 16-colour profile, used",
         [](const testkit::TempDir& d) {
             ConfigRecord r = standard_config();
             // The normal profile keeps its valid mode, so the refusal can come only from the
             // profile that /1 selects.
             r.set_word(config_mode_16_offset, 28);
             write_config_file(d, r);
         },
         {"/1"}, 1, invalid + "\nDisplay mode 28 of the 16-colour profile is not one of 1 to 27.\n"},
        {"adapter id 0 in the normal profile, unused with /2",
         [](const testkit::TempDir& d) { write_config_file(d, standard_config(0)); }, {"/2"}, 0, farewell},
        {"adapter id 28 in the 2-colour profile, unused",
         [](const testkit::TempDir& d) {
             ConfigRecord r = standard_config();
             // The same bad number as above, but without /2 this profile is not in use and the
             // file must be accepted: only the chosen profile's mode is checked.
             r.set_word(config_mode_2_offset, 28);
             write_config_file(d, r);
         },
         {}, 0, farewell},
        {"directory fields without a NUL",
         [](const testkit::TempDir& d) {
             ConfigRecord r = standard_config();
             // Fills two directory fields' length without a break, so a reader that looks for a
             // NUL instead of stopping at the field's length would run on into the bytes that
             // follow.
             for (int i = 0; i < 2 * config_directory_bytes; ++i)
                 r.bytes[static_cast<std::size_t>(config_load_directory_offset + i)] = 'x';
             write_config_file(d, r);
         },
         {}, 0, farewell},
        {"a directory that does not exist",
         [](const testkit::TempDir& d) {
             ConfigRecord r = standard_config();
             const std::string missing = "C:\\NOWHERE\\AT\\ALL";
             std::copy(missing.begin(), missing.end(), r.bytes.begin() + config_load_directory_offset);
             write_config_file(d, r);
         },
         {}, 0, farewell},
        {"options out of range", [](const testkit::TempDir& d) {
             ConfigRecord r = standard_config();
             OptionSet o = r.options(DisplayProfile::normal);
             // Unlike a bad display mode, options outside their range do not make the file
             // invalid; the run must still end with status 0.
             o.method = 99;
             o.dither = -4;
             o.target_size = 0;
             // The options were changed in a copy, so they reach the file only once they are
             // stored in the record again.
             r.set_options(DisplayProfile::normal, o);
             write_config_file(d, r);
         },
         {}, 0, farewell},
        {"nuvek.cfg in lower case", [](const testkit::TempDir& d) { write_config_file(d, standard_config(), "nuvek.cfg"); },
         {}, 0, farewell},
    };
    for (const ConfigCase& c : cases) {
        // A fresh directory for each case, or the file of an earlier case would be found by a
        // later one, under either spelling of its name.
        testkit::TempDir dir;
        c.make(dir);
        const NuvekRun run = run_nuvek(dir, end_at_once, c.arguments);
        EXPECT_EQ(run.result.status, c.status) << c.what << "\n" << run.result.output << run.result.errors;
        EXPECT_NE(run.result.output.find(c.message), std::string::npos) << c.what << ": " << run.result.output;
        // Both kinds of refusal contain the word "configuration", so its absence shows that an
        // accepted file drew no complaint on the way to the farewell.
        if (c.status == 0) {
            EXPECT_EQ(run.result.output.find("configuration"), std::string::npos) << c.what << ": " << run.result.output;
        }
    }
}

TEST(NuvekConfigFiles, MissingFileNamesThePathAndNvsetup)
{
    testkit::TempDir dir;
    const NuvekRun run = run_nuvek(dir, end_at_once);
    const std::string path = dir.path().string() + "/NUVEK.CFG";
    EXPECT_EQ(run.result.status, 1);
    // The full stop and the blank line are part of the match, so the path must be given whole,
    // with the file name at its end and nothing added.
    EXPECT_NE(run.result.output.find("Could not find configuration file " + path + ".\n\n"), std::string::npos)
        << run.result.output;
    EXPECT_NE(run.result.output.find("nvsetup"), std::string::npos);
}

// Update Default Options: the display's slot takes the options in force,
// every other byte stays as it was read.
struct UpdateCase {
    const char* what;
    std::vector<std::string> arguments;
    DisplayProfile slot;
    std::int16_t expected_target;
};

TEST(NuvekConfigFiles, UpdateDefaultOptionsRewritesOnlyTheDisplaysSlot)
{
    const UpdateCase cases[] = {
        // 200 colours from 40 do not fit 16: cut to 16 from 0 at start-up.
        {"16 colours", {"/1"}, DisplayProfile::colors_16, 16},
        {"2 colours", {"/2"}, DisplayProfile::colors_2, 2},
        {"256 colours", {}, DisplayProfile::normal, 200},
    };
    for (const UpdateCase& c : cases) {
        testkit::TempDir dir;
        ConfigRecord record = standard_config();
        // Bytes the program never reads keep whatever they held.
        for (std::size_t i = config_signature.size() + 1; i < config_signature_bytes; ++i)
            record.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
        record.bytes[231] = 0x5A;
        // All three slots start with the same range, 40 + 200 = 240. That fits 256 colours and
        // stays 200, but passes 16 and 2, so those displays write back their own full count. The
        // slots not in use must still hold 200 afterwards.
        for (DisplayProfile p : {DisplayProfile::normal, DisplayProfile::colors_16, DisplayProfile::colors_2}) {
            OptionSet o = record.options(p);
            o.target_size = 200;
            o.begin_location = 40;
            o.black_threshold = 7;
            record.set_options(p, o);
        }
        write_config_file(dir, record, "nuvek.cfg");
        const NuvekRun run = run_nuvek(dir, "key Enter\nkey Alt-U\nkey Ctrl-X\n", c.arguments);
        ASSERT_EQ(run.result.status, 0) << c.what << run.result.output;
        // The update has to rewrite the file under the name it was found by; writing to the
        // upper-case name would leave two files on a file system that tells case apart.
        EXPECT_FALSE(std::filesystem::exists(dir.file("NUVEK.CFG"))) << c.what << ": a second file beside nuvek.cfg";
        const std::vector<std::uint8_t> after = testkit::read_file(dir.file("nuvek.cfg"));
        // Must stop the test on a wrong size: the loop indexes every byte up to config_file_bytes,
        // and the copy after it fills a fixed array.
        ASSERT_EQ(after.size(), static_cast<std::size_t>(config_file_bytes)) << c.what;
        const int slot = config_options_offset(c.slot);
        for (int i = 0; i < config_file_bytes; ++i)
            if (i < slot || i >= slot + option_set_bytes) {
                ASSERT_EQ(after[static_cast<std::size_t>(i)], record.bytes[static_cast<std::size_t>(i)])
                    << c.what << ": byte " << i;
            }
        ConfigRecord written;
        std::copy(after.begin(), after.end(), written.bytes.begin());
        const OptionSet o = written.options(c.slot);
        EXPECT_EQ(o.target_size, c.expected_target) << c.what;
        // The 7 came from the file, so finding it again shows that the slot received the options
        // in force and not a set of built-in defaults.
        EXPECT_EQ(o.black_threshold, 7) << c.what;
    }
}

// A profile's colour range that does not fit the display takes all of its
// colours from entry 0, whichever display it is; Update Default Options
// then writes what is in force.
TEST(NuvekConfigFiles, ColourRangePastTheDisplayTakesItsColoursFromZero)
{
    struct RangeCase {
        std::vector<std::string> arguments; // the profile
        int begin, target;
        int want_begin, want_target;
    };
    // The limit is begin + target against the display's colours. 16 + 240 = 256 just fits and is
    // kept; 1 + 256 = 257 is one too many. 100 + 200 = 300 becomes 256 from 0, so the count is
    // raised to the full display and not kept at 200. With /1, 4 + 8 = 12 fits 16.
    const RangeCase cases[] = {
        {{}, 255, 256, 0, 256}, {{}, 16, 256, 0, 256},  {{}, 100, 200, 0, 256}, {{}, 1, 256, 0, 256},
        {{}, 16, 240, 16, 240}, {{"/1"}, 255, 256, 0, 16}, {{"/1"}, 16, 256, 0, 16}, {{"/1"}, 4, 8, 4, 8},
        {{"/2"}, 255, 256, 0, 2},
    };
    for (const RangeCase& c : cases) {
        testkit::TempDir dir;
        ConfigRecord record = standard_config();
        for (DisplayProfile p : {DisplayProfile::normal, DisplayProfile::colors_16, DisplayProfile::colors_2}) {
            OptionSet o = record.options(p);
            o.begin_location = static_cast<std::int16_t>(c.begin);
            o.target_size = static_cast<std::int16_t>(c.target);
            record.set_options(p, o);
        }
        write_config_file(dir, record);
        const NuvekRun run = run_nuvek(dir, "key Enter Alt-U Ctrl-X\n", c.arguments);
        const std::string what = (c.arguments.empty() ? "" : c.arguments[0]) + " " + std::to_string(c.target) +
                                 " from " + std::to_string(c.begin);
        ASSERT_EQ(run.result.status, 0) << what << run.result.output;
        // Has to name the slot the program picks for the same argument, since the other two still
        // hold the range as it was written above.
        const DisplayProfile slot = c.arguments.empty()          ? DisplayProfile::normal
                                    : c.arguments[0] == "/1" ? DisplayProfile::colors_16
                                                             : DisplayProfile::colors_2;
        const OptionSet written = read_config_file(dir).options(slot);
        EXPECT_EQ(written.begin_location, c.want_begin) << what;
        EXPECT_EQ(written.target_size, c.want_target) << what;
    }
}

// Update Default Options where NUVEK.CFG lies on a read-only file system
// (a private mount namespace, where one can be made): the critical-error
// window for drive C, then the error window -4; the file stays as it was.
TEST(NuvekConfigFiles, UpdateOnAReadOnlyDiskReportsItAndKeepsTheFile)
{
    // Tries the namespace with a command that does nothing. The -r option maps the user to root
    // inside it, which mounting needs, and -m keeps the mounts out of the rest of the system.
    if (testkit::run_shell("unshare -rm true 2>/dev/null").status != 0)
        GTEST_SKIP() << "no private mount namespace here";
    testkit::TempDir dir;
    // Only this subdirectory becomes read-only; the script and the snapshot lie beside it, where
    // the program can still write.
    std::filesystem::create_directory(dir.path() / "cfg");
    ConfigRecord record = standard_config();
    OptionSet changed = record.options(DisplayProfile::normal);
    changed.target_size = 100; // different from what the program would write
    record.set_options(DisplayProfile::normal, changed);
    const std::string cfg = dir.file("cfg");
    testkit::write_file(cfg + "/NUVEK.CFG", bytes_of(record));
    // The snapshot is taken while the critical-error window is open. The Enter after it answers
    // that window, the next one the error window, and Ctrl-X then ends the program.
    testkit::write_text(dir.file("run.script"), "key Enter\nkey Alt-U\nwait 10\nsnapshot critical.ppm\nkey Enter\n"
                                                "key Enter\nkey Ctrl-X\n");
    // The directory is first bound onto itself because only a mount point can be remounted
    // read-only. The && chain keeps nuvek from starting if a mount fails, and 2>&1 puts the trace
    // and any mount error into the one output examined below.
    const auto run = testkit::run_shell(
        "cd '" + dir.path().string() + "' && unshare -rm sh -c 'mount --bind cfg cfg && mount -o remount,ro,bind cfg && "
        "NUVEKCFG=cfg NUVEK_HEADLESS=1 NUVEK_TRACE=1 NUVEK_SCRIPT=run.script \"" + testkit::program_path("nuvek") +
        "\"' 2>&1");
    // Comes before the status check, so that a system that refuses the mount skips the test
    // instead of failing it.
    if (run.output.find("mount:") != std::string::npos)
        GTEST_SKIP() << "can't mount here: " << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    // The two trace lines must be adjacent: the error window belongs to this command, with no
    // other traced event between them.
    EXPECT_NE(run.output.find("command: Update Default Options\nerror window: -4\n"), std::string::npos) << run.output;
    EXPECT_EQ(testkit::read_file(cfg + "/NUVEK.CFG"), bytes_of(record));
    // The critical-error window: its title band in the frame colour across the middle.
    const Snapshot shot = read_snapshot(dir.file("critical.ppm"));
    // The loop reads column 320 as the middle of the screen, which holds only for a width of 640.
    ASSERT_EQ(shot.width, 640);
    int red_rows = 0;
    for (int y = 150; y < 330; ++y)
        red_rows += shot.at(320, y) == std::array<int, 3>{170, 0, 0};
    // A frame line is only a few rows thick, so more than 10 matching rows in that column means a
    // filled band and not just the window's border.
    EXPECT_GT(red_rows, 10) << "no window title band in the middle";
}

} // namespace
