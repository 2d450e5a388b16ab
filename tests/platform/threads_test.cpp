// The services a program uses from several threads at once: replacing files
// made, written, closed and discarded side by side, and the memory budget
// taken and given back side by side.
#include "platform/dos_files.h"
#include "platform/memory.h"
#include "tests/testkit/testkit.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the file and memory services from many threads at once and judges them by what is left
// after the threads are joined. The workers record their results in atomics, and the expectations
// are checked on the main thread. The file mask and the memory budget belong to the whole process,
// so each test notes the earlier value and checks that it is restored.
constexpr int thread_count = 8;
constexpr int files_per_thread = 40;

TEST(PlatformThreads, ReplacingFilesSideBySide)
{
    testkit::TempDir dir;
    // Set before any thread starts, since the mask is shared by the whole process. A known mask
    // also fixes the permissions expected below: 0666 without 022 is 0644.
    const mode_t mask_before = umask(022);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&dir, &failures, t] {
            for (int i = 0; i < files_per_thread; ++i) {
                const std::string name = dir.file("F" + std::to_string(t) + "_" + std::to_string(i) + ".PCX");
                const int handle = dos_create_replacing(name);
                // The content is built from the file's own path, so the check can rebuild it from
                // the directory entry and would notice text that ended up in another thread's
                // file.
                const std::string text = name + " written";
                if (handle < 0 || !dos_write_exact(handle, text.data(), text.size())) {
                    ++failures;
                    continue;
                }
                // Every third file is given up: its temporary goes, nothing stays.
                if (i % 3 == 2)
                    dos_discard(handle);
                else if (dos_close(handle) != 0)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // umask returns the mask it replaces, so one call both checks for 022 and restores the earlier
    // mask.
    EXPECT_EQ(umask(mask_before), 022) << "the mask is put back whatever the threads did";
    EXPECT_EQ(failures.load(), 0);

    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("nvtmp"), std::string::npos) << name;
        ++files;
        const std::string text = entry.path().string() + " written";
        EXPECT_EQ(testkit::read_file(entry.path().string()), std::vector<std::uint8_t>(text.begin(), text.end()));
        EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
            << name;
    }
    // Of the indices 0 to 39, the 13 from 2 to 38 in steps of 3 are discarded. That leaves 27
    // files per thread, 216 in all.
    EXPECT_EQ(files, thread_count * (files_per_thread - files_per_thread / 3));
}

TEST(PlatformThreads, BudgetTakenSideBySideNeverGoesOver)
{
    const std::int64_t free_before = conventional_free_bytes();
    // Blocks of a tenth of what is free: at most ten can be held at once.
    const auto block = static_cast<std::size_t>(free_before / 10);
    std::atomic<int> held{0};
    std::atomic<int> most_held{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Sixteen threads compete for ten blocks, so a refusal is normal and the thread
                // just goes on to its next round.
                if (!conventional_reserve(block))
                    continue;
                // Counted after the reservation and uncounted before the block is given back, so
                // held never exceeds the blocks really reserved. A maximum above 10 therefore
                // proves that the budget was overrun.
                const int now = ++held;
                int seen = most_held.load();
                // A failed exchange loads the current maximum into seen, and the loop ends once
                // another thread has recorded a value at least as high.
                while (now > seen && !most_held.compare_exchange_weak(seen, now)) {
                }
                --held;
                conventional_unreserve(block);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(most_held.load(), 10);
    // Without this, a budget that refused every request would pass the upper limit.
    EXPECT_GE(most_held.load(), 1);
    EXPECT_EQ(conventional_free_bytes(), free_before);
}

} // namespace
