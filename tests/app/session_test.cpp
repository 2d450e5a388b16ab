// nuvek run headless on scripts: the About window at start, every menu item
// reached by its hot letter and by its key with the command it runs (and the
// error window that command shows before images load), the bar's key, the
// menu colours, Ctrl-X and Exit.
#include "tests/app/nuvek_runs.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

// One item: the keys that reach it, the trace it leaves.
struct ItemCase {
    std::string keys;     // script key names, space-separated
    std::string command;  // "" when nothing runs
    int error;            // the error window, 0 for none
};

std::vector<std::string> expected_trace(const std::vector<ItemCase>& items)
{
    std::vector<std::string> trace;
    for (const ItemCase& item : items) {
        if (!item.command.empty())
            trace.push_back("command: " + item.command);
        if (item.error != 0)
            trace.push_back("error window: " + std::to_string(item.error));
    }
    return trace;
}

// Enter for the About window and for each error window shown once start-up
// is done, each item, then Enter for the window it may have opened, then
// Ctrl-X. With a directory for shots, the screen is taken as before.ppm
// once start-up is done and as after.ppm after the last item.
NuvekRun run_items(const std::vector<ItemCase>& items, const std::vector<std::string>& arguments = {},
                   const std::map<std::string, std::string>& board = {}, std::size_t startup_windows = 0,
                   const std::string& shots = "")
{
    testkit::TempDir dir;
    ConfigRecord record = standard_config();
    record.set_word(config_frame_buffer_offset, 1);
    write_config_file(dir, record);
    std::string script = "key Enter\n";
    for (std::size_t i = 0; i < startup_windows; ++i)
        script += "key Enter\n";
    if (!shots.empty())
        script += "snapshot " + shots + "/before.ppm\n";
    for (const ItemCase& item : items)
        script += "key " + item.keys + "\nkey Enter\n";
    if (!shots.empty())
        script += "snapshot " + shots + "/after.ppm\n";
    script += "key Ctrl-X\n";
    return run_nuvek(dir, script, arguments, board);
}

void expect_items(const std::vector<ItemCase>& items, const std::vector<std::string>& arguments = {},
                  const std::map<std::string, std::string>& board = {},
                  const std::vector<std::string>& first = {}, const std::string& shots = "")
{
    std::size_t startup_windows = 0;
    for (const std::string& line : first)
        startup_windows += line.rfind("error window", 0) == 0 ? 1 : 0;
    const NuvekRun run = run_items(items, arguments, board, startup_windows, shots);
    EXPECT_EQ(run.result.status, 0) << run.result.output << run.result.errors;
    std::vector<std::string> expected = first;
    for (const std::string& line : expected_trace(items))
        expected.push_back(line);
    EXPECT_EQ(run.trace, expected);
}

constexpr int no_image = -8, nothing_to_save = -7;

TEST(NuvekMenus, FileItemsByLetterAndKey)
{
    expect_items({
        // The load commands open the file selector; Esc cancels it, silently.
        {"Alt-F L Esc", "Load image", 0},
        {"Alt-F R Esc", "Reload current", 0},
        {"Alt-F S", "Save as", nothing_to_save},
        // "a" of Save and "A" of About: the last item matching wins.
        {"Alt-F A", "About", 0},
        {"Alt-F P Esc", "Preview image", 0},
        {"Alt-L Esc", "Load image", 0},
        {"Ctrl-L Esc", "Reload current", 0},
        {"Alt-S", "Save as", nothing_to_save},
        {"Ctrl-S", "Save", nothing_to_save},
        {"Alt-F9 Esc", "Preview image", 0},
        {"Ctrl-A", "About", 0},
    });
}

