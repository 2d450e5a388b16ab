// Temporary files of replacing files: none is left by a signal, a write past
// a file-size limit fails instead of killing the program, and one left by a
// killed run is removed by the next save of that name on the same host.
#include "platform/dos_files.h"
#include "tests/testkit/testkit.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testkit::TempDir;

namespace {

// A directory is read in no particular order, so the names are sorted to let tests compare whole
// lists and rely on positions.
std::vector<std::string> names_in(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string this_host()
{
    // The last byte is never offered to gethostname and stays zero, because a name cut to fit may
    // come without its terminator.
    char buffer[256] = {};
    gethostname(buffer, sizeof buffer - 1);
    return buffer;
}

// A child that opens a replacing file over "keep.gif", writes into it, says
// so on the pipe and waits to be ended.
pid_t start_writer(const TempDir& dir)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        // Some of the signals sent later dump core by default; a limit of zero keeps the child
        // from leaving a core file.
        struct rlimit no_core {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        int handle = dos_create_replacing(dir.file("keep.gif"));
        if (handle < 0 || !dos_write_exact(handle, "half", 4))
            _exit(2);
        // Sent after the write, so once the parent reads it the temporary file exists and holds
        // data. A signal sent earlier could miss the file and prove nothing.
        if (write(ready[1], "r", 1) != 1)
            _exit(2);
        // pause returns whenever a handler has run, so without the loop the child could go on past
        // this point.
        for (;;)
            pause();
    }
    // The parent must give up its own write end. Otherwise a child that fails before reporting
    // would leave the read below waiting forever instead of seeing the end of the pipe.
    close(ready[1]);
    char byte = 0;
    bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!started) {
        waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

// A process id that is not in use: a child that has ended and been reaped.
pid_t gone_pid()
{
    pid_t child = fork();
    // _exit leaves without running the test program's exit handlers or flushing its copied output
    // buffers a second time.
    if (child == 0)
        _exit(0);
    // Until it is reaped, an ended child keeps its process id and would still look alive to a
    // check by id.
    waitpid(child, nullptr, 0);
    return child;
}

struct SignalCase {
    const char* name;
    int signal_number;
};

// Found by GoogleTest through its name and signature, so a failure prints the case's name instead
// of the bytes of the struct.
void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class SignalCleanupTest : public testing::TestWithParam<SignalCase> {};

} // namespace

TEST_P(SignalCleanupTest, TemporaryFileGoesAndTheSignalEndsTheRun)
{
    TempDir dir;
    testkit::write_text(dir.file("keep.gif"), "old contents");
    pid_t child = start_writer(dir);
    ASSERT_GT(child, 0);
    // The two are keep.gif and the temporary file next to it.
    EXPECT_EQ(names_in(dir.path()).size(), 2u);
    kill(child, GetParam().signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The run must end by the signal itself, not by an ordinary exit after cleaning up, so that
    // whoever started the program sees the true cause. WTERMSIG has a meaning only when this
    // holds.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam().signal_number);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"keep.gif"});
    EXPECT_EQ(testkit::read_file(dir.file("keep.gif")).size(), 12u);
}

// These signals end a process by default and can be caught, which cleaning up requires. SIGKILL
// can't be, so what it leaves behind is a matter for the next save, tested below.
INSTANTIATE_TEST_SUITE_P(Signals, SignalCleanupTest,
                         testing::Values(SignalCase{"Terminate", SIGTERM}, SignalCase{"CpuLimit", SIGXCPU},
                                         SignalCase{"Alarm", SIGALRM}, SignalCase{"VirtualTimer", SIGVTALRM},
                                         SignalCase{"Profiler", SIGPROF}, SignalCase{"User1", SIGUSR1},
                                         SignalCase{"User2", SIGUSR2}),
                         [](const testing::TestParamInfo<SignalCase>& case_info) { return std::string(case_info.param.name); });

TEST(ReplacingFiles, WritePastTheFileSizeLimitFailsAndTheProgramGoesOn)
{
    TempDir dir;
    testkit::write_text(dir.file("keep.gif"), "old contents");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Limits are set in the child, so the test program keeps its own. Lowering the soft limit
        // to 100 bytes is enough to refuse part of the 300.
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &limit);
        int handle = dos_create_replacing(dir.file("keep.gif"));
        if (handle < 0)
            _exit(2);
        std::vector<char> bytes(300, 'x');
        bool refused = !dos_write_exact(handle, bytes.data(), bytes.size());
        // The file is already at its limit, so even one byte fails. The SIGXFSZ that goes with it
        // would by default have ended the child before it got here.
        bool refused_again = dos_write(handle, bytes.data(), 1) < 0 && errno == EFBIG;
        dos_discard(handle);
        // The codes tell the outcomes apart: 2 means the file couldn't be opened, 3 that a write
        // past the limit wasn't refused as expected.
        _exit(refused && refused_again ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"keep.gif"});
}

