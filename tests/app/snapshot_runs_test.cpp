// Snapshots after pointer steps are the same on every run, however busy the
// machine: each shows the cursor where the steps put it, drawn by the
// program's movement handler (or the board's hardware cursor), and a menu
// a click opened as drawn in full.
#include "tests/app/nuvek_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Point {
    int x, y;
};

struct CursorMode {
    const char* what;
    int mode;
    int width, height;
    bool arrow_in_picture; // false: the driver draws it over the monitor's picture only
};

// The topmost, then leftmost, pixel that differs between two snapshots
// near `at`: the tip of an arrow there, whose top left pixel is always of
// its edge colour.
Point first_difference(const Snapshot& a, const Snapshot& b, Point at)
{
    for (int y = std::max(at.y - 4, 0); y < std::min(at.y + 22, a.height); ++y)
        for (int x = std::max(at.x - 4, 0); x < std::min(at.x + 16, a.width); ++x)
            if (a.at(x, y) != b.at(x, y))
                return {x, y};
    return {-1, -1};
}

// Pixels that differ outside both boxes.
int differing_elsewhere(const Snapshot& a, const Snapshot& b, Point p, Point q)
{
    auto inside = [](int x, int y, Point at) { return x >= at.x && x < at.x + 16 && y >= at.y && y < at.y + 22; };
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y) && !inside(x, y, p) && !inside(x, y, q))
                ++count;
    return count;
}

TEST(ScriptedSnapshots, PointerStepsGiveTheSameSnapshotsWithTheArrowWhereTheyPutIt)
{
    const CursorMode modes[] = {
        {"software cursor", 27, 1024, 768, true},
        {"Video Seven hardware cursor", 16, 640, 480, true},
        {"mouse driver's cursor", 4, 640, 480, false},
    };
    for (const CursorMode& m : modes) {
        // A click on the empty screen, motion away from it; a move to a
        // second place; a click on the Options title (its menu opens).
        const Point start{m.width * 2 / 5, m.height / 2};
        const Point moved{start.x + 60, start.y + 45};
        const Point second{m.width / 4, m.height * 3 / 4};
        const std::string script = "key Enter\nmoveto " + std::to_string(start.x) + " " + std::to_string(start.y) +
                                   "\nclick left\nmove 60 45\nsnapshot moved.ppm\nmoveto " + std::to_string(second.x) +
                                   " " + std::to_string(second.y) +
                                   "\nsnapshot second.ppm\nmoveto 60 4\nclick left\nsnapshot menu.ppm\nkey Esc\nkey Ctrl-X\n";
        testkit::TempDir dir;
        write_config_file(dir, standard_config(m.mode));
        std::vector<std::vector<std::uint8_t>> first;
        for (const char* grab : {"0", "1", "0", "1"}) {
            SCOPED_TRACE(std::string(m.what) + ", NUVEK_GRAB=" + grab);
            const NuvekRun run = run_nuvek(dir, script, {}, {{"NUVEK_GRAB", grab}});
            EXPECT_EQ(run.result.status, 0) << run.result.errors;
            std::vector<std::vector<std::uint8_t>> shots;
            for (const char* name : {"moved.ppm", "second.ppm", "menu.ppm"})
                shots.push_back(testkit::read_file(dir.file(name)));
            if (first.empty()) {
                first = shots;
                const Snapshot a = read_snapshot(dir.file("moved.ppm"));
                const Snapshot b = read_snapshot(dir.file("second.ppm"));
                ASSERT_EQ(a.width, m.width);
                if (m.arrow_in_picture) {
                    const Point at_moved = first_difference(a, b, moved);
                    const Point at_second = first_difference(a, b, second);
                    EXPECT_EQ(at_moved.x, moved.x);
                    EXPECT_EQ(at_moved.y, moved.y);
                    EXPECT_EQ(at_second.x, second.x);
                    EXPECT_EQ(at_second.y, second.y);
                    EXPECT_EQ(differing_elsewhere(a, b, moved, second), 0);
                } else {
                    EXPECT_EQ(shots[0], shots[1]) << "the driver's arrow is not in the adapter's picture";
                }
                EXPECT_NE(shots[2], shots[1]) << "the Options menu is open";
            } else {
                EXPECT_TRUE(shots[0] == first[0]) << "the snapshot after the motion differs from the first run's";
                EXPECT_TRUE(shots[1] == first[1]) << "the snapshot after the move differs from the first run's";
                EXPECT_TRUE(shots[2] == first[2]) << "the snapshot of the menu differs from the first run's";
            }
        }
    }
}

} // namespace

// A wait lets the clock decide at which poll the next step comes, maybe
// while the program still draws what the keys before it caused; a snapshot
// after it waits for the program to wait for input. The File menu after
// Alt-F is drawn in full, its first item lit, as after Down and Up.
TEST(ScriptedSnapshots, ASnapshotAfterAWaitShowsAllTheKeysBeforeItDrew)
{
    testkit::TempDir dir;
    write_config_file(dir, standard_config(27));
    std::vector<std::uint8_t> first;
    for (int n = 0; n < 2; ++n) {
        const NuvekRun run = run_nuvek(dir, "key Enter\nkey Alt-F\nwait 0\nsnapshot opened.ppm\nkey Down\nkey Up\nwait 0\n"
                                            "snapshot back.ppm\nkey Esc\nkey Ctrl-X\n");
        EXPECT_EQ(run.result.status, 0) << run.result.errors;
        const std::vector<std::uint8_t> opened = testkit::read_file(dir.file("opened.ppm"));
        EXPECT_FALSE(opened.empty());
        EXPECT_TRUE(opened == testkit::read_file(dir.file("back.ppm"))) << "the menu is not yet drawn in full";
        if (n == 0)
            first = opened;
        else
            EXPECT_TRUE(opened == first) << "the second run's snapshot differs";
    }
}
