// Where swap files go on the host and how much room they see.
#include "platform/cleanup.h"
#include "platform/dos_files.h"
#include "platform/swap_files.h"
#include "tests/testkit/testkit.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TEST(SwapPlacement, NamesMapToThePrivateDirectoryOrTheDrive)
{
    testkit::TempDir drive_d;
    setenv("NUVEK_DRIVES", ("D=" + drive_d.path().string()).c_str(), 1);
    unsetenv("NUVEK_CURRENT_DRIVE");
    const std::string& private_directory = cleanup_private_directory();
    ASSERT_FALSE(private_directory.empty());

    struct Case {
        const char* name;
        std::string host_path;
    };
    for (const Case& c : {Case{"VM0", private_directory + "/VM0"},
                          Case{"C:VM7", private_directory + "/VM7"}, // the current drive
                          Case{"D:VM3", drive_d.file("VM3")},
                          Case{"d:VM4", drive_d.file("VM4")},
                          Case{"Q:VM1", ""},                          // no such drive
                          Case{"D:..\\VM1", ""},
                          Case{"sub/VM1", ""},
                          Case{"D:", ""}})
        EXPECT_EQ(swap_host_path(c.name), c.host_path) << c.name;
    unsetenv("NUVEK_DRIVES");
}

TEST(SwapPlacement, FreeFigureIsCappedAndUnknownForMissingDrives)
{
    unsetenv("NUVEK_SWAP_FREE");
    EXPECT_GT(swap_free_bytes('0'), 0);
    EXPECT_EQ(swap_free_bytes('Q'), -1);
    EXPECT_EQ(swap_free_bytes('?'), -1);
    setenv("NUVEK_SWAP_FREE", "64K", 1);
    EXPECT_EQ(swap_free_bytes('0'), 65536);
    unsetenv("NUVEK_SWAP_FREE");
}

TEST(SwapPlacement, CreationTruncatesALeftoverAndDeleteRemoves)
{
    // A file left by a crashed run is taken over when its name comes up.
    std::string path = swap_host_path("VM100");
    testkit::write_text(path, "left over");
    SwapFile file;
    ASSERT_EQ(swap_create("VM100", file), 0);
    EXPECT_EQ(file.host_path, path);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    swap_delete(file);
    EXPECT_EQ(file.handle, -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(swap_create("Q:VM1", file), 0);
    EXPECT_EQ(file.handle, -1);
}

TEST(SwapPlacement, FilesThatCannotBeRemovedAtExitAreNotMade)
{
    // Fill the table of files removed at exit, then ask for one more swap
    // file and one more replacing file: neither may be made unremembered.
    testkit::TempDir dir;
    std::vector<int> slots;
    for (int i = 0; i < 1000; ++i) {
        int slot = cleanup_remember_file(dir.file("held" + std::to_string(i)));
        if (slot < 0)
            break;
        slots.push_back(slot);
    }
    ASSERT_LT(slots.size(), 1000u);
    SwapFile file;
    EXPECT_EQ(swap_create("VM101", file), dos_error_too_many_files);
    EXPECT_FALSE(std::filesystem::exists(swap_host_path("VM101")));
    EXPECT_EQ(dos_create_replacing(dir.file("OUT.PCX")), dos_error_too_many_files);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    for (int slot : slots)
        cleanup_forget_file(slot);
    ASSERT_EQ(swap_create("VM101", file), 0);
    swap_delete(file);
}

TEST(SwapPlacement, AChildThatEndsLeavesItsParentsFiles)
{
    // A forked child inherits the table of files removed at exit; ended by a
    // signal or by exit, it must not take its parent's swap file or private
    // directory with it.
    const std::string& private_directory = cleanup_private_directory();
    ASSERT_FALSE(private_directory.empty());
    SwapFile file;
    ASSERT_EQ(swap_create("VM102", file), 0);
    for (const bool by_signal : {true, false}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (by_signal)
                raise(SIGTERM);
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(std::filesystem::exists(file.host_path)) << by_signal;
        EXPECT_TRUE(std::filesystem::is_directory(private_directory)) << by_signal;
    }
    swap_delete(file);
}
