// nuvek started in this process with a simulated EV683 (wide) whose video
// input sees a known still picture: live video, grabbing, the Adjust Buffer
// window and its serial transfers, Reduce Buffer Image against loading a
// TARGA file of the board's rows, Save Buffer Image in every type opened by
// the peers, a loaded image read back from the board, and a board that stops
// answering during a grab.
#include "app/menu_commands.h"
#include "app/image_files.h"
#include "app/program_state.h"
#include "app/startup.h"
#include "capture/fb_board.h"
#include "engine/color_types.h"
#include "formats/format_codes.h"
#include "graphics/gfx.h"
#include "platform/boards/sim_machine.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/script.h"
#include "tests/app/nuvek_runs.h"
#include "tests/app/plain_targa.h"
#include "ui/ui_state.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Runs the program's own commands in the test process against a simulated board, then compares
// what they leave on the board, in the palette image and in saved files. The fixture starts the
// program once, so board, view and program state carry over from one test to the next, and a test
// that needs a certain picture grabs or loads it first. traced() gives a command its script and
// returns what it wrote to standard error; board_rows() and reduced_image() take copies that stay
// valid while later commands change the originals.
void write_targa(const std::string& path, int width, int height, int bytes, const std::vector<std::uint8_t>& pixels)
{
    testkit::write_file(path, plain_targa(width, height, bytes, pixels));
}

// The still picture: blocks of a few colours, so that the reductions are
// decided by the pixels and not by ties.
std::vector<std::uint8_t> still_picture(int width, int height)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Only the low byte is kept: from column 640 on the block number is 8, and 288 is
            // stored as 32. The green and red values stay below 256 at 700 x 500.
            pixels.push_back(static_cast<std::uint8_t>((x / 80) * 36));
            pixels.push_back(static_cast<std::uint8_t>((y / 60) * 30));
            pixels.push_back(static_cast<std::uint8_t>(((x + y) / 100) * 20));
            // The fourth byte fills the pixel up to 32 bits, the depth the picture is written
            // with.
            pixels.push_back(0);
        }
    return pixels;
}

std::vector<std::uint8_t> board_rows()
{
    std::vector<std::uint8_t> all;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(fb_board.width * fb_board.pixel_bytes));
    for (int r = 0; r < fb_board.height; ++r) {
        fb_read_row(r, row.data());
        all.insert(all.end(), row.begin(), row.end());
    }
    return all;
}

// A copy of the palette and the indices, so that the image reduced from the board can still be
// compared after a file has been loaded in its place.
struct Reduced {
    Palette palette{};
    std::vector<std::uint8_t> indices;
};

Reduced reduced_image()
{
    Reduced r;
    r.palette = current_palette;
    for (int y = 0; y < program.image_height; ++y) {
        const std::uint8_t* row = vm_read_row(program.palette_image, y);
        r.indices.insert(r.indices.end(), row, row + program.image_width);
    }
    return r;
}

// Runs a command with its script, giving the trace it wrote.
template <typename Command>
std::string traced(const std::string& script, Command command)
{
    script_load_text(script);
    ::testing::internal::CaptureStderr();
    command();
    key_flush();
    // All of standard error comes back, so a test that compares the whole trace also fails on an
    // unexpected error window line.
    return ::testing::internal::GetCapturedStderr();
}

class CaptureProgram : public ::testing::Test {
protected:
    static testkit::TempDir& dir()
    {
        static testkit::TempDir d;
        return d;
    }
    static void SetUpTestSuite()
    {
        static bool started = false;
        if (started)
            return;
        setenv("NUVEK_HEADLESS", "1", 1);
        setenv("NUVEK_TRACE", "1", 1);
        setenv("NUVEKCFG", dir().path().string().c_str(), 1);
        for (const char* name : {"TARGASET", "TARGA", "EV680", "NUVEK_BOARD_MEMORY"})
            unsetenv(name);
        setenv("NUVEK_BOARD", "EV683 wide", 1);
        setenv("EV683", "P 210 H 63", 1);
        write_targa(dir().file("video.tga"), 700, 500, 4, still_picture(700, 500));
        setenv("NUVEK_VIDEO", dir().file("video.tga").c_str(), 1);
        ConfigRecord record = standard_config();
        record.set_word(config_frame_buffer_offset, 1);
        write_config_file(dir(), record);
        script_load_text("key Enter\n");
        start_up(CommandLine{});
        started = true;
    }
    // The program is started once; each test starts with the board as the
    // start-up found it: powered up again, its adjustments as the setting
    // gives them, live video off.
    void SetUp() override
    {
        script_clear();
        key_flush();
        setenv("NUVEK_BOARD", "EV683 wide", 1);
        sim_machine_reset();
        ASSERT_EQ(fb_detect(), 0);
        capture_start();
    }
};

