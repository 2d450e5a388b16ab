// DOS names on the host: case-insensitive lookup, drives, replacing files.
#include "platform/dos_files.h"
#include "tests/testkit/testkit.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using testkit::TempDir;

TEST(DosFiles, UpperCasedNameOpensLowerCaseFile)
{
    TempDir dir;
    testkit::write_text(dir.file("photo.tga"), "abc");
    std::filesystem::create_directory(dir.path() / "Img");
    testkit::write_text(dir.file("Img/pic.tga"), "xyz");

    int handle = dos_open(dir.file("PHOTO.TGA"), DosAccess::read);
    ASSERT_GE(handle, 0);
    char bytes[3];
    EXPECT_TRUE(dos_read_exact(handle, bytes, 3));
    EXPECT_EQ(dos_length(handle), 3);
    EXPECT_EQ(dos_close(handle), 0);

    // Backslashes, directories and the name all resolve case-insensitively.
    std::string dos_name = dir.path().string() + "\\IMG\\PIC.TGA";
    EXPECT_EQ(*dos_host_path(dos_name), dir.file("Img/pic.tga"));
    // Errors come back in place of the handle as negative codes, which is why the other tests
    // check for a handle of at least 0.
    EXPECT_EQ(dos_open(dir.file("missing.tga"), DosAccess::read), dos_error_file_not_found);
}

TEST(DosFiles, CreatingOverAnExistingNameUsesItsSpelling)
{
    TempDir dir;
    testkit::write_text(dir.file("out.pcx"), "old");
    int handle = dos_create(dir.file("OUT.PCX"));
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(dos_write_exact(handle, "new!", 4));
    EXPECT_EQ(dos_close(handle), 0);
    // Four bytes under the old lower-case name show that the new contents went into the existing
    // file; on a case-sensitive host the next check rules out a second file beside it.
    EXPECT_EQ(testkit::read_file(dir.file("out.pcx")).size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("OUT.PCX")));
    // A new name is created as the program spells it.
    handle = dos_create(dir.file("NEW.PCX"));
    ASSERT_GE(handle, 0);
    EXPECT_EQ(dos_close(handle), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("NEW.PCX")));
}

