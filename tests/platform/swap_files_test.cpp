// Where swap files go on the host and how much room they see.
#include "platform/cleanup.h"
#include "platform/swap_files.h"
#include "tests/testkit/testkit.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

TEST(SwapPlacement, NamesMapToThePrivateDirectoryOrTheDrive)
{
    testkit::TempDir drive_d;
    setenv("NUVEK_DRIVES", ("D=" + drive_d.path().string()).c_str(), 1);
    unsetenv("NUVEK_CURRENT_DRIVE");
    const std::string private_directory = cleanup_private_directory();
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
