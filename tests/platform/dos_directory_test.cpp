// Directories of the simulated PC: reading, existence and configured drives.
#include "platform/dos_directory.h"
#include "platform/dos_files.h"
#include "tests/testkit/testkit.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using testkit::TempDir;

namespace {

// Name and kind must both match, the name in its exact case. A false result can therefore also
// mean that the name is there as the other kind.
bool listed(const std::vector<DosDirectoryEntry>& entries, const std::string& name, bool directory)
{
    return std::any_of(entries.begin(), entries.end(), [&](const DosDirectoryEntry& entry) {
        return entry.name == name && entry.directory == directory;
    });
}

} // namespace

TEST(DosDirectory, ReadsEveryEntryAndTestsEachOne)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "Sub.Dir");
    testkit::write_text(dir.file("Photo.tga"), "x");
    testkit::write_text(dir.file(".hidden"), "x");
    std::filesystem::create_directory_symlink(dir.path() / "Sub.Dir", dir.path() / "link");
    // The target is never created, so this link leads nowhere and must be left out of the listing.
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "dangling");

    std::vector<DosDirectoryEntry> entries;
    ASSERT_EQ(dos_read_directory(dir.path().string(), entries), 0);
    EXPECT_TRUE(listed(entries, "..", true));
    EXPECT_TRUE(listed(entries, "Sub.Dir", true));
    EXPECT_TRUE(listed(entries, "link", true)) << "a link to a directory is a directory";
    EXPECT_TRUE(listed(entries, "Photo.tga", false));
    EXPECT_TRUE(listed(entries, ".hidden", false)) << "hiding is the selector's business";
    EXPECT_FALSE(listed(entries, ".", true));
    EXPECT_FALSE(listed(entries, "dangling", false));
    // The five are "..", Sub.Dir, link, Photo.tga and .hidden. The count also rules out the
    // dangling link being listed as a directory, which the check above doesn't cover.
    EXPECT_EQ(entries.size(), 5u);

    // The DOS-name rules hold: another case and the other separator.
    ASSERT_EQ(dos_read_directory(dir.path().string() + "\\SUB.DIR", entries), 0);
    // An empty directory still lists "..", and the five entries of the earlier read have been
    // replaced, not added to.
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(dos_read_directory(dir.file("missing"), entries), dos_error_path_not_found);
    // A failed read clears the list, so a caller can't mistake old entries for new ones.
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(dos_read_directory(dir.file("Photo.tga"), entries), dos_error_path_not_found);
}

TEST(DosDirectory, FindsDirectoriesWithoutChangingTheCurrentOne)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "Images");
    testkit::write_text(dir.file("file.tga"), "x");
    // Taken before the lookups, so that a working directory moved by a successful or a failed one
    // shows up below.
    const auto before = std::filesystem::current_path();
    EXPECT_EQ(dos_find_directory(dir.file("IMAGES")), dir.file("Images")) << "spelled as on disk";
    EXPECT_FALSE(dos_find_directory(dir.file("file.tga")));
    EXPECT_FALSE(dos_find_directory(dir.file("nothing")));
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(dos_current_directory(), before.string());
}

TEST(DosDirectory, DrivesOnlyWhenMappingsAreConfigured)
{
    TempDir dir;
    // The environment belongs to the whole process, so values set outside this test would change
    // the lists expected here.
    unsetenv("NUVEK_DRIVES");
    unsetenv("NUVEK_CURRENT_DRIVE");
    EXPECT_TRUE(dos_configured_drives().empty());
    setenv("NUVEK_DRIVES", ("E=" + dir.path().string() + ";A=" + dir.path().string()).c_str(), 1);
    // Drives are numbered from 1 and come back in ascending order, though E was configured before
    // A. C has no mapping here and is listed as the current drive.
    EXPECT_EQ(dos_configured_drives(), (std::vector<int>{1, 3, 5})) << "A, the current drive C, and E";
    EXPECT_EQ(dos_find_directory("e:"), dir.path().string());
    EXPECT_FALSE(dos_find_directory("G:"));
    unsetenv("NUVEK_DRIVES");
}
