// Scripted headless runs always end: every step is taken or given up in
// bounded time whatever the program is doing, and when the script is done
// the program gets the ending keys. The minimal scripts that used to stall,
// then random scripts of a fixed seed, each run under a watchdog.
#include "tests/app/nuvek_runs.h"
#include "tests/app/plain_targa.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Far beyond what a run takes: only a stalled run meets it.
constexpr int watchdog_seconds = 120;

struct ScriptCase {
    const char* what;
    int mode;
    bool picture;
    std::string script;
    std::map<std::string, std::string> environment;
    bool board = false;
};

const std::map<std::string, std::string> ev680 = {{"NUVEK_BOARD", "EV680"}, {"EV680", "A DC00 P 208"}};

// A 400 x 300 picture of colour ramps, large enough for the clicks to land
// on it.
void write_picture(const testkit::TempDir& dir)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            pixels.insert(pixels.end(), {std::uint8_t(x / 2), std::uint8_t(y * 4 / 5), std::uint8_t((x + y) / 3)});
    testkit::write_file(dir.file("photo.tga"), plain_targa(400, 300, 3, pixels));
}

// The run ended by itself: normally, or after the ending keys ran out
// (status 3) when the program still waited, never by the watchdog or a
// sanitizer.
void expect_run_ends(const ScriptCase& c)
{
    testkit::TempDir dir;
    ConfigRecord record = standard_config(c.mode);
    record.set_word(config_frame_buffer_offset, c.board ? 1 : 0);
    write_config_file(dir, record);
    std::vector<std::string> arguments;
    if (c.picture) {
        write_picture(dir);
        arguments.push_back("photo.tga");
    }
    const NuvekRun run = run_nuvek(dir, c.script, arguments, c.environment, watchdog_seconds);
    EXPECT_TRUE(run.result.status == 0 || run.result.status == 3)
        << c.what << ": status " << run.result.status << "\n" << c.script << run.result.errors;
    EXPECT_EQ(run.result.errors.find("Sanitizer"), std::string::npos) << c.what << "\n" << run.result.errors;
}

TEST(NuvekScriptedRuns, StepsTheProgramDoesNotTakeAreGivenUp)
{
    const ScriptCase cases[] = {
        // A button no loop asks about, in the main loop.
        {"mode 11, middle click", 11, false, "key Enter\nclick middle\n", {}},
        {"mode 11, middle press and release", 11, false, "key Enter\npress middle\nrelease middle\n", {}},
        // Two clicks on the picture: the second must not come before the
        // spot marking has seen the button up.
        {"mode 4, two clicks", 4, true, "key Enter\nclick left\nclick left\n", {}},
        {"mode 4, two clicks apart", 4, true, "key Enter\nclick left\nwait 50\nclick left\n", {}},
        {"mode 11, two presses", 11, true,
         "key Enter\nmoveto 300 200\npress left\nrelease left\npress left\nrelease left\n", {}},
        // A click while a dialog reads only keys.
        {"mode 2, click in Adjust Image Parameters", 2, false,
         "key Enter\nkey Alt-3\nmoveto 103 189\nclick left\nwait 68\nkey Esc\n", ev680, true},
    };
    for (const ScriptCase& c : cases)
        expect_run_ends(c);
}

// Random scripts of keys, clicks, presses, moves and short waits.
std::string random_script(std::mt19937& random, int steps)
{
    static const char* const keys[] = {"Enter", "Esc",   "Tab",   "Shift-Tab", "Up",    "Down",  "Left",  "Right",
                                       "Space", "Home",  "End",   "PgUp",      "PgDn",  "Alt-F", "Alt-O", "Alt-P",
                                       "Alt-M", "Alt-C", "Alt-1", "Alt-2",     "Alt-3", "Alt-4", "Alt-5", "Alt-L",
                                       "Alt-S", "Alt-E", "Alt-R", "Alt-D",     "Alt-T", "Ctrl-L", "F1",   "F2",
                                       "A",     "S",     "1",     "Backspace"};
    static const char* const buttons[] = {"left", "right", "middle"};
    static const char* const actions[] = {"click", "press", "release"};
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string script = "key Enter\n";
    for (int i = 0; i < steps; ++i) {
        switch (pick(4)) {
        case 0: script += std::string("key ") + keys[pick(static_cast<int>(std::size(keys)))] + "\n"; break;
        case 1: script += std::string(actions[pick(3)]) + " " + buttons[pick(3)] + "\n"; break;
        case 2: script += "moveto " + std::to_string(pick(640)) + " " + std::to_string(pick(480)) + "\n"; break;
        default: script += "wait " + std::to_string(pick(80)) + "\n"; break;
        }
    }
    return script;
}

TEST(NuvekScriptedRuns, RandomScriptsEnd)
{
    std::mt19937 random(24);
    struct Setting {
        int mode;
        bool picture;
        bool board;
    };
    const Setting settings[] = {{11, false, false}, {4, true, false}, {11, true, false}, {2, false, true},
                                {8, true, false},   {8, false, true}};
    for (const Setting& setting : settings)
        for (int n = 0; n < 2; ++n) {
            const std::string script = random_script(random, 30);
            expect_run_ends({"random", setting.mode, setting.picture, script,
                             setting.board ? ev680 : std::map<std::string, std::string>{}, setting.board});
        }
}

} // namespace