TEST(NuvekMenus, OptionsItemsByLetterAndKey)
{
    expect_items({
        {"Alt-O R", "Reduction Method", 0},
        {"Alt-O H Esc", "Threshold/Combine", 0},
        {"Alt-O C Esc", "Target Colorspace", 0},
        {"Alt-O P", "Palette Sorting", 0},
        {"Alt-O D", "Dither Options", 0},
        {"Alt-O T", "Preset KessaDither", 0},
        {"Alt-O V", "Preset VGA 240", 0},
        {"Alt-O G", "Preset VGA 256", 0},
        {"Alt-O B", "Toggle Background", 0},
        {"Alt-O E", "Set Save Type", 0},
        {"Alt-O Y", "Set Rotate Type", 0},
        {"Alt-O O", "Options Summary", 0},
        {"Alt-O U", "Update Default Options", 0},
        {"Alt-O S Esc", "Save Options", 0},
        {"Alt-O L Esc", "Load Options", 0},
        {"Alt-R", "Reduction Method", 0},
        {"Alt-H Esc", "Threshold/Combine", 0},
        {"Alt-C Esc", "Target Colorspace", 0},
        {"Alt-Z", "Palette Sorting", 0},
        {"Alt-D", "Dither Options", 0},
        {"Alt-T", "Preset KessaDither", 0},
        {"Alt-V", "Preset VGA 240", 0},
        {"Alt-G", "Preset VGA 256", 0},
        {"Alt-Q", "Toggle Background", 0},
        {"Alt-W", "Set Save Type", 0},
        {"Alt-Y", "Set Rotate Type", 0},
        {"Ctrl-O", "Options Summary", 0},
        {"Alt-U", "Update Default Options", 0},
        {"F1 Esc", "Save Options", 0},
        {"F2 Esc", "Load Options", 0},
    });
}

TEST(NuvekMenus, PaletteItemsRefuseWithoutAnImage)
{
    // The error tone only: no window, and the screen's colours stay.
    const testkit::TempDir shots;

    expect_items({
        {"Alt-P N", "Negate Palette", 0},
        {"Alt-P D", "Decr. Brightness", 0},
        {"Alt-P I", "Incr. Brightness", 0},
        // "E" of Edit Palette and "e" of Decr. Contrast: the last one wins.
        {"Alt-P E", "Decr. Contrast", 0},
        {"Alt-P C", "Incr. Contrast", 0},
        {"Alt-P P", "Push Palette", 0},
        {"Alt-P O", "Pop Palette", 0},
        {"Alt-P R", "Restore Original", 0},
        {"Alt-E", "Edit Palette", 0},
        {"Alt-N", "Negate Palette", 0},
        {"F5", "Decr. Brightness", 0},
        {"F6", "Incr. Brightness", 0},
        {"F7", "Decr. Contrast", 0},
        {"F8", "Incr. Contrast", 0},
        {"F9", "Push Palette", 0},
        {"F10", "Pop Palette", 0},
        {"Alt-F10", "Restore Original", 0},
    }, {}, {}, {}, shots.path().string());
    // The bar and the screen above the mouse cursor, which shows at the
    // centre only once the first key has been read.
    const Snapshot before = read_snapshot(shots.file("before.ppm"));
    const Snapshot after = read_snapshot(shots.file("after.ppm"));
    ASSERT_EQ(before.width, 640);
    ASSERT_EQ(after.height, before.height);
    const auto above_cursor = static_cast<std::ptrdiff_t>(200 * 640 * 3);
    EXPECT_TRUE(std::equal(before.rgb.begin(), before.rgb.begin() + above_cursor, after.rgb.begin()))
        << "the palette changed";
}

TEST(NuvekMenus, MiscItemsByLetterAndKey)
{
    expect_items({
        {"Alt-M V", "View Image Info.", no_image},
        {"Alt-M R", "Reset Menu Colors", 0},
        {"Alt-M E", "Emergency Bail-Out", 0},
        {"Alt-M S", "Scrollbars Visible", 0},
        {"Alt-M C", "Mouse Cursor Visible", 0},
        {"Alt-M B", "Scroll Frame Buffer", 0},
        {"Alt-I", "View Image Info.", no_image},
        {"Alt-F3", "Reset Menu Colors", 0},
        {"Ctrl-F3", "Emergency Bail-Out", 0},
        {"F4", "Scrollbars Visible", 0},
        {"Alt-F4", "Mouse Cursor Visible", 0},
        {"Alt-B", "Scroll Frame Buffer", 0},
        {"Alt-M M", "Menubar Visible", 0},
    });
}

TEST(NuvekMenus, ListsOfOtherDisplaysLeaveTheirKeysDead)
{
    // 16 colours: no VGA presets. 2 colours: the short Options and Palette lists.
    expect_items({{"Alt-V", "", 0}, {"Alt-G", "", 0}, {"Alt-T", "Preset KessaDither", 0}}, {"/1"});
    expect_items({{"Alt-E", "", 0},
                  {"Alt-R", "", 0},
                  {"Alt-C", "", 0},
                  {"Alt-Z", "", 0},
                  {"Alt-T", "", 0},
                  {"F5", "", 0},
                  {"F10", "", 0},
                  {"Alt-N", "Negate Palette", 0},
                  {"Alt-H Esc", "Threshold/Combine", 0},
                  {"Alt-P N", "Negate Palette", 0}},
                 {"/2"});
}