TEST(DosFiles, ReplacingFileKeepsTheOldOneUntilComplete)
{
    TempDir dir;
    testkit::write_text(dir.file("keep.gif"), "old contents");
    int handle = dos_create_replacing(dir.file("KEEP.GIF"));
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(dos_write_exact(handle, "half", 4));
    dos_discard(handle);
    // The 12 bytes of "old contents" are still there although 4 bytes had been written: the
    // discarded handle never touched the file under its final name.
    EXPECT_EQ(testkit::read_file(dir.file("keep.gif")).size(), 12u);
    // One directory entry means that the discard also removed whatever file held the unfinished
    // data.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    handle = dos_create_replacing(dir.file("KEEP.GIF"));
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(dos_write_exact(handle, "new", 3));
    // Closing is what puts the new contents in place of the old, so its result has to be checked
    // like that of a write.
    EXPECT_EQ(dos_close(handle), 0);
    EXPECT_EQ(testkit::read_file(dir.file("keep.gif")).size(), 3u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(DosFiles, ReplacingFileWithTheLongestHostName)
{
    TempDir dir;
    // 255 bytes is the longest name the host allows; the file being written
    // must not need a longer one.
    const std::string name(251, 'p');
    testkit::write_text(dir.file(name + ".gif"), "old contents");
    // The first name is 255 bytes long and replaces an existing file; the second, of 204 bytes,
    // has no old file to replace.
    for (const std::string& file : {name + ".gif", name.substr(0, 200) + ".pcx"}) {
        SCOPED_TRACE(file.size());
        int handle = dos_create_replacing(dir.file(file));
        ASSERT_GE(handle, 0);
        EXPECT_TRUE(dos_write_exact(handle, "new", 3));
        EXPECT_EQ(dos_close(handle), 0);
        EXPECT_EQ(testkit::read_file(dir.file(file)).size(), 3u);
    }
    // The two finished files and nothing else: no working file is left behind in either case.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(DosFiles, SameFileThroughAnotherSpelling)
{
    TempDir dir;
    testkit::write_text(dir.file("a.tga"), "x");
    testkit::write_text(dir.file("b.tga"), "x");
    EXPECT_TRUE(dos_same_file(dir.file("a.tga"), dir.file("A.TGA")));
    // Both files hold "x", so the answer has to come from the files' identity and not from their
    // contents.
    EXPECT_FALSE(dos_same_file(dir.file("a.tga"), dir.file("b.tga")));
    // No c.tga exists, and a missing file counts as a different one.
    EXPECT_FALSE(dos_same_file(dir.file("a.tga"), dir.file("c.tga")));
}

TEST(DosFiles, DrivesMapToConfiguredDirectories)
{
    TempDir dir;
    testkit::write_text(dir.file("x.tga"), "x");
    setenv("NUVEK_DRIVES", ("D=" + dir.path().string()).c_str(), 1);
    // A name straight after the colon and one with a backslash after it both start at the
    // directory given for the drive.
    EXPECT_EQ(*dos_host_path("D:X.TGA"), dir.file("x.tga"));
    EXPECT_EQ(*dos_host_path("d:\\X.TGA"), dir.file("x.tga"));
    // Drives are counted from 1 here, so 4 is D and 5 is E, which has no directory in this
    // setting.
    EXPECT_TRUE(dos_drive_exists(4));
    EXPECT_FALSE(dos_drive_exists(5));
    EXPECT_FALSE(dos_host_path("E:X.TGA").has_value());
    EXPECT_GT(disk_free_bytes(4), 0);
    // An unknown drive gives -1, which keeps it apart from a full one with 0 bytes free.
    EXPECT_EQ(disk_free_bytes(5), -1);
    // The environment belongs to the whole process, so a mapping left set would reach the tests
    // that run later.
    unsetenv("NUVEK_DRIVES");
}

TEST(DosFiles, FilePart)
{
    // The name starts after the last backslash, slash or colon; its case is kept, and a name
    // without any of these comes back whole.
    EXPECT_EQ(dos_file_part("..\\img\\pic.tga"), "pic.tga");
    EXPECT_EQ(dos_file_part("../img/pic"), "pic");
    EXPECT_EQ(dos_file_part("D:PIC.TGA"), "PIC.TGA");
    EXPECT_EQ(dos_file_part("pic"), "pic");
}

TEST(DosFiles, DiscardRemovesOnlyFilesThisProgramMade)
{
    TempDir dir;
    testkit::write_text(dir.file("input.tga"), "keep me");
    int opened = dos_open(dir.file("input.tga"), DosAccess::read);
    ASSERT_GE(opened, 0);
    // Discarding a handle from dos_open closes the file but must not delete it; the same call on
    // one from dos_create, below, removes the file.
    dos_discard(opened);
    EXPECT_TRUE(std::filesystem::exists(dir.file("input.tga")));

    int created = dos_create(dir.file("made.pcx"));
    ASSERT_GE(created, 0);
    dos_discard(created);
    EXPECT_FALSE(std::filesystem::exists(dir.file("made.pcx")));
}

namespace {

struct CriticalCall {
    int drive = -1;
    int code = -1;
    int calls = 0;
};
// The handler is handed just a drive and a code, so what it saw is kept here for the test to read.
// Tests that use it reset it first, because the count of calls adds up.
CriticalCall critical_seen;

void record_critical(int drive, int code)
{
    critical_seen = {drive, code, critical_seen.calls + 1};
}

} // namespace

TEST(DosFiles, CriticalErrorsAreTheDevicesOnly)
{
    struct Case {
        int host_error;
        int code;
    };
    // A write-protected, failing or absent device has a critical code. A full disk, a file too
    // large, a quota, a refused permission and a missing file give -1 and remain ordinary errors.
    for (Case c : {Case{EROFS, dos_critical_write_protected}, Case{EIO, dos_critical_general},
                   Case{ENXIO, dos_critical_not_ready}, Case{ENOSPC, -1}, Case{EFBIG, -1}, Case{EDQUOT, -1},
                   Case{EACCES, -1}, Case{ENOENT, -1}})
        EXPECT_EQ(dos_critical_code(c.host_error), c.code) << "host error " << c.host_error;

    // This function counts drives from 0, so A is 0 and D is 3, while dos_current_drive counts
    // from 1; hence the - 1 below for a path without a drive letter.
    EXPECT_EQ(dos_drive_of("a:\\PIC.TGA"), 0);
    EXPECT_EQ(dos_drive_of("D:PIC.TGA"), 3);
    EXPECT_EQ(dos_drive_of("/home/me/pic.tga"), dos_current_drive() - 1);
    for (const char* letter : {"E", "e", "e:"}) {
        setenv("NUVEK_CURRENT_DRIVE", letter, 1);
        EXPECT_EQ(dos_drive_of("pic.tga"), 4) << letter;
    }
    unsetenv("NUVEK_CURRENT_DRIVE");
    // Empty entries of the drives are passed over; the first of a letter counts.
    setenv("NUVEK_DRIVES", ";D=/tmp;;d=/var;", 1);
    EXPECT_EQ(dos_drive_directory(4), "/tmp");
    unsetenv("NUVEK_DRIVES");
}

TEST(DosFiles, FullDiskFailsWithoutCriticalError)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    critical_seen = {};
    DosCriticalHandler previous = dos_set_critical_handler(record_critical);
    // On Linux this device opens normally and then fails each write with ENOSPC, which gives a
    // full disk without filling one.
    int handle = dos_open("/dev/full", DosAccess::write);
    ASSERT_GE(handle, 0);
    const char bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(dos_write(handle, bytes, sizeof bytes), dos_error_write_fault);
    dos_close(handle);
    EXPECT_EQ(critical_seen.calls, 0);
    // Setting a handler returns the one it replaces, so this line both puts the earlier handler
    // back and checks that the recording one was still installed.
    EXPECT_EQ(dos_set_critical_handler(previous), record_critical);
}

// Runs inside a private mount namespace (below) where NUVEK_READ_ONLY_DIR is
// a read-only file system mapped as drive A.
TEST(DosFiles, ReadOnlyDriveInside)
{
    const char* directory = std::getenv("NUVEK_READ_ONLY_DIR");
    if (directory == nullptr)
        GTEST_SKIP() << "run by ReadOnlyDriveIsWriteProtected";
    setenv("NUVEK_DRIVES", (std::string("A=") + directory).c_str(), 1);
    critical_seen = {};
    dos_set_critical_handler(record_critical);
    EXPECT_LT(dos_create("A:\\PHOTO.PCX"), 0);
    // One call for one failed create: the handler is not asked again for the same error. The
    // second create brings the count to 2.
    EXPECT_EQ(critical_seen.calls, 1);
    EXPECT_EQ(critical_seen.drive, 0);
    EXPECT_EQ(critical_seen.code, dos_critical_write_protected);
    EXPECT_LT(dos_create_replacing("A:OTHER.PCX"), 0);
    EXPECT_EQ(critical_seen.calls, 2);
    dos_set_critical_handler(nullptr);
    unsetenv("NUVEK_DRIVES");
}

TEST(DosFiles, ReadOnlyDriveIsWriteProtected)
{
    if (std::getenv("NUVEK_READ_ONLY_DIR") != nullptr)
        GTEST_SKIP();
    // Tries the namespace alone first, so a host that forbids it leads to a skip and not to a
    // failure.
    if (testkit::run_shell("unshare -rm true 2>/dev/null").status != 0)
        GTEST_SKIP() << "no private mount namespace here";
    TempDir dir;
    // The link is resolved here because inside the shell command /proc/self/exe would name the
    // shell, not this test program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The mount lives in the child's own namespace and goes away with it, so the temporary
    // directory stays writable out here. The filter makes the child run just the inner test.
    const testkit::RunResult run = testkit::run_shell(
        "unshare -rm sh -c 'mount -t tmpfs -o ro tmpfs " + dir.path().string() + " && NUVEK_READ_ONLY_DIR="
        + dir.path().string() + " exec " + self + " --gtest_filter=DosFiles.ReadOnlyDriveInside' 2>&1");
    if (run.output.find("mount:") != std::string::npos)
        GTEST_SKIP() << "can't mount here: " << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    // The exit status alone isn't enough: a skipped inner test also ends with status 0, but then
    // the summary counts 0 tests passed.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}
