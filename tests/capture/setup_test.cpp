// The conflict checks, the memory tests and the register loads of the
// set-ups, as the simulated boards record them.
#include "board_fixture.h"


#include <initializer_list>
#include <vector>

namespace {

using Checks = BoardTest;

// Windows are given as segments and sizes in bytes, so BC00h with 16384 bytes runs from BC000h up
// to, but not including, C0000h. Two ranges that only touch are no conflict.
TEST_F(Checks, RomWalk)
{
    struct Case { const char* option_roms; std::uint16_t window; std::uint32_t bytes; bool conflict; };
    // An option ROM is written as its segment and its size in KB: C800:16 covers C8000h-CBFFFh, so
    // a window at CC00h is free while one at CA00h falls inside. The CE00h window ends at D1FFFh
    // and so meets the ROM at D000h, although it starts clear of both ROMs.
    const Case cases[] = {
        {"", 0xC000, 16384, true},       // the VGA BIOS, C0000h-C7FFFh
        {"", 0xC400, 16384, true},
        {"", 0xBC00, 16384, false},      // ends right where the BIOS starts
        {"", 0xC800, 32768, false},
        {"", 0xDC00, 16384, false},
        {"C800:16", 0xC800, 16384, true},
        {"C800:16", 0xCC00, 16384, false},
        {"C800:16", 0xCA00, 16384, true},
        {"C800:16,D000:8", 0xD000, 16384, true},
        {"C800:16,D000:8", 0xD400, 16384, false},
        {"C800:16,D000:8", 0xCE00, 16384, true},  // reaches into the ROM at D000h
    };
    for (const auto& c : cases) {
        // The variable is set or removed on each pass, so no ROM list carries over. An empty list
        // removes it, which leaves the VGA BIOS as the only ROM in the way.
        machine({{"NUVEK_OPTION_ROMS", c.option_roms}});
        EXPECT_EQ(fb_rom_conflict(c.window, c.bytes), c.conflict)
            << "ROMs " << c.option_roms << " window " << std::hex << c.window;
    }
}

// Here the window's length is in 16-byte paragraphs, not bytes as in fb_rom_conflict: 1024 stands
// for 16 KB, and the page frame takes 4096, or 64 KB. A frame at C800h ends at D800h, just where
// the window of the fourth case starts, so that case is free.
TEST_F(Checks, EmsPageFrame)
{
    struct Case { const char* frame; const char* pages; std::uint16_t window; bool conflict; };
    const Case cases[] = {
        {"D000", "", 0xDC00, true},   // D000h < DC00h + 1024 and DC00h < D000h + 4096
        {"E000", "", 0xDC00, false},
        {"E000", "", 0xE400, true},
        {"C800", "", 0xD800, false},
        {"D000", "0", 0xDC00, false},  // no EMS manager
    };
    for (const auto& c : cases) {
        machine({{"NUVEK_EMS_FRAME", c.frame}, {"NUVEK_EMS_PAGES", c.pages}});
        EXPECT_EQ(fb_ems_conflict(c.window, 1024), c.conflict) << c.frame << " " << std::hex << c.window;
    }
}

TEST_F(Checks, Ev680SetUpResults)
{
    struct Case { std::map<std::string, std::string> variables; int result; };
    // Case by case: a plain board, a variable that does not parse, a window on the VGA BIOS, a
    // window under the EMS page frame, and then set-ups that find no memory because no EV680
    // answers at the port and window they try.
    const Case cases[] = {
        {{{"NUVEK_BOARD", "EV680"}}, fb_setup_done},
        {{{"NUVEK_BOARD", "EV680"}, {"EV680", "H 3 X"}}, fb_setup_bad_string},
        {{{"NUVEK_BOARD", "EV680 208 C000"}, {"EV680", "A C000"}}, fb_setup_rom_conflict},
        {{{"NUVEK_BOARD", "EV680"}, {"NUVEK_EMS_FRAME", "D000"}}, fb_setup_ems_conflict},
        {{}, fb_setup_no_memory},
        {{{"NUVEK_BOARD", "EV680 300"}}, fb_setup_no_memory},         // board at another port
        {{{"NUVEK_BOARD", "EV680 208 D000"}}, fb_setup_no_memory},    // and at another window
        {{{"NUVEK_BOARD", "EV683"}}, fb_setup_no_memory},
    };
    for (const auto& c : cases) {
        // machine() touches only the variables it is given, so the rest must be cleared first.
        // Without this the fourth case, which names no EV680 variable, would still run with "A
        // C000" from the third.
        SetUp();
        machine(c.variables);
        EXPECT_EQ(fb_setup_ev680(), c.result);
    }
}

using MemoryTest = BoardTest;

TEST_F(MemoryTest, Ev680PutsBackTheWordItOverwrote)
{
    for (std::uint16_t word : std::initializer_list<std::uint16_t>{0x1234, 0x0000, 0x7FFE, 0x5555}) {
        machine({{"NUVEK_BOARD", "EV680"}});
        std::uint8_t* pixel = sim_board()->pixel(0, 0);
        // The word is planted low byte first, 1234h as 34h then 12h, and put together the same way
        // below. It must be in place before the set-up, whose memory test writes over it.
        pixel[0] = static_cast<std::uint8_t>(word);
        pixel[1] = static_cast<std::uint8_t>(word >> 8);
        ASSERT_EQ(fb_setup_ev680(), fb_setup_done);
        EXPECT_EQ(pixel[0] | (pixel[1] << 8), word);
    }
}

// Both tests put back what they wrote: the lane test's 4 bytes at pixel 0,
// and on a wide board the wide test's at window offset 2048, pixel 512.
TEST_F(MemoryTest, Ev683PutsBackTheFourBytesAndFindsWideMemory)
{
    for (const char* board : {"EV683", "EV683 wide"}) {
        machine({{"NUVEK_BOARD", board}});
        const bool wide = std::string(board) == "EV683 wide";
        const std::uint8_t kept[4] = {0x12, 0x00, 0xFE, 0x81};
        const std::uint8_t kept_wide[4] = {0x5A, 0x01, 0x80, 0x7F};
        std::copy(kept, kept + 4, sim_board()->pixel(0, 0));
        if (wide)
            std::copy(kept_wide, kept_wide + 4, sim_board()->pixel(0, 512));
        ASSERT_EQ(fb_setup_ev683(), fb_setup_done) << board;
        EXPECT_TRUE(std::equal(kept, kept + 4, sim_board()->pixel(0, 0))) << board;
        if (wide) {
            EXPECT_TRUE(std::equal(kept_wide, kept_wide + 4, sim_board()->pixel(0, 512))) << board;
        }
        // The plain board must report false as well, so a test that finds wide memory everywhere
        // fails here.
        EXPECT_EQ(fb_board.ev683.wide_memory, wide);
    }
}

using Serial = BoardTest;

// The 36 bits the decoder must receive: H, S, C, 0, G, O, six bits each,
// most significant first.
std::vector<int> decoder_bits(int h, int s, int c, int o, int g)
{
    std::vector<int> bits;
    // The parameters take offset before gain, as fb_adjust does, but gain is sent first. A value
    // of 10 goes out as 0, 0, 1, 0, 1, 0.
    for (int value : {h, s, c, 0, g, o})
        for (int bit = 5; bit >= 0; --bit)
            bits.push_back((value >> bit) & 1);
    return bits;
}

TEST_F(Serial, SetUpSendsTheAdjustmentsAndFbAdjustSendsNewOnes)
{
    struct Case { const char* board; const char* variable; const char* text; FbAdjustments setup; std::uint16_t register_offset; };
    // The variable names two adjustments and the set-up supplies the other three: saturation 42,
    // contrast 48 and gain 57 on the EV680; hue 42, saturation 42 and offset 40 on the EV683.
    const Case cases[] = {
        {"EV680", "EV680", "H 1 O 62", {1, 42, 48, 62, 57}, 1},
        {"EV683", "EV683", "G 63 C 0", {42, 42, 0, 40, 63}, 4},
    };
    for (const auto& c : cases) {
        SetUp();
        machine({{"NUVEK_BOARD", c.board}, {c.variable, c.text}});
        ASSERT_EQ(std::string(c.board) == "EV680" ? fb_setup_ev680() : fb_setup_ev683(), fb_setup_done);
        SimBoardRecord& record = *sim_board();
        ASSERT_EQ(record.serial_transfers.size(), 1u) << c.board;
        EXPECT_EQ(record.serial_transfers[0], decoder_bits(c.setup.hue, c.setup.saturation, c.setup.contrast, c.setup.offset, c.setup.gain));

        // Five different values, so that two swapped adjustments show up. The machine is not
        // powered up again, so this transfer is recorded after the one from the set-up.
        fb_adjust(10, 20, 30, 40, 50);
        ASSERT_EQ(record.serial_transfers.size(), 2u);
        EXPECT_EQ(record.serial_transfers[1], decoder_bits(10, 20, 30, 40, 50));
        EXPECT_EQ(record.decoder.hue, 10);
        EXPECT_EQ(record.decoder.saturation, 20);
        EXPECT_EQ(record.decoder.contrast, 30);
        EXPECT_EQ(record.decoder.reserved, 0);
        EXPECT_EQ(record.decoder.gain, 50);
        EXPECT_EQ(record.decoder.offset, 40);
        // the select line is up again at the end, the other bits as kept
        const std::uint8_t kept = std::string(c.board) == "EV680" ? fb_board.ev680.register1 : fb_board.ev683.registers[4];
        EXPECT_EQ(record.registers[c.register_offset], kept) << c.board;
    }
}

using TargaSetUp = BoardTest;

TEST_F(TargaSetUp, VideoRegistersAndControl)
{
    machine({{"TARGASET", "T32"}, {"TARGA", "2 4 6"}, {"NUVEK_BOARD", "TARGA32 240 D000"}});
    ASSERT_EQ(fb_detect(), 0);
    const std::uint16_t expected[21] = {0x055, 0x155, 0x014, 0x105, 0x160, 0x001, 0x000, 0x1FF, 0x055, 0x055, 0x014,
                                        0x105, 0x014, 0x016, 0x000, 0x1FF, 0x000, 0x000, 0x000, 0x003, 0x000};
    SimBoardRecord& record = *sim_board();
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(record.video_registers[i], expected[i]) << "register " << i;
    EXPECT_EQ(record.control[0], 0);
    EXPECT_EQ(record.control[1], 0);
    // the first and last writes of the set-up
    ASSERT_GE(record.port_writes.size(), 6u);
    EXPECT_EQ(record.port_writes[0], std::make_pair(std::uint16_t{0x402}, std::uint8_t{0x90}));
    EXPECT_EQ(record.port_writes[1], std::make_pair(std::uint16_t{0x400}, std::uint8_t{0x20}));
    EXPECT_EQ(record.port_writes.back(), std::make_pair(std::uint16_t{3}, std::uint8_t{0}));
    EXPECT_EQ(fb_board.pixel_format, fb_format_32);
    EXPECT_EQ(fb_board.pixel_bytes, 4);
}

using Ev683SetUp = BoardTest;

TEST_F(Ev683SetUp, WidthLinesAndLookupTable)
{
    struct Case { const char* board; const char* variable; int width; bool lines_625; int line_count; };
    const Case cases[] = {
        {"EV683", "P 210", 512, false, 512},
        {"EV683 wide", "P 210", 646, false, 512},
        {"EV683 wide 625", "T1", 646, true, 578},
        {"EV683", "B16", 646, false, 512},          // 2-byte pixels need no wide memory
        {"EV683 625", "U1 V 450", 512, true, 453},
    };
    for (const auto& c : cases) {
        // Both variables are set anew in each case, but fb_board would otherwise keep the width
        // and line count of the case before, and a field the set-up failed to fill could still
        // pass.
        SetUp();
        machine({{"NUVEK_BOARD", c.board}, {"EV683", c.variable}});
        ASSERT_EQ(fb_detect(), 0) << c.board;
        EXPECT_EQ(fb_board.kind, FbKind::ev683);
        EXPECT_EQ(fb_board.pixel_format, fb_format_32);
        // This holds for the B16 case too: the format fb_board reports is 32-bit even where the
        // board's own pixels take 2 bytes.
        EXPECT_EQ(fb_board.pixel_bytes, 4);
        EXPECT_EQ(fb_board.width, c.width) << c.board << " " << c.variable;
        EXPECT_EQ(fb_board.ev683.lines_625, c.lines_625) << c.board;
        EXPECT_EQ(fb_board.ev683.line_count, c.line_count) << c.board << " " << c.variable;
        SimBoardRecord& record = *sim_board();
        EXPECT_EQ(record.registers[4] & 0x40, 0x40);  // set by fb_detect
        for (int entry : {0, 1, 128, 255}) {
            for (int half = 0; half < 2; ++half) {
                // A table entry is 4 bytes, two 16-bit halves stored low byte first, and both
                // halves hold the entry number times 257, which repeats it in both bytes. Entry
                // 128 lies at offsets 512 and 514 and holds 8080h; entry 255 reaches the full
                // FFFFh.
                const int at = entry * 4 + half * 2;
                EXPECT_EQ(record.lookup_tables[at] | (record.lookup_tables[at + 1] << 8), entry * 257);
            }
        }
    }
}

// A program that loses the processor at the end of each of the first frames
// it watches must still tell a 625-line board from a 525-line one.
TEST_F(Ev683SetUp, LinesCountedRightWhenTheEndsOfTheFirstFramesAreMissed)
{
    for (const auto& [board, lines_625] : {std::pair{"EV683 625", true}, std::pair{"EV683", false}}) {
        SetUp();
        machine({{"NUVEK_BOARD", board}, {"EV683", "B16"}});
        ASSERT_NE(sim_board(), nullptr);
        // Set after the power-up and before fb_detect, so that the line count made during
        // detection runs into the missed frame ends.
        sim_board()->late_frames = 4;
        ASSERT_EQ(fb_detect(), 0) << board;
        EXPECT_EQ(fb_board.ev683.lines_625, lines_625) << board;
    }
}

TEST_F(Ev683SetUp, ShutdownClearsRegister0Bits2To4)
{
    machine({{"NUVEK_BOARD", "EV683"}, {"EV683", "B16"}});
    ASSERT_EQ(fb_detect(), 0);
    // The value goes into the kept copy, not to the board, so the register can only read 43h if
    // fb_shutdown works from the copy and writes the result out. 5Fh without bits 2 to 4 (1Ch) is
    // 43h; bits 0, 1 and 6 must survive.
    fb_board.ev683.registers[0] = 0x5F;
    fb_shutdown();
    EXPECT_EQ(sim_board()->registers[0], 0x43);
}

TEST_F(Ev683SetUp, Ev680ShutdownPutsBackTheVariablesSettings)
{
    machine({{"NUVEK_BOARD", "EV680"}, {"EV680", "H 5"}});
    ASSERT_EQ(fb_detect(), 0);
    // Changed directly in fb_board, as a running program might leave them. The port is altered as
    // well, to show that the shutdown brings back more than the adjustments.
    fb_board.ev680.adjust.hue = 60;
    fb_board.ev680.port = 0x300;
    fb_shutdown();
    EXPECT_EQ(fb_board.ev680, fb_board.ev680_from_variable);
    // The comparison above would also pass if both records had changed alike; the 5 from "H 5"
    // ties them to the variable's text.
    EXPECT_EQ(fb_board.ev680.adjust.hue, 5);
}

} // namespace
