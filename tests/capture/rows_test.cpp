// Row access, clearing, live video, grabbing and the waits on board bits.
#include "board_fixture.h"

#include <algorithm>
#include <chrono>

#include <numeric>
#include <vector>

namespace {

using Rows = BoardTest;

// Byte i is 7i + 13 x seed, cut to 8 bits. As 7 is odd, 256 neighbouring bytes all differ, so a
// row shifted by a few bytes does not match.
std::vector<std::uint8_t> pattern(std::size_t bytes, int seed)
{
    std::vector<std::uint8_t> row(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        row[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed) * 13);
    return row;
}

TEST_F(Rows, WriteReadAndClearOnEveryBoard)
{
    struct Case { std::map<std::string, std::string> variables; };
    const Case cases[] = {
        {{{"NUVEK_BOARD", "TARGA16 240 D000"}, {"TARGASET", "T1"}, {"TARGA", "2 4 6"}}},
        {{{"NUVEK_BOARD", "TARGA24 2F0 F000"}, {"TARGASET", "T2"}, {"TARGA", "2345678"}}},
        {{{"NUVEK_BOARD", "EV680"}, {"EV680", "P 208"}}},
        {{{"NUVEK_BOARD", "EV683 wide"}, {"EV683", "P 210"}}},
    };
    for (const auto& c : cases) {
        // machine() changes only the variables it is given, so without this the TARGASET of one
        // case would still be set for the EV boards after it.
        SetUp();
        machine(c.variables);
        // The label is the value of the first variable in name order: the board setting for the
        // TARGA cases, but "P 208" and "P 210" for the EV cases.
        ASSERT_EQ(fb_detect(), 0) << c.variables.begin()->second;
        // Taken after fb_detect, since SetUp has cleared fb_board.
        const auto row_bytes = static_cast<std::size_t>(fb_board.width) * fb_board.pixel_bytes;
        SimBoardRecord& record = *sim_board();
        // On the TARGA16 a 32 KB bank holds 32 rows of 1024 bytes, so 31 and 32 lie on either side
        // of a bank change.
        for (int row : {0, 31, 32, 100, 479, 485}) {
            auto written = pattern(row_bytes, row);
            fb_write_row(row, fb_board.width, written.data());
            // the pixels sit in board row `row` of the board's memory
            EXPECT_TRUE(std::equal(written.begin(), written.end(), record.pixel(row, 0)))
                << c.variables.begin()->second << " row " << row;
            // Filled with EE first, so that a read that stops short leaves a tail off the pattern.
            std::vector<std::uint8_t> read(row_bytes, 0xEE);
            fb_read_row(row, read.data());
            EXPECT_EQ(read, written) << c.variables.begin()->second << " row " << row;
        }
        // a short row changes only the left part
        auto full_row = pattern(row_bytes, 1);
        auto short_row = pattern(10 * static_cast<std::size_t>(fb_board.pixel_bytes), 99);
        fb_write_row(7, fb_board.width, full_row.data());
        // The count is in pixels. Seeds 1 and 99 differ by 98 x 13 = 1274, or 250 in 8 bits, so
        // each of the replaced bytes changes value.
        fb_write_row(7, 10, short_row.data());
        std::vector<std::uint8_t> read(row_bytes);
        fb_read_row(7, read.data());
        std::copy(short_row.begin(), short_row.end(), full_row.begin());
        EXPECT_EQ(read, full_row) << c.variables.begin()->second;

        fb_clear();
        // These rows all hold patterns written above, so zeros can only come from the clear.
        for (int row : {0, 7, 100, 485}) {
            fb_read_row(row, read.data());
            EXPECT_EQ(std::count(read.begin(), read.end(), 0), static_cast<std::ptrdiff_t>(row_bytes))
                << c.variables.begin()->second << " row " << row;
        }
    }
}

TEST_F(Rows, TargaRowsLieInTheirBanks)
{
    machine({{"NUVEK_BOARD", "TARGA16"}, {"TARGASET", "T1"}, {"TARGA", "2 4 6"}});
    ASSERT_EQ(fb_detect(), 0);
    auto row = pattern(1024, 5);
    fb_write_row(100, 512, row.data());
    // row 100: bank 3, window offset (100 - 96) x 1024
    EXPECT_EQ(sim_board()->bank, 3);
    // 3 x 32768 + 4 x 1024 = 102400 = 100 x 1024: the banks follow one another in memory without
    // gaps.
    EXPECT_TRUE(std::equal(row.begin(), row.end(), sim_board()->memory.begin() + 3 * 32768 + 4 * 1024));
}

using Video = BoardTest;

// Neither live video nor a grab is asked for, so the row must come from frame 0, put in memory at
// power-up.
TEST_F(Video, PowerUpHoldsAFrameOfTheInput)
{
    machine({{"NUVEK_BOARD", "EV680"}, {"EV680", "P 208"}});
    ASSERT_EQ(fb_detect(), 0);
    std::vector<std::uint8_t> row(1024);
    fb_read_row(10, row.data());
    // the first colour bar: 75% white, 5 bits a channel
    const std::uint16_t white = (23 << 10) | (23 << 5) | 23;
    // Pixels are stored low byte first. The bar's 191 becomes 191 / 8 = 23 in each 5-bit channel.
    EXPECT_EQ(row[0] | (row[1] << 8), white);
    EXPECT_EQ(sim_board()->frame_in_memory, 0);
}

TEST_F(Video, LiveFollowsTheInputAndGrabFreezesAFrame)
{
    for (const char* board : {"EV680", "EV683"}) {
        // The empty value removes the other board's variable, which the pass before may have set.
        machine({{"NUVEK_BOARD", board}, {"EV680", std::string(board) == "EV680" ? "H 42" : ""},
                 {"EV683", std::string(board) == "EV683" ? "H 42" : ""}});
        ASSERT_EQ(fb_detect(), 0) << board;
        fb_set_live(true);
        ASSERT_EQ(fb_wait_frame(), 0);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(fb_board.width) * fb_board.pixel_bytes);
        // Noted before the read because frames keep passing; noted after it, the number could be
        // newer than the frame in memory. The floor of 1 below rules out the power-up frame.
        const std::int64_t frame_before = sim_current_frame();
        fb_read_row(0, row.data());
        const std::int64_t live_frame = sim_board()->frame_in_memory;
        EXPECT_GE(live_frame, std::max<std::int64_t>(frame_before, 1)) << board;

        ASSERT_EQ(fb_grab(), 0) << board;
        fb_read_row(0, row.data());
        const std::int64_t frozen = sim_board()->frame_in_memory;
        EXPECT_GT(frozen, live_frame);
        // frames go by; the memory keeps the grabbed one
        ASSERT_EQ(fb_wait_frame(), 0);
        ASSERT_EQ(fb_wait_frame(), 0);
        fb_read_row(0, row.data());
        EXPECT_EQ(sim_board()->frame_in_memory, frozen) << board;
        EXPECT_EQ(sim_board()->registers[0] & 3, 0) << board;
    }
}

// The board must be present for fb_detect to fill fb_board. The second machine() leaves fb_board
// as it is, so the waits still address a board that no longer answers. The five seconds cover both
// waits together.
TEST_F(Video, WaitsOnASilentBoardTimeOut)
{
    machine({{"NUVEK_BOARD", "EV680"}, {"EV680", "P 208"}});
    ASSERT_EQ(fb_detect(), 0);
    machine({{"NUVEK_BOARD", ""}});  // the board is gone: its bits never come
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fb_wait_frame(), fb_board_timeout);
    EXPECT_EQ(fb_grab(), fb_board_timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