TEST(ReplacingFiles, ProgramAtAFileSizeLimitReportsTheFailedWrite)
{
    // A 300 x 300 picture is 270 KiB; the limit allows 128 blocks (64 or
    // 128 KiB as the shell counts them).
    TempDir dir;
    testkit::write_text(dir.file("pic.tga"), "old contents");
    // The limit set by ulimit passes through exec to the program, whose exit status then becomes
    // that of the command.
    const testkit::RunResult run = testkit::run_shell(
        "cd '" + dir.path().string() + "' && ulimit -f 128 && exec '" + testkit::program_path("nvsample") +
        "' -w 300 -h 300 pic.tga");
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find("cannot write pic.tga"), std::string::npos) << run.errors;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"pic.tga"});
    EXPECT_EQ(testkit::read_file(dir.file("pic.tga")).size(), 12u);
}

TEST(ReplacingFiles, NextSaveRemovesTemporariesOfGoneRunsOfThisHostOnly)
{
    TempDir dir;
    testkit::write_text(dir.file("keep.gif"), "old contents");
    pid_t killed = start_writer(dir);
    ASSERT_GT(killed, 0);
    std::vector<std::string> while_running = names_in(dir.path());
    ASSERT_EQ(while_running.size(), 2u);
    // A dot sorts before 'k', so the temporary name comes first. It carries the id and host of the
    // process that owns it.
    const std::string& left = while_running[0];
    EXPECT_NE(left.find(".keep.gif.nvtmp-" + std::to_string(killed) + "-" + this_host() + "-"), std::string::npos)
        << left;
    // SIGKILL leaves no chance to clean up, so the file stays. Reaping the child then frees its
    // id, without which its owner would still seem to be running.
    kill(killed, SIGKILL);
    waitpid(killed, nullptr, 0);
    EXPECT_TRUE(fs::exists(dir.path() / left));

    const std::string gone = std::to_string(gone_pid());
    const std::string live = std::to_string(getpid());
    // Each name fails at least one condition for removal: the same target name, this host, and an
    // owner that is gone.
    const std::vector<std::string> kept = {
        ".keep.gif.nvtmp-" + gone + "-other" + this_host() + "-abcdef", // another host's
        ".keep.gif.nvtmp-" + gone + "-abcdef",                          // no host in the name
        ".keep.gif.nvtmp-" + live + "-" + this_host() + "-abcdef",      // a live run's
        ".other.gif.nvtmp-" + gone + "-" + this_host() + "-abcdef",     // another name's
        ".keep.gif.nvtmp-abcdef",                                       // made before names held an owner
    };
    for (const std::string& name : kept)
        testkit::write_text(dir.file(name), "x");
    // This one meets all the conditions, so the save must remove it together with the file left by
    // the killed child.
    testkit::write_text(dir.file(".keep.gif.nvtmp-" + gone + "-" + this_host() + "-ghijkl"), "x");

    int handle = dos_create_replacing(dir.file("keep.gif"));
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(dos_write_exact(handle, "new", 3));
    EXPECT_EQ(dos_close(handle), 0);

    std::vector<std::string> expected = kept;
    expected.push_back("keep.gif");
    // The order has to match that of names_in for the lists to be equal.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir.path()), expected);
    EXPECT_EQ(testkit::read_file(dir.file("keep.gif")).size(), 3u);
}
