// Row stores: the three tiers and their order, usage figures, swap-file
// names and room, failed transfers, and cleanup of swap files on every exit.
#include "platform/cleanup.h"
#include "platform/ems.h"
#include "platform/memory.h"
#include "tests/testkit/testkit.h"
#include "vmm/vmm.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testkit::TempDir;

namespace {

// Sets an environment variable for the life of the object.
class Setting {
public:
    // Order matters when several objects set the same variable in one scope: they are destroyed in
    // reverse, so each puts back the value it found.
    Setting(const char* name, const std::string& value) : name_(name)
    {
        // The old text is copied into a string before setenv runs, because the pointer from getenv
        // may stop being valid once the variable changes.
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~Setting()
    {
        // A variable that was unset is removed again rather than left as an empty string; the
        // optional keeps those two cases apart.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, at the end of its own life.
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Bytes held by each tier. The defaulted comparison lets one EXPECT_EQ check all three figures at
// once, and the output operator below makes a mismatch readable.
struct Usage {
    std::int64_t ems = 0, conventional = 0, disk = 0;
    bool operator==(const Usage&) const = default;
};

Usage usage_of(const VmStore& store)
{
    Usage usage;
    vm_usage(store, usage.ems, usage.conventional, usage.disk);
    return usage;
}

std::ostream& operator<<(std::ostream& out, const Usage& usage)
{
    return out << "{ems " << usage.ems << ", conventional " << usage.conventional << ", disk " << usage.disk << "}";
}

// A byte that differs by row and column, so misplaced rows show.
std::uint8_t pattern(std::int32_t row, std::int32_t column)
{
    // The cast keeps the low eight bits: row 2, column 3 gives 14 + 39 + 1 = 54. The + 1 makes row
    // 0 start with 1, so it can't pass for a zeroed row. Rows 256 apart get the same bytes.
    return static_cast<std::uint8_t>(row * 7 + column * 13 + 1);
}

// Fills the store's own row buffer, which is what vm_put_row stores. Call it right before the put,
// since vm_get_row may hand back the same buffer with other contents.
void fill_row(VmStore& store, std::int32_t row)
{
    for (std::int32_t c = 0; c < store.row_bytes; ++c)
        store.row_buffer[c] = pattern(row, c);
}

bool row_matches(const std::uint8_t* bytes, std::int32_t row, std::int32_t row_bytes)
{
    for (std::int32_t c = 0; c < row_bytes; ++c)
        if (bytes[c] != pattern(row, c))
            return false;
    return true;
}

// Puts the rows in ascending order, so a swap file grows from its start without gaps. A failed
// ASSERT leaves only this helper; the calling test carries on with its next statement.
void write_all_rows(VmStore& store)
{
    for (std::int32_t row = 0; row < store.row_count; ++row) {
        fill_row(store, row);
        ASSERT_EQ(vm_put_row(store, row), 0) << "row " << row;
    }
}

// Reads the rows back out of order too, so the disk tier has to seek.
void expect_all_rows(VmStore& store)
{
    // With no rows neither loop runs, so an empty store passes.
    for (std::int32_t row = 0; row < store.row_count; ++row)
        ASSERT_TRUE(row_matches(vm_get_row(store, row), row, store.row_bytes)) << "row " << row;
    // Steps back three rows at a time from the last one: for 10 rows it reads 9, 6, 3, 0.
    for (std::int32_t row = store.row_count - 1; row >= 0; row -= 3)
        ASSERT_TRUE(row_matches(vm_get_row(store, row), row, store.row_bytes)) << "row " << row;
    // The counter covers the store's whole life, so a test that provoked failures has to reset it
    // before calling this helper.
    EXPECT_EQ(store.failed_transfers, 0);
}

bool all_zero(const std::uint8_t* bytes, std::int32_t count)
{
    return std::all_of(bytes, bytes + count, [](std::uint8_t b) { return b == 0; });
}

// A directory that doesn't exist gives an empty list, just like an empty one. The names are sorted
// because directory iteration has no fixed order.
std::vector<std::string> files_in(const fs::path& directory)
{
    std::vector<std::string> names;
    if (fs::exists(directory))
        for (const auto& entry : fs::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Works with or without a drive prefix: in "D:VM12" the "VM" is found at 2, so the digits start at
// 4 and the result is 12.
std::int64_t number_after_prefix(const std::string& name)
{
    return std::stoll(name.substr(name.find("VM") + 2));
}

// Budgets that push a store into one tier: no conventional memory beyond the
// row buffer and the margin.
constexpr const char* tight_memory = "40000";

// One row of the tier table. The budgets are text because they go into environment variables;
// usage is the split expected right after creation.
struct TierCase {
    const char* name;
    const char* ems_pages;
    const char* memory;
    int use_ems;
    std::int32_t row_bytes;
    std::int32_t row_count;
    Usage usage;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same namespace
// as TierCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const TierCase& c, std::ostream* out)
{
    *out << c.name;
}

class TierTest : public testing::TestWithParam<TierCase> {};

} // namespace

TEST_P(TierTest, RowsComeBackFromTheirTier)
{
    const TierCase& c = GetParam();
    Setting ems("NUVEK_EMS_PAGES", c.ems_pages);
    Setting memory("NUVEK_MEMORY", c.memory);
    // Read after the budgets are set, so the figures compared after the release belong to the same
    // budgets.
    std::int64_t free_before = conventional_free_bytes();
    int ems_before = ems_free_pages();

    VmStore store;
    ASSERT_EQ(vm_create(store, c.row_bytes, c.row_count, c.use_ems, '0', 0), 0);
    // Checked before any row is written: the split between the tiers is settled at creation and
    // doesn't depend on the puts.
    EXPECT_EQ(usage_of(store), c.usage);
    write_all_rows(store);
    expect_all_rows(store);
    // The whole disk share stays promised, however much of it has been written.
    if (c.usage.disk > 0) {
        EXPECT_EQ(vm_swap_promised(), c.usage.disk);
    }

    // A release has to give back everything taken: the row buffer and blocks, the EMS pages, the
    // promised swap room and the swap file itself.
    EXPECT_EQ(vm_release(store), 0);
    EXPECT_EQ(conventional_free_bytes(), free_before);
    EXPECT_EQ(ems_free_pages(), ems_before);
    EXPECT_EQ(vm_swap_promised(), 0);
    EXPECT_TRUE(files_in(cleanup_private_directory()).empty());
}

// Covers vm_put_row_from, which takes the row from the caller's memory instead of the row buffer.
// The rows are read back through the usual path, so both ways of storing must lay them out alike.
TEST_P(TierTest, RowsStoredFromTheCallersBytesComeBackTheSame)
{
    const TierCase& c = GetParam();
    Setting ems("NUVEK_EMS_PAGES", c.ems_pages);
    Setting memory("NUVEK_MEMORY", c.memory);
    VmStore store;
    ASSERT_EQ(vm_create(store, c.row_bytes, c.row_count, c.use_ems, '0', 0), 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(c.row_bytes));
    for (std::int32_t row = 0; row < store.row_count; ++row) {
        for (std::int32_t column = 0; column < c.row_bytes; ++column)
            bytes[static_cast<std::size_t>(column)] = pattern(row, column);
        // A marker refilled before each put; if the store staged the caller's row in its own
        // buffer, these bytes would change.
        std::fill_n(store.row_buffer, store.row_bytes, std::uint8_t{0xA5});
        ASSERT_EQ(vm_put_row_from(store, row, bytes.data()), 0) << "row " << row;
        ASSERT_TRUE(std::all_of(store.row_buffer, store.row_buffer + store.row_bytes,
                                [](std::uint8_t b) { return b == 0xA5; }))
            << "row " << row << ": the row buffer was touched";
    }
    expect_all_rows(store);
    // The row count is the first index past the end. For the empty store that is row 0.
    EXPECT_EQ(vm_put_row_from(store, store.row_count, bytes.data()), vm_row_out_of_range);
    EXPECT_EQ(vm_release(store), 0);
}

// Both tests above run for each case, and the names become part of the test names, so they hold
// only letters. AllThree traced: a 16384-byte page holds 5 rows of 3000, so 2 pages take 10 rows.
// Of 200000 bytes, 197000 remain after the row buffer; blocks of 16 rows (48000 bytes) leave
// 149000, 101000, 53000 and 5000, and the fourth is the last because 5000 is not above the 50000
// margin. That is 64 rows, which leaves 6 for the disk.
INSTANTIATE_TEST_SUITE_P(
    Tiers, TierTest,
    testing::Values(
        // Whole pages: 1638 rows of 10 bytes a page, the last 4 bytes empty.
        TierCase{"EmsWholePages", "100", "64M", 1, 10, 2000, {2 * 1638 * 10, 0, 0}},
        TierCase{"EmsOneRowAPage", "100", "64M", 1, 16384, 5, {5 * 16384, 0, 0}},
        TierCase{"EmsFlagOff", "100", "64M", 0, 768, 5, {0, 5 * 768, 0}},
        TierCase{"NoEmsManager", "0", "64M", 1, 768, 5, {0, 5 * 768, 0}},
        // A row longer than a page takes whole pages of its own, up to the
        // four of the frame; a longer one skips EMS.
        TierCase{"RowOfTwoPages", "100", "64M", 1, 18000, 7, {7 * 18000, 0, 0}},
        TierCase{"RowOfFourPages", "100", "64M", 1, 65536, 3, {3 * 65536, 0, 0}},
        TierCase{"RowLongerThanTheFrame", "100", "64M", 1, 65537, 3, {0, 3 * 65537, 0}},
        // Pages for two wide rows, the fifth left over; the rest in memory.
        TierCase{"WideRowsEmsFirst", "5", "64M", 1, 18000, 4, {2 * 18000, 2 * 18000, 0}},
        // Rows longer than a block get a block each.
        TierCase{"RowLongerThanABlock", "0", "64M", 1, 60001, 3, {0, 3 * 60001, 0}},
        TierCase{"Conventional", "0", "64M", 0, 12000, 300, {0, 300 * 12000, 0}},
        TierCase{"Disk", "0", tight_memory, 0, 999, 250, {0, 0, 250 * 999}},
        TierCase{"EmptyStore", "100", "64M", 1, 50, 0, {0, 0, 0}},
        // EMS first, then conventional memory, then the swap file.
        TierCase{"AllThree", "2", "200000", 1, 3000, 80, {2 * 5 * 3000, 4 * 16 * 3000, 6 * 3000}}),
    [](const testing::TestParamInfo<TierCase>& case_info) { return std::string(case_info.param.name); });

TEST(VmStore, ConventionalTierStopsAtTheReserveAndTheMargin)
{
    Setting ems("NUVEK_EMS_PAGES", "0");
    Setting memory("NUVEK_MEMORY", "300000");
    // Free after the row buffer: 299000. Blocks of 50 rows (50000 bytes) are
    // taken while more than reserve + 50000 is free.
    VmStore store;
    // Blocks are taken while more than 150000 bytes are free: 299000, 249000 and 199000 each allow
    // one, 149000 doesn't. Three blocks hold 150 rows and the other 250 go to the swap file.
    ASSERT_EQ(vm_create(store, 1000, 400, 0, '0', 100000), 0);
    Usage usage = usage_of(store);
    EXPECT_EQ(usage.conventional, 150000);
    EXPECT_EQ(usage.disk, 400000 - 150000);
    EXPECT_GT(conventional_free_bytes(), 100000);
    vm_release(store);

    // At most reserve + 50000 free at the start: everything goes to disk.
    ASSERT_EQ(vm_create(store, 1000, 10, 0, '0', 249000), 0);
    // Here the limit is 249000 + 50000 = 299000, exactly what is free after the row buffer. Equal
    // isn't enough, so not one block is taken.
    EXPECT_EQ(usage_of(store), (Usage{0, 0, 10000}));
    vm_release(store);
}

TEST(VmStore, RowsOutOfRangeAreRefusedAndReadAsZeros)
{
    Setting memory("NUVEK_MEMORY", tight_memory);
    for (int use_ems : {1, 0}) {
        VmStore store;
        ASSERT_EQ(vm_create(store, 100, 3, use_ems, '0', 0), 0);
        write_all_rows(store);
        // The first row past the end, a negative one, and one whose byte offset at 100 bytes a row
        // doesn't fit in 32 bits.
        for (std::int32_t row : {3, -1, 1 << 30}) {
            // Puts non-zero bytes in the buffer first, so the zeros seen below must have been
            // written by vm_get_row.
            fill_row(store, 1);
            EXPECT_EQ(vm_put_row(store, row), vm_row_out_of_range);
            const std::uint8_t* bytes = vm_get_row(store, row);
            ASSERT_EQ(bytes, store.row_buffer);
            EXPECT_TRUE(all_zero(bytes, 100));
        }
        // The refused calls must have changed no stored row. They don't count as failed transfers
        // either, since this helper expects that counter to be 0.
        expect_all_rows(store);
        vm_release(store);
    }
}

TEST(VmStore, ReadModifyWriteAndInterleavedStores)
{
    // Two EMS stores share physical page 0 (the second's rows of three
    // pages take pages 1 and 2 as well); the returned row is the store's own
    // buffer, so interleaving them is safe.
    Setting ems("NUVEK_EMS_PAGES", "100");
    VmStore first, second;
    ASSERT_EQ(vm_create(first, 5000, 20, 1, '0', 0), 0);
    ASSERT_EQ(vm_create(second, 40000, 20, 1, '0', 0), 0);
    // A row of 40000 bytes needs three pages, as two hold only 32768, so this store takes 60 of
    // the 100 pages.
    ASSERT_EQ(usage_of(second), (Usage{20 * 40000, 0, 0}));
    for (std::int32_t row = 0; row < 20; ++row) {
        fill_row(first, row);
        ASSERT_EQ(vm_put_row(first, row), 0);
        // The second store holds its patterns in reverse order. As 19 is odd, row and 19 - row are
        // never equal, so a row taken from the wrong store would show.
        fill_row(second, 19 - row);
        ASSERT_EQ(vm_put_row(second, row), 0);
    }
    for (std::int32_t row = 0; row < 20; ++row) {
        // Both pointers are in use at once: reading from the second store must leave the first
        // store's row as it was.
        std::uint8_t* a = vm_get_row(first, row);
        std::uint8_t* b = vm_get_row(second, row);
        EXPECT_TRUE(row_matches(a, row, 5000));
        EXPECT_TRUE(row_matches(b, 19 - row, 40000));
        // Changes the row in place; since the pointer is the store's row buffer, the put that
        // follows stores the changed row.
        a[0] ^= 0xFF;
        ASSERT_EQ(vm_put_row(first, row), 0);
    }
    // pattern(4, 0) is 29, and with every bit flipped it becomes 226.
    EXPECT_EQ(vm_get_row(first, 4)[0], static_cast<std::uint8_t>(pattern(4, 0) ^ 0xFF));
    vm_release(first);
    vm_release(second);
}

TEST(VmStore, NoEmsHandleLeftMeansConventionalMemory)
{
    Setting ems("NUVEK_EMS_PAGES", "400");
    std::vector<std::uint16_t> handles;
    std::uint16_t handle = 0;
    // With these 254 handles taken, one is left for the first store.
    for (int i = 0; i < 254; ++i) {
        ASSERT_EQ(ems_allocate(1, &handle), 0);
        handles.push_back(handle);
    }
    VmStore store;
    ASSERT_EQ(vm_create(store, 8192, 10, 1, '0', 0), 0);
    EXPECT_EQ(usage_of(store), (Usage{10 * 8192, 0, 0}));
    // Pages are free but the last handle is taken.
    VmStore second;
    // The first store took 5 pages at two rows each, so 400 - 254 - 5 = 141 pages are still free.
    // Only the lack of a handle sends this store to conventional memory.
    ASSERT_EQ(vm_create(second, 8192, 10, 1, '0', 0), 0);
    EXPECT_EQ(usage_of(second), (Usage{0, 10 * 8192, 0}));
    write_all_rows(second);
    expect_all_rows(second);
    vm_release(second);
    vm_release(store);
    for (std::uint16_t h : handles)
        EXPECT_EQ(ems_release(h), 0);
    EXPECT_EQ(ems_free_pages(), 400);
}

TEST(VmStore, ReleasedDescriptorCanBeCreatedAgain)
{
    VmStore store;
    ASSERT_EQ(vm_create(store, 40, 10, 1, '0', 0), 0);
    vm_release(store);
    // The cleared pointer marks the descriptor as released, and releasing it once more is harmless
    // and returns 0.
    EXPECT_EQ(store.row_buffer, nullptr);
    EXPECT_EQ(vm_release(store), 0);
    ASSERT_EQ(vm_create(store, 80, 4, 0, '0', 0), 0);
    EXPECT_EQ(usage_of(store), (Usage{0, 320, 0}));
    write_all_rows(store);
    expect_all_rows(store);
    vm_release(store);
}

TEST(SwapFiles, NamesCountUpAndNeverGoBack)
{
    std::string first = vm_swap_name('0');
    ASSERT_EQ(first.rfind("VM", 0), 0u);
    std::int64_t n = number_after_prefix(first);
    // Each call uses up a number, and the drives share one count: the name for D continues after
    // those for "0". A letter puts the drive in front of the name.
    EXPECT_EQ(vm_swap_name('0'), "VM" + std::to_string(n + 1));
    EXPECT_EQ(vm_swap_name('D'), "D:VM" + std::to_string(n + 2));
}

TEST(SwapFiles, CurrentDriveFilesLiveInThePrivateDirectory)
{
    Setting memory("NUVEK_MEMORY", tight_memory);
    const fs::path directory = cleanup_private_directory();
    ASSERT_FALSE(directory.empty());

    VmStore store;
    ASSERT_EQ(vm_create(store, 100, 10, 0, '0', 0), 0);
    auto names = files_in(directory);
    ASSERT_EQ(names.size(), 1u);
    std::int64_t n = number_after_prefix(names[0]);
    // Rebuilding the name from its number shows that it has no leading zeros and no extension.
    EXPECT_EQ(names[0], "VM" + std::to_string(n));
    EXPECT_EQ(fs::file_size(directory / names[0]), 0u); // created empty, grown by the puts
    write_all_rows(store);
    EXPECT_EQ(fs::file_size(directory / names[0]), 1000u);
    EXPECT_EQ(fs::status(directory / names[0]).permissions() & fs::perms::others_read, fs::perms::none);
    vm_release(store);
    EXPECT_TRUE(files_in(directory).empty());

    // The next file takes the next number although the first is gone; the
    // current drive's letter means the same place as "0".
    ASSERT_EQ(vm_create(store, 100, 10, 0, '0', 0), 0);
    EXPECT_EQ(files_in(directory), std::vector<std::string>{"VM" + std::to_string(n + 1)});
    vm_release(store);
    // With E as the current drive, the letter E leads to the private directory instead of a drive
    // directory, and the count goes on.
    Setting current("NUVEK_CURRENT_DRIVE", "E");
    ASSERT_EQ(vm_create(store, 100, 10, 0, 'E', 0), 0);
    EXPECT_EQ(files_in(directory), std::vector<std::string>{"VM" + std::to_string(n + 2)});
    vm_release(store);
}

TEST(SwapFiles, LetterDriveFilesLiveInThatDrivesDirectory)
{
    TempDir drive_d;
    Setting drives("NUVEK_DRIVES", "D=" + drive_d.path().string());
    Setting memory("NUVEK_MEMORY", tight_memory);
    VmStore first, second;
    ASSERT_EQ(vm_create(first, 100, 10, 0, 'D', 0), 0);
    // Created while the first store is alive, so it can't share that store's file and must take
    // the next number.
    ASSERT_EQ(vm_create(second, 100, 10, 0, 'D', 0), 0);
    auto names = files_in(drive_d.path());
    ASSERT_EQ(names.size(), 2u);
    // Two numbers in a row, whatever their digits ("VM10" sorts before "VM9").
    const std::int64_t a = number_after_prefix(names[0]), b = number_after_prefix(names[1]);
    EXPECT_EQ(std::max(a, b), std::min(a, b) + 1);
    for (const std::string& name : names)
        EXPECT_EQ(name, "VM" + std::to_string(number_after_prefix(name)));
    write_all_rows(first);
    write_all_rows(second);
    expect_all_rows(first);
    expect_all_rows(second);
    vm_release(first);
    vm_release(second);
    EXPECT_TRUE(files_in(drive_d.path()).empty());
}

TEST(SwapFiles, LiveFileOfAnotherRunIsPassedOverALeftoverIsTakenOver)
{
    TempDir drive_d;
    Setting drives("NUVEK_DRIVES", "D=" + drive_d.path().string());
    Setting memory("NUVEK_MEMORY", tight_memory);
    // The next two names: the first is held by another live run (a file
    // locked through a descriptor of its own), the second is a leftover of a
    // run that ended.
    std::int64_t n = number_after_prefix(vm_swap_name('D')) + 1;
    // The vm_swap_name call above used up number n - 1, so vm_create tries n first and then n + 1.
    const fs::path held = drive_d.path() / ("VM" + std::to_string(n));
    const fs::path left = drive_d.path() / ("VM" + std::to_string(n + 1));
    testkit::write_text(held.string(), "their rows");
    testkit::write_text(left.string(), "left over");
    // A flock lock belongs to the open file description, so one taken through a separate open
    // conflicts even within the same process. That lets this test stand in for another run.
    int other_run = open(held.c_str(), O_RDWR);
    ASSERT_GE(other_run, 0);
    ASSERT_EQ(flock(other_run, LOCK_EX | LOCK_NB), 0);

    VmStore store;
    ASSERT_EQ(vm_create(store, 100, 10, 0, 'D', 0), 0);
    // The locked file still has the 10 bytes of "their rows", so it was not truncated while being
    // tried. The leftover was emptied before use.
    EXPECT_EQ(testkit::read_file(held.string()).size(), 10u);
    EXPECT_EQ(fs::file_size(left), 0u);
    write_all_rows(store);
    expect_all_rows(store);
    vm_release(store);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(held));
    // Closing drops the lock, so it comes after the checks that depend on the file being held.
    close(other_run);
}

TEST(SwapFiles, RoomCountsThePromisedSizeOfLiveFiles)
{
    Setting memory("NUVEK_MEMORY", tight_memory);
    Setting room("NUVEK_SWAP_FREE", "100000");
    VmStore first, second;
    // Of the 100000 bytes of room this promises 60000. The next request for 60000 is refused,
    // while one for 40000 fits exactly.
    ASSERT_EQ(vm_create(first, 1000, 60, 0, '0', 0), 0);
    EXPECT_EQ(vm_swap_promised(), 60000);
    // The first file is still empty, yet its full size is promised.
    EXPECT_EQ(vm_create(second, 1000, 60, 0, '0', 0), vm_no_swap_room);
    EXPECT_EQ(files_in(cleanup_private_directory()).size(), 1u);
    // The refused create left the descriptor usable, so the same one is tried again with fewer
    // rows.
    EXPECT_EQ(vm_create(second, 1000, 40, 0, '0', 0), 0);
    vm_release(first);
    vm_release(second);
    EXPECT_EQ(vm_swap_promised(), 0);
    // With both promises withdrawn the full room is available, and a store of exactly that size is
    // accepted.
    EXPECT_EQ(vm_create(second, 1000, 100, 0, '0', 0), 0);
    vm_release(second);
}

TEST(VmStore, FailedCreateLeavesNothingBehind)
{
    TempDir drive_d;
    Setting drives("NUVEK_DRIVES", "D=" + (drive_d.path() / "missing").string());
    Setting ems("NUVEK_EMS_PAGES", "3");
    Setting memory("NUVEK_MEMORY", "400000");
    std::int64_t free_before = conventional_free_bytes();
    int ems_before = ems_free_pages();
    // The test needs the budget really in force; otherwise the cases below would not fill EMS
    // before they fail.
    ASSERT_EQ(ems_before, 3);

    struct Case {
        std::int32_t row_bytes;
        char drive;
        const char* swap_free;
        int result;
    };
    // The swap-file cases fill EMS and conventional memory before they fail.
    for (const Case& c : {Case{16384, '0', "1000", vm_no_swap_room},
                          Case{16384, 'D', "", vm_swap_not_created},  // its directory does not exist
                          Case{16384, 'Q', "", vm_swap_not_created},  // no such drive: room unknown, not refused
                          Case{500000, '0', "", vm_no_row_buffer}}) {
        Setting room("NUVEK_SWAP_FREE", c.swap_free);
        VmStore store;
        EXPECT_EQ(vm_create(store, c.row_bytes, 100, 1, c.drive, 0), c.result) << c.drive;
        // Each failure must undo the steps before it: null pointers in the descriptor, and memory,
        // pages, promised room and both directories as they were.
        EXPECT_EQ(store.row_buffer, nullptr);
        EXPECT_EQ(store.blocks, nullptr);
        EXPECT_EQ(conventional_free_bytes(), free_before);
        EXPECT_EQ(ems_free_pages(), ems_before);
        EXPECT_EQ(vm_swap_promised(), 0);
        EXPECT_TRUE(files_in(cleanup_private_directory()).empty());
        EXPECT_TRUE(files_in(drive_d.path()).empty());
    }
}

TEST(VmStore, FailedDiskTransfersAreReported)
{
    Setting memory("NUVEK_MEMORY", tight_memory);
    VmStore store;
    ASSERT_EQ(vm_create(store, 1000, 20, 0, '0', 0), 0);
    fill_row(store, 0);
    ASSERT_EQ(vm_put_row(store, 0), 0);

    // A row past the written end comes up short: zeros, counted.
    fill_row(store, 9);
    // Only row 0 has been written, so the file ends at 1000 while row 9 would start at 9000.
    EXPECT_TRUE(all_zero(vm_get_row(store, 9), 1000));
    EXPECT_EQ(store.failed_transfers, 1);

    // A full disk: the file may not grow past 4000 bytes.
    int inside = 0, beyond = 0;
    {
        // Row 2 fills bytes 2000 to 2999 and fits under the limit; row 5 would start at 5000. The
        // block ends the limit before the later writes, which need 20000 bytes.
        const testkit::FileSizeLimit full(4000);
        fill_row(store, 2);
        inside = vm_put_row(store, 2);
        fill_row(store, 5);
        beyond = vm_put_row(store, 5);
    }

    EXPECT_EQ(inside, 0);
    // A failed write returns the same code as a bad row index. The failure counter tells them
    // apart, as it rises only for the transfer.
    EXPECT_EQ(beyond, vm_row_out_of_range);
    EXPECT_EQ(store.failed_transfers, 2);
    EXPECT_TRUE(all_zero(vm_get_row(store, 5), 1000));
    EXPECT_TRUE(row_matches(vm_get_row(store, 2), 2, 1000));
    EXPECT_TRUE(row_matches(vm_get_row(store, 0), 0, 1000));
    // After the failures the position is found again: in-order writes work.
    write_all_rows(store);
    // The failures above were provoked, and expect_all_rows insists on a count of 0.
    store.failed_transfers = 0;
    expect_all_rows(store);
    vm_release(store);
}

namespace {

struct ExitCase {
    const char* name;
    const char* how;
    int signal_number; // 0: the program ends by itself
    // Defaults to the signal sent, so signal_number must be declared before it. The uncaught
    // exception sets it separately: nothing is sent, yet the program ends by SIGABRT.
    int ending_signal = signal_number; // the signal that ends it, 0 for an exit
};

void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << c.name;
}

class SwapCleanupTest : public testing::TestWithParam<ExitCase> {};

} // namespace

// Runs the helper program as a child whose output goes into a pipe, learns its private directory
// from the line it prints, ends it the way the case says and looks at what remains on disk.
TEST_P(SwapCleanupTest, SwapFilesGoOnEveryExit)
{
    const ExitCase& c = GetParam();
    TempDir temporary;
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipe_ends[1], 1);
        close(pipe_ends[0]);
        // Set after the fork, so the test process keeps its own environment.
        setenv("TMPDIR", temporary.path().c_str(), 1);
        setenv("NUVEK_MEMORY", tight_memory, 1);
        // Ignored signals stay ignored across exec, as SIGHUP would be under nohup, and the child
        // would then outlive the signal meant to end it.
        for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGABRT})
            signal(signal_number, SIG_DFL);
        // An abort leaves no core file behind.
        struct rlimit no_core {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        execl(VM_HOLD_PATH, VM_HOLD_PATH, c.how, static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the exit handlers copied from the test process,
        // which must not run in the child; the parent then reads an empty line and fails.
        _exit(127);
    }
    // The parent must give up its write end, or the read below would never see the end of the pipe
    // if the child died without printing.
    close(pipe_ends[1]);
    std::string line;
    char ch;
    // Blocks until the child has printed its line, which it does after creating the store and
    // writing a row. The signal therefore can't arrive before the swap file exists.
    while (read(pipe_ends[0], &ch, 1) == 1 && ch != '\n')
        line += ch;
    close(pipe_ends[0]);