TEST(NuvekMenus, BreakKeysAndOtherKeysDoNothing)
{
    expect_items({{"Ctrl-C", "", 0}, {"Shift-Tab", "", 0}, {"Z", "", 0}, {"Up", "", 0}, {"End", "", 0}});
}

TEST(NuvekMenus, CaptureMenuOnlyWithACaptureBoard)
{
    expect_items({{"Alt-A", "", 0}, {"Alt-1", "", 0}, {"Alt-5", "", 0}});
    // The Adjust window takes every key up to Esc.
    expect_items({{"Alt-A T", "Toggle Live Mode", 0},
                  {"Alt-A G", "Grab Live Image", 0},
                  {"Alt-A A Esc", "Adjust Image Parameters", 0},
                  {"Alt-A R", "Reduce Buffer Image", 0},
                  {"Alt-A S Esc", "Save Buffer Image", 0},
                  {"Alt-1", "Toggle Live Mode", 0},
                  {"Alt-2", "Grab Live Image", 0},
                  {"Alt-3 Esc", "Adjust Image Parameters", 0},
                  {"Alt-4", "Reduce Buffer Image", 0},
                  {"Alt-5 Esc", "Save Buffer Image", 0}},
                 {}, {{"NUVEK_BOARD", "EV680"}, {"EV680", "H 1"}});
}

TEST(NuvekStart, ABoardsBadVariablesAreShownOnceStartUpIsDone)
{
    // TARGASET that names no model: "Either the TARGA or TARGASET variable is not set correctly."
    expect_items({{"Alt-A", "", 0}}, {}, {{"TARGASET", "no model"}, {"TARGA", "A D000"}}, {"error window: -13"});
    expect_items({}, {}, {{"EV680", "H 3 X"}}, {"error window: -14"});
}

TEST(NuvekStart, PictureArgumentsByTheirExtension)
{
    // Pictures of the load types that are not there: "Could not open file."
    expect_items({}, {"photo.tga"}, {}, {"command: Load image argument", "error window: -3"});
    expect_items({}, {"/home/me/Photo.Tif"}, {}, {"command: Load image argument", "error window: -3"});
    expect_items({}, {"--", "/fotos/a.PIX"}, {}, {"command: Load image argument", "error window: -3"});
    for (const char* photo : {"photo.png", "photo.jpg", "Photo.JPEG"})
        expect_items({}, {photo}, {}, {"command: Load image argument", "error window: -3"});
    // ... and so are names of other types, or of none, that are not there.
    for (const char* missing : {"nothere", "nothere.xyz", "photo.pcx"})
        expect_items({}, {missing}, {}, {"command: Load image argument", "error window: -3"});
    // A file that is there but of no load type: "Image is of an unsupported type."
    testkit::TempDir dir;
    write_config_file(dir, standard_config());
    for (const char* present : {"photo.pcx", "photo"}) {
        testkit::write_text(dir.file(present), "no picture");
        const NuvekRun run = run_nuvek(dir, "key Enter\nkey Enter\nkey Ctrl-X\n", {present});
        EXPECT_EQ(run.trace, (std::vector<std::string>{"command: Load image argument", "error window: -5"})) << present;
    }
    // An unknown switch is no picture.
    expect_items({}, {"/Q"}, {}, {});
}

// Snapshots: the About window over the bar at start, the bar's strip, the
// menu colours.
class NuvekScreens : public ::testing::Test {
protected:
    testkit::TempDir dir;
    NuvekRun run(const std::string& script, const std::vector<std::string>& arguments = {})
    {
        write_config_file(dir, standard_config());
        return run_nuvek(dir, script, arguments);
    }
    Snapshot shot(const char* name) { return read_snapshot(dir.file(name)); }
};

using Rgb = std::array<int, 3>;
constexpr Rgb black{0, 0, 0}, blue{0, 0, 170}, red{170, 0, 0}, cyan{0, 170, 170};

TEST_F(NuvekScreens, AboutWindowAtStartEndsOnAKey)
{
    const NuvekRun r = run("wait 10\nsnapshot about.ppm\nkey Enter\nsnapshot after.ppm\nkey Ctrl-X\n");
    ASSERT_EQ(r.result.status, 0) << r.result.output;
    const Snapshot about = shot("about.ppm");
    ASSERT_EQ(about.width, 640);
    ASSERT_EQ(about.height, 480);
    EXPECT_EQ(about.at(2, 2), cyan) << "the bar";
    EXPECT_EQ(about.at(2, 100), blue) << "the cleared screen";
    // The box is centred: its title band in the frame colour, its body in the fill colour.
    int band = -1;
    for (int y = 100; y < 240 && band < 0; ++y)
        if (about.at(320, y) == red)
            band = y;
    ASSERT_GE(band, 0) << "no title band on the centre column";
    EXPECT_EQ(about.at(320, band + 20), cyan);
    const Snapshot after = shot("after.ppm");
    EXPECT_EQ(after.at(320, band + 20), blue) << "the About window stays after its key";
}