TEST_F(CaptureProgram, TheBoardAnsweredAsAWideEv683)
{
    ASSERT_TRUE(program.board_present);
    ASSERT_EQ(fb_board.kind, FbKind::ev683);
    EXPECT_EQ(fb_board.width, 646);
}

TEST_F(CaptureProgram, LiveVideoOnAndOff)
{
    SimBoardRecord& record = *sim_board();
    EXPECT_EQ(traced("", command_toggle_live_mode), "command: Toggle Live Mode\n");
    // Only the low two bits are compared: 2 while live video is on, 0 after the second toggle. The
    // pair of toggles leaves live mode off for the tests that follow.
    EXPECT_EQ(record.registers[0] & 3, 2);
    EXPECT_EQ(traced("", command_toggle_live_mode), "command: Toggle Live Mode\n");
    EXPECT_EQ(record.registers[0] & 3, 0);
}

TEST_F(CaptureProgram, AdjustSendsEachChangeAndKeepsTheLastValues)
{
    SimBoardRecord& record = *sim_board();
    // Transfers made since start-up are already in the record, so the test counts from here.
    const std::size_t before = record.serial_transfers.size();
    // H starts at 63: F1 changes nothing and sends nothing; R goes back to
    // the values the window opened with; other keys are ignored.
    const std::string trace = traced("key F1 F2 F3 F3 X R F10 F10 Esc\n", command_adjust_image_parameters);
    EXPECT_EQ(trace, "command: Adjust Image Parameters\n");
    // at the start, F2, F3, F3, R, F10, F10
    EXPECT_EQ(record.serial_transfers.size() - before, 7u);
    // R has undone F2 and F3 by now, so only the transfer count shows that they were sent; the
    // values below are those after R and the two F10 presses.
    EXPECT_EQ(record.decoder.hue, 63);
    EXPECT_EQ(record.decoder.saturation, 42);
    EXPECT_EQ(record.decoder.contrast, 42);
    EXPECT_EQ(record.decoder.reserved, 0);
    EXPECT_EQ(record.decoder.gain, 46);
    EXPECT_EQ(record.decoder.offset, 40);
    EXPECT_EQ(fb_board.ev683.adjust, (FbAdjustments{63, 42, 42, 40, 46}));
    // opened again, the window starts from them
    traced("key Esc\n", command_adjust_image_parameters);
    EXPECT_EQ(record.decoder.gain, 46);
}

// The value line is the window's last row, which reaches down to the bottom
// frame line: rewriting it after a change keeps that line whole.
TEST_F(CaptureProgram, AdjustKeepsItsBottomFrameLineAfterAChange)
{
    const std::string shot = dir().file("adjust.ppm");
    traced("key F2\nsnapshot " + shot + "\nkey Esc\n", command_adjust_image_parameters);
    const Snapshot s = read_snapshot(shot);
    const GfxDriver& d = gfx_driver();
    const int width = 32 * program.font.glyph_width + 3;
    const int height = 11 * program.font.glyph_height + 3;
    const int top = d.height / 2 - height / 2;
    const int left = d.width / 2 - width / 2;
    const int bottom = top + height - 1;
    const std::array<int, 3> frame = s.at(left, top + height / 2);
    int broken = 0;
    for (int x = left; x < left + width; ++x)
        broken += s.at(x, bottom) != frame;
    EXPECT_EQ(broken, 0) << "of the bottom line at row " << bottom << ", x " << left << " to " << left + width - 1;
    EXPECT_NE(s.at(left + 4, bottom - 1), frame) << "the inside is not the frame";
    traced("key F1\nkey Esc\n", command_adjust_image_parameters);
}