    ASSERT_FALSE(line.empty());
    fs::path directory = line;
    EXPECT_EQ(directory.parent_path(), temporary.path());
    if (c.signal_number != 0) {
        EXPECT_EQ(files_in(directory).size(), 1u); // the swap file is there while it runs
        kill(child, c.signal_number);
    }
    int status = 0;
    // The directory may be checked only once the child has ended, because the clean-up is part of
    // its ending.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.ending_signal != 0) {
        // Cleaning up must not turn the signal into an ordinary exit: the parent still sees death
        // by that signal.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.ending_signal);
    } else {
        ASSERT_TRUE(WIFEXITED(status));
    }
    // Not only the swap file but the private directory itself has to be gone, leaving the
    // temporary directory empty.
    EXPECT_FALSE(fs::exists(directory));
    EXPECT_TRUE(files_in(temporary.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Exits, SwapCleanupTest,
                         testing::Values(ExitCase{"Terminated", "wait", SIGTERM},
                                         ExitCase{"Interrupted", "wait", SIGINT},
                                         ExitCase{"HungUp", "wait", SIGHUP},
                                         ExitCase{"ExitCall", "exit", 0},
                                         ExitCase{"ReturnFromMain", "return", 0},
                                         ExitCase{"UncaughtException", "throw", 0, SIGABRT}),
                         [](const testing::TestParamInfo<ExitCase>& case_info) { return std::string(case_info.param.name); });

TEST(MemorySettings, UnreadableSettingStopsTheProgramBeforeItDoesAnything)
{
    // The helper asks for no EMS, yet a bad page count stops it as well: the settings are checked
    // whether or not the store would use them.
    const std::pair<const char*, const char*> cases[] = {
        {"NUVEK_MEMORY", "640KX"}, {"NUVEK_MEMORY", "1.5M"}, {"NUVEK_EMS_PAGES", "-1"},
        {"NUVEK_EMS_PAGES", "4K"}, {"NUVEK_SWAP_FREE", "lots"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(std::string(name) + "=" + value);
        TempDir temporary;
        // "return" makes the helper end by itself if it accepts the setting, so a wrong result
        // fails the test instead of leaving it waiting.
        testkit::RunResult run = testkit::run_program(VM_HOLD_PATH, {"return"}, ".",
                                                      {{"TMPDIR", temporary.path().string()}, {name, value}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors.rfind(std::string(name) + "=" + value + " cannot be read: ", 0), 0u) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1);
        // The helper prints its private directory only after its store is made, so empty output
        // means it stopped before that.
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(files_in(temporary.path()).empty());
    }
    // The forms a user writes are taken.
    TempDir temporary;
    // The near neighbours of refused values: 640KB is read where 640KX isn't, and 0 pages is valid
    // where -1 isn't.
    testkit::RunResult run = testkit::run_program(
        VM_HOLD_PATH, {"return"}, ".",
        {{"TMPDIR", temporary.path().string()}, {"NUVEK_MEMORY", "640KB"}, {"NUVEK_EMS_PAGES", "0"}});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
}