TEST_F(NuvekScreens, BarKeyHidesAndShowsTheBar)
{
    const NuvekRun r = run("key Enter\nkey F3\nwait 10\nsnapshot hidden.ppm\nkey F3\nwait 10\nsnapshot shown.ppm\nkey Ctrl-X\n");
    ASSERT_EQ(r.result.status, 0) << r.result.output;
    EXPECT_EQ(shot("hidden.ppm").at(2, 2), blue);
    EXPECT_EQ(shot("shown.ppm").at(2, 2), cyan);
}

TEST_F(NuvekScreens, ResetMenuColorsThenEmergencyBailOut)
{
    const NuvekRun r = run("key Enter\nkey Alt-F3\nwait 10\nsnapshot reset.ppm\nkey Ctrl-F3\nwait 10\nsnapshot bail.ppm\n"
                           "key Ctrl-X\n");
    ASSERT_EQ(r.result.status, 0) << r.result.output;
    // The default VGA palette: entry 0 black is darkest, the bar takes the
    // middle brightness, its titles the darkest entry.
    const Snapshot reset = shot("reset.ppm");
    EXPECT_NE(reset.at(2, 2), cyan);
    EXPECT_EQ(reset.at(10, 6), black) << "the first title's text";
    const Snapshot bail = shot("bail.ppm");
    EXPECT_EQ(bail.at(2, 2), cyan) << "the standard colours and the default menu colours";
}

TEST_F(NuvekScreens, ProfilesSelectTheirModes)
{
    const NuvekRun r = run("key Enter\nwait 10\nsnapshot two.ppm\nkey Ctrl-X\n", {"/1", "/2"});
    ASSERT_EQ(r.result.status, 0) << r.result.output;
    const Snapshot two = shot("two.ppm");
    EXPECT_EQ(two.width, 640);
    EXPECT_EQ(two.height, 480);
    EXPECT_EQ(two.at(2, 2), (Rgb{255, 255, 255})) << "the bar in colour 1";
    EXPECT_EQ(two.at(2, 100), black);
}

TEST(NuvekExit, CloseButtonWithAPullDownOpenRunsExit)
{
    // The close request closes the Misc. menu and Exit follows at once, so
    // the V after it (View Image Info. in that menu) is never read.
    testkit::TempDir dir;
    write_config_file(dir, standard_config());
    const NuvekRun run = run_nuvek(dir, "key Enter\nkey Alt-M\nclose\nkey V\nkey Enter\nkey Ctrl-X\n");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.trace, (std::vector<std::string>{"command: Exit"}));
}

TEST(NuvekExit, TooLittleMemoryForTheEngineOrThePaletteStacks)
{
    // The engine's colour table (32768 cells of 4 bytes) and spot mask come
    // first from the budget, then the palette stacks' row buffers.
    constexpr int engine_bytes = 32768 * 4 + 4096;
    struct MemoryCase {
        std::string memory;
        int code;
    };
    // 64K can't hold the engine's buffers; with 1 KiB over them the first
    // stack's row buffer takes it and the second stack can't be made.
    const MemoryCase cases[] = {{"64K", 0}, {std::to_string(engine_bytes - 1), 0}, {std::to_string(engine_bytes + 1024), 3}};
    for (const MemoryCase& c : cases) {
        testkit::TempDir dir;
        ConfigRecord record = standard_config();
        record.set_word(config_use_ems_offset, 0);
        write_config_file(dir, record);
        const NuvekRun run = run_nuvek(dir, "key Enter\nkey Ctrl-X\n", {}, {{"NUVEK_MEMORY", c.memory}});
        EXPECT_EQ(run.result.status, 1) << c.memory;
        EXPECT_EQ(run.result.output,
                  "You do not have enough DOS memory to run NUVEK(tm) (code = " + std::to_string(c.code) + ").\n")
            << c.memory;
    }
}