TEST_F(CaptureProgram, ReducedBufferEqualsTheSameRowsLoadedFromAFile)
{
    EXPECT_EQ(traced("", command_grab_live_image), "command: Grab Live Image\n");
    const std::vector<std::uint8_t> rows = board_rows();
    // the grabbed frame is the still picture's top left
    const std::vector<std::uint8_t> picture = still_picture(700, 500);
    for (int y : {0, 250, 485})
        for (int x : {0, 333, 645})
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(rows[static_cast<std::size_t>((y * 646 + x) * 4 + k)],
                          picture[static_cast<std::size_t>((y * 700 + x) * 4 + k)]) << x << "," << y;

    program.image_changed = false;
    EXPECT_EQ(traced("", command_reduce_buffer_image), "command: Reduce Buffer Image\n");
    EXPECT_TRUE(program.image_reduced);
    EXPECT_TRUE(program.image_changed) << "a reduced buffer image is one to save";
    ASSERT_TRUE(program.image_from_board);
    ASSERT_EQ(program.image_width, 646);
    ASSERT_EQ(program.image_height, 486);
    const Reduced from_board = reduced_image();
    // reducing the buffer image does not write the board
    EXPECT_EQ(board_rows(), rows);

    write_targa(dir().file("rows.tga"), 646, 486, 4, rows);
    traced("", [&] { load_image_argument(dir().file("rows.tga").c_str()); });
    ASSERT_FALSE(program.image_from_board);
    const Reduced from_file = reduced_image();
    EXPECT_EQ(from_board.palette, from_file.palette);
    EXPECT_EQ(from_board.indices, from_file.indices);
}

TEST_F(CaptureProgram, ALoadedImageIsWrittenToTheBoardAndReadBackRowForRow)
{
    // 16 bits, narrower and shorter than the board
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            // Five bits a channel, low byte first in the file. Pixel (33, 2) has blue 1, green 2
            // and red 3, which makes the word 0x0C41, stored as 41 0C.
            const unsigned word = static_cast<unsigned>((x % 32) | (y % 32) << 5 | ((x + y) % 32) << 10);
            pixels.push_back(static_cast<std::uint8_t>(word & 0xFF));
            pixels.push_back(static_cast<std::uint8_t>(word >> 8));
        }
    write_targa(dir().file("small.tga"), 400, 300, 2, pixels);
    EXPECT_EQ(traced("", [&] { load_image_argument(dir().file("small.tga").c_str()); }),
              "command: Load image argument\n");
    const std::vector<std::uint8_t> rows = board_rows();
    // Every pixel is compared, also those right of column 399 and below row 299: they must be
    // zero, so nothing of an earlier picture may remain there.
    for (int y = 0; y < 486; ++y)
        for (int x = 0; x < 646; ++x) {
            const std::uint8_t* got = &rows[static_cast<std::size_t>((y * 646 + x) * 4)];
            std::uint8_t want[4] = {0, 0, 0, 0};
            if (x < 400 && y < 300) {
                const unsigned word = pixels[static_cast<std::size_t>((y * 400 + x) * 2)]
                    | static_cast<unsigned>(pixels[static_cast<std::size_t>((y * 400 + x) * 2 + 1)]) << 8;
                // Five bits are widened by a shift alone, so the brightest value, 31, is expected
                // as 248 and not 255.
                want[0] = static_cast<std::uint8_t>((word & 0x1F) << 3);
                want[1] = static_cast<std::uint8_t>(((word >> 5) & 0x1F) << 3);
                want[2] = static_cast<std::uint8_t>(((word >> 10) & 0x1F) << 3);
            }
            ASSERT_TRUE(std::equal(want, want + 4, got)) << x << "," << y;
        }
}

