// nvmenu run headless from a script given as NUVEK_SCRIPT, as a user's
// session would go: from start to the Quit item, every event in order.
#include "tests/testkit/testkit.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(MenuProgram, ScriptedSessionFromStartToQuit)
{
    const char* bin = std::getenv("NUVEK_BIN");
    ASSERT_NE(bin, nullptr);
    const std::string program = (std::filesystem::path(bin).parent_path() / "tests" / "nvmenu").string();
    testkit::TempDir dir;
    // Alt-F opens File on its first item, so Down Enter picks item 1 and, in the last line, Up
    // wraps round to Quit, item 3. The waits keep the click on the title apart from the click on
    // the item.
    testkit::write_text(dir.file("session.txt"), "key Alt-F Down Enter\n"
                                                 "key Ctrl-G Alt-Z F3 F3\n"
                                                 "moveto 60 5\nclick left\nwait 30\nmoveto 60 20\nclick left\nwait 30\n"
                                                 "moveto 300 300\nclick right\nwait 30\n"
                                                 "key Alt-F Up Enter\n");
    const testkit::RunResult run = testkit::run_program(
        program, {"8"}, dir.path().string(),
        {{"NUVEK_SCRIPT", dir.file("session.txt")}, {"NUVEK_HEADLESS", "1"}, {"NUVEK_MOUSE", ""}});
    EXPECT_EQ(run.status, 0) << run.errors;
    // Compared as one string, so a missing, extra or misplaced event fails. Ctrl-G and the two
    // clicks on Options both choose Grid, hence "choice 1 0" twice; F3 gives hidden and shown but
    // no key line.
    EXPECT_EQ(run.output, "ready mouse 1\n"
                          "choice 0 1\n"
                          "choice 1 0\n"
                          "key 2C00\n"
                          "hidden\n"
                          "shown\n"
                          "choice 1 0\n"
                          "mouse 300 300 2\n"
                          "choice 0 3\n");
}

} // namespace