TEST(NuvekExit, EndsAtOnceWithAnUnchangedImage)
{
    testkit::TempDir dir;
    write_config_file(dir, standard_config());
    const NuvekRun run = run_nuvek(dir, "key Enter\nkey Alt-X\nkey Ctrl-X\n");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.trace, (std::vector<std::string>{"command: Exit"}));
    EXPECT_NE(run.result.output.find("Have a pleasant day."), std::string::npos);
}

} // namespace

namespace {

// Signals from outside: the interrupt (Ctrl-C at the terminal) is ignored;
// a terminating signal ends the run and its swap files go with it.
TEST(NuvekSignals, InterruptIgnoredTerminationRemovesSwapFiles)
{
    testkit::TempDir dir;
    ConfigRecord record = standard_config();
    record.set_word(config_use_ems_offset, 0);
    write_config_file(dir, record);
    std::filesystem::create_directory(dir.path() / "tmp");
    testkit::write_text(dir.file("long.script"), "key Enter\nwait 20000\nkey Ctrl-X\n");
    // Little memory (the engine's buffers and 200K), no EMS: the palette
    // stacks go to a swap file.
    const std::string start = "cd '" + dir.path().string() + "'; NUVEKCFG=. TMPDIR='" + dir.file("tmp") +
                              "' NUVEK_MEMORY=332K NUVEK_HEADLESS=1 NUVEK_SCRIPT=long.script '" +
                              testkit::program_path("nuvek") + "' >out.txt 2>&1 & pid=$!; ";
    for (const char* signal : {"TERM", "HUP"}) {
        const auto run = testkit::run_shell(
            start + "for i in $(seq 200); do [ -n \"$(find tmp -name 'VM*')\" ] && break; sleep 0.05; done; "
                    "find tmp -name 'VM*' | wc -l; kill -INT $pid; sleep 0.3; kill -0 $pid && echo alive; kill -" +
            signal + " $pid; wait $pid; echo status $?; find tmp -mindepth 1 | wc -l");
        EXPECT_EQ(run.output, "1\nalive\nstatus " + std::to_string(128 + (std::string(signal) == "TERM" ? 15 : 1)) +
                                  "\n0\n")
            << signal;
    }
}

// A run killed outright leaves its swap directory behind; the next start
// removes it, but never another host's or a live run's.
TEST(NuvekSignals, SwapDirectoryOfAKilledRunGoesAtTheNextStart)
{
    testkit::TempDir dir;
    ConfigRecord record = standard_config();
    record.set_word(config_use_ems_offset, 0);
    write_config_file(dir, record);
    const std::string tmp = dir.file("tmp");
    std::filesystem::create_directory(tmp);
    testkit::write_text(dir.file("long.script"), "key Enter\nwait 20000\nkey Ctrl-X\n");
    const auto killed = testkit::run_shell(
        "cd '" + dir.path().string() + "'; NUVEKCFG=. TMPDIR='" + tmp +
        "' NUVEK_MEMORY=332K NUVEK_HEADLESS=1 NUVEK_SCRIPT=long.script '" + testkit::program_path("nuvek") +
        "' >out.txt 2>&1 & pid=$!; for i in $(seq 200); do [ -n \"$(find tmp -name 'VM*')\" ] && break; sleep 0.05; "
        "done; kill -KILL $pid; wait $pid; echo $pid; find tmp -name 'VM*' | wc -l");
    std::istringstream words(killed.output);
    long dead_pid = 0;
    int left = 0;
    words >> dead_pid >> left;
    ASSERT_GT(left, 0) << killed.output;

    // Directories of the same form: this test's own (a live run) and one of
    // another host whose process number is gone here.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string host_name(host, strnlen(host, 64));
    std::replace(host_name.begin(), host_name.end(), '/', '_');
    const std::string live = "nuvek-" + std::to_string(getpid()) + "-" + host_name + "-live01";
    const std::string other = "nuvek-" + std::to_string(dead_pid) + "-not" + host_name + "-other1";
    for (const std::string& name : {live, other}) {
        std::filesystem::create_directory(tmp + "/" + name);
        testkit::write_text(tmp + "/" + name + "/VM0", "swap");
    }

    const NuvekRun run = run_nuvek(dir, "key Enter\nkey Ctrl-X\n", {}, {{"TMPDIR", tmp}});
    EXPECT_EQ(run.result.status, 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp))
        names.push_back(entry.path().filename().string());
    // Sorted as text, the two kept names come in either order: the process
    // numbers differ in length from run to run.
    std::vector<std::string> kept{live, other};
    std::sort(names.begin(), names.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names, kept);
}

} // namespace