TEST_F(CaptureProgram, ScrollWithoutAMouseStartsTheBoardAtTheViewOrigin)
{
    // 16 bits, larger than the screen, each pixel telling its column and row
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const unsigned word = static_cast<unsigned>((x % 32) | (x / 32 % 32) << 5 | (y % 32) << 10);
            pixels.push_back(static_cast<std::uint8_t>(word & 0xFF));
            pixels.push_back(static_cast<std::uint8_t>(word >> 8));
        }
    write_targa(dir().file("large.tga"), 800, 600, 2, pixels);
    traced("", [&] { load_image_argument(dir().file("large.tga").c_str()); });
    const bool mouse = ui_state().has_mouse;
    ui_state().has_mouse = false;
    struct Case {
        std::int32_t view_x, view_y;
        int c0, r0;
    };
    // a position outside the image starts both from 0
    for (const Case& c : {Case{100, 50, 100, 50}, Case{160, 0, 160, 0}, Case{900, 50, 0, 0}}) {
        view.view_x = c.view_x;
        view.view_y = c.view_y;
        EXPECT_EQ(traced("", command_scroll_frame_buffer), "command: Scroll Frame Buffer\n");
        const std::vector<std::uint8_t> rows = board_rows();
        for (int i : {0, 485})
            for (int col : {0, std::min(645, 799 - c.c0)}) {
                const std::size_t at = static_cast<std::size_t>((i * 646 + col) * 4);
                const std::size_t from = static_cast<std::size_t>(((c.r0 + i) * 800 + c.c0 + col) * 2);
                const unsigned word = pixels[from] | static_cast<unsigned>(pixels[from + 1]) << 8;
                EXPECT_EQ(rows[at], (word & 0x1F) << 3) << c.view_x << " row " << i << " col " << col;
                EXPECT_EQ(rows[at + 2], ((word >> 10) & 0x1F) << 3) << c.view_x << " row " << i << " col " << col;
            }
    }
    ui_state().has_mouse = mouse;
    view.view_x = view.view_y = 0;
}

TEST_F(CaptureProgram, SaveBufferImageInEveryTypeOpensInThePeers)
{
    ASSERT_EQ(traced("", command_grab_live_image), "command: Grab Live Image\n");
    const std::vector<std::uint8_t> rows = board_rows();
    const testkit::TempDir out; // a save never meets the file of an earlier run
    struct Case {
        int code;
        std::string name;
        int precision; // 5 or 8 bits a channel; 0: rendered only
    };
    const Case cases[] = {{0, "b.tif", 8}, {1, "b16.tga", 5}, {2, "b16c.tga", 5}, {3, "b24.tga", 8},
                          {4, "b24c.tga", 8}, {5, "b32.tga", 8}, {6, "b32c.tga", 8}, {7, "b.eps", 0}};
    for (const Case& c : cases) {
        file_commands.paths.save_path = out.file(c.name);
        ASSERT_EQ(save_buffer_to_file(c.code), result_ok) << c.name;
        if (c.precision == 0) {
            if (!testkit::have_program("gs"))
                continue;
            const auto run = testkit::run_shell("gs -q -dNOPAUSE -dBATCH -sDEVICE=ppmraw -sOutputFile=/dev/null "
                                                + out.file(c.name));
            EXPECT_EQ(run.status, 0) << c.name << run.errors;
            continue;
        }
        if (!testkit::have_program("convert"))
            continue;
        const std::string raw = out.file(c.name + ".rgb");
        const auto run = testkit::run_shell("convert " + out.file(c.name) + " -auto-orient -depth 8 rgb:" + raw);
        // ImageMagick keeps a TARGA's bottom-up order unless told to orient it
        ASSERT_EQ(run.status, 0) << c.name << run.errors;
        const std::vector<std::uint8_t> bytes = testkit::read_file(raw);
        ASSERT_EQ(bytes.size(), 646u * 486u * 3u) << c.name;
        const std::uint8_t* rgb = bytes.data();
        const int tolerance = c.precision == 5 ? 8 : 0;
        for (int y : {0, 1, 200, 485})
            for (int x : {0, 100, 645}) {
                const std::uint8_t* board = &rows[static_cast<std::size_t>((y * 646 + x) * 4)];
                const std::uint8_t* file = rgb + (y * 646 + x) * 3;
                for (int k = 0; k < 3; ++k)
                    EXPECT_LE(std::abs(int{file[k]} - int{board[2 - k]}), tolerance) << c.name << " " << x << "," << y;
            }
    }
}

TEST_F(CaptureProgram, ABoardThatStopsAnsweringMidGrabGivesTheErrorOnce)
{
    // The slot goes empty: the frame bit never changes again.
    setenv("NUVEK_BOARD", "", 1);
    sim_machine_reset();
    const auto start = std::chrono::steady_clock::now();
    const std::string trace = traced("key Enter\n", command_grab_live_image);
    EXPECT_EQ(trace, "command: Grab Live Image\nerror window: -99: The frame-buffer board did not answer.\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // the program carries on: the next commands run
    EXPECT_EQ(traced("", command_toggle_live_mode), "command: Toggle Live Mode\n");
    setenv("NUVEK_BOARD", "EV683 wide", 1);
    sim_machine_reset();
}

} // namespace
