// Files dropped onto nuvek's window, as a headless script's drop step: the
// picture loads as if chosen in Load image, by the command line's type rule,
// and a drop while a dialog is open waits for the main loop.
#include "tests/app/nuvek_runs.h"
#include "tests/app/plain_targa.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// 800 x 600, red on the left half and blue on the right (24 bits, BGR).
void write_halves(const testkit::TempDir& dir, const std::string& name)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool left = x < 400;
            pixels.insert(pixels.end(), {std::uint8_t(left ? 0 : 255), 0, std::uint8_t(left ? 255 : 0)});
        }
    testkit::write_file(dir.file(name), plain_targa(800, 600, 3, pixels));
}

bool reddish(const std::array<int, 3>& c) { return c[0] > 200 && c[1] < 40 && c[2] < 40; }
bool bluish(const std::array<int, 3>& c) { return c[2] > 200 && c[0] < 40 && c[1] < 40; }

TEST(NuvekDrop, ADroppedPictureLoadsAtTheMainLoop)
{
    testkit::TempDir dir;
    write_config_file(dir, standard_config());
    write_halves(dir, "halves.tga");
    // Home is read once the load is done, so the snapshot shows its end.
    const NuvekRun run = run_nuvek(dir, "key Enter\ndrop " + dir.file("halves.tga") +
                                            "\nkey Home\nsnapshot dropped.ppm\nkey Ctrl-X\n");
    EXPECT_EQ(run.result.status, 0) << run.result.errors;
    EXPECT_EQ(run.trace, std::vector<std::string>{"command: Load dropped image"});
    const Snapshot shot = read_snapshot(dir.file("dropped.ppm"));
    EXPECT_TRUE(reddish(shot.at(100, 200)));
    EXPECT_TRUE(bluish(shot.at(500, 200)));
}

TEST(NuvekDrop, ADropDuringADialogWaitsUntilItCloses)
{
    testkit::TempDir dir;
    write_config_file(dir, standard_config());
    write_halves(dir, "halves.tga");
    // The file selector stays open over the drop and is cancelled; only then
    // does the picture load.
    const NuvekRun run = run_nuvek(dir, "key Enter\nkey Alt-L\ndrop halves.tga\nsnapshot selector.ppm\nkey Esc\n"
                                        "key Home\nsnapshot dropped.ppm\nkey Ctrl-X\n");
    EXPECT_EQ(run.result.status, 0) << run.result.errors;
    EXPECT_EQ(run.trace, (std::vector<std::string>{"command: Load image", "command: Load dropped image"}));
    EXPECT_FALSE(reddish(read_snapshot(dir.file("selector.ppm")).at(100, 200)));
    EXPECT_TRUE(reddish(read_snapshot(dir.file("dropped.ppm")).at(100, 200)));
}

// A snapshot right after a drop waits for the load and shows the picture,
// the same bytes on every run, in a mode whose cursor the program draws
// (its status windows ask the mouse while the load goes on) and one whose
// cursor the driver draws; also when a wait before the drop lets the clock
// decide at which of the main loop's polls the drop comes.
TEST(NuvekDrop, ASnapshotAfterADropShowsTheLoadedPictureOnEveryRun)
{
    for (const int mode : {8, 5})
        for (const char* before : {"", "wait 30\n"}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + (*before != '\0' ? ", a wait before the drop" : ""));
            testkit::TempDir dir;
            write_config_file(dir, standard_config(mode));
            write_halves(dir, "halves.tga");
            std::vector<std::uint8_t> first;
            for (int n = 0; n < 2; ++n) {
                const NuvekRun run =
                    run_nuvek(dir, std::string("key Enter\n") + before + "drop halves.tga\nsnapshot dropped.ppm\nkey Ctrl-X\n");
                EXPECT_EQ(run.trace, std::vector<std::string>{"command: Load dropped image"}) << run.result.errors;
                EXPECT_TRUE(reddish(read_snapshot(dir.file("dropped.ppm")).at(100, 150)));
                const std::vector<std::uint8_t> bytes = testkit::read_file(dir.file("dropped.ppm"));
                if (n == 0)
                    first = bytes;
                else
                    EXPECT_TRUE(bytes == first) << "the second run's snapshot differs";
            }
        }
}

TEST(NuvekDrop, DroppedFilesFollowTheCommandLinesTypeRule)
{
    struct Case {
        const char* name;
        int error;
    };
    // "Image is of an unsupported type." for a file of a type Load image
    // does not read, "Could not open file." for a name that is not there.
    const Case cases[] = {{"picture.pcx", -5}, {"notes", -3}, {"gone.tga", -3}, {"gone.JPEG", -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        write_config_file(dir, standard_config());
        testkit::write_text(dir.file("picture.pcx"), "not a picture");
        const NuvekRun run = run_nuvek(dir, std::string("key Enter\ndrop ") + c.name + "\nkey Enter\nkey Ctrl-X\n");
        EXPECT_EQ(run.result.status, 0) << run.result.errors;
        EXPECT_EQ(run.trace, (std::vector<std::string>{"command: Load dropped image",
                                                       "error window: " + std::to_string(c.error)}));
    }
}

} // namespace
