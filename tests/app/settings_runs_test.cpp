// nuvek with a setting of the simulated PC that can't be read: it stops
// before it does anything, with one line naming the setting and its value,
// as it does for a byte count it can't read.
#include "tests/testkit/testkit.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(NuvekSettings, UnreadableSettingStopsTheProgramBeforeItDoesAnything)
{
    const std::pair<const char*, const char*> cases[] = {
        {"NUVEK_EMS_FRAME", "ZZZZ"},      {"NUVEK_EMS_FRAME", "12345"},  {"NUVEK_EMS_FRAME", "D000x"},
        {"NUVEK_BOARD", "BOGUS"},         {"NUVEK_BOARD", "EV680 XYZ"},  {"NUVEK_DRIVES", "garbage"},
        {"NUVEK_DRIVES", "D=/tmp;E"},     {"NUVEK_DRIVES", "9=/tmp"},    {"NUVEK_CURRENT_DRIVE", "9"},
        {"NUVEK_CURRENT_DRIVE", "CD"},    {"NUVEK_OPTION_ROMS", "zz"},   {"NUVEK_OPTION_ROMS", "C800:16,D000:200"},
        {"NUVEK_MEMORY", "lots"}, // the byte count, for the same form
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(std::string(name) + "=" + value);
        testkit::TempDir config, temporary;
        const testkit::RunResult run = testkit::run_program(
            "nuvek", {}, config.path().string(),
            {{"NUVEK_HEADLESS", "1"}, {"NUVEKCFG", config.path().string()}, {"TMPDIR", temporary.path().string()},
             {name, value}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors.rfind(std::string(name) + "=" + value + " cannot be read: ", 0), 0u) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(std::filesystem::is_empty(temporary.path())) << "no private directory made";
        EXPECT_TRUE(std::filesystem::is_empty(config.path())) << "no configuration written";
    }
}

} // namespace
