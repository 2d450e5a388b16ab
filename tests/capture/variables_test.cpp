// The syntax of TARGASET, TARGA, EV680 and EV683, and what fb_detect makes
// of them.
#include "board_fixture.h"

namespace {

// One character decides: 1, 2 or 3 after the first capital T gives model 16, 24 or 32, and what
// follows it doesn't matter, as "xT3" shows. A lower-case t, a missing T, nothing after it or
// another digit is refused.
TEST(TargaVariables, ModelFromTheCharacterAfterTheFirstT)
{
    struct Case { const char* text; bool good; int model; int row_bytes; int bank_mask; };
    // A row is 512 pixels: 2 bytes each make 1024 for model 16, while models 24 and 32 both use 4
    // bytes and so 2048. The bank mask gains one bit with the doubled row.
    const Case cases[] = {
        {"T16", true, 16, 1024, 15}, {"T24", true, 24, 2048, 31}, {"xT3", true, 32, 2048, 31},
        {"T4", false, 0, 0, 0},      {"16", false, 0, 0, 0},      {"t1", false, 0, 0, 0}, {"T", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        FbTarga targa;
        EXPECT_EQ(fb_parse_targaset(c.text, targa), c.good) << c.text;
        // After a refused string only the return value counts; the zeros in those rows are not
        // compared.
        if (c.good) {
            EXPECT_EQ(targa.model, c.model) << c.text;
            EXPECT_EQ(targa.row_bytes, c.row_bytes) << c.text;
            EXPECT_EQ(targa.bank_mask, c.bank_mask) << c.text;
        }
    }
}

TEST(TargaVariables, SwitchesGiveWindowAndIoBase)
{
    struct Case { const char* text; std::uint16_t window; std::uint16_t base; };
    // The rows fit switches 2, 3, 4 adding 4000h, 2000h, 1000h to 8000h, and 5 to 8 adding 80h,
    // 40h, 20h, 10h to 200h. So "2 4 6" gives D000h and 240h. Other characters are skipped, and a
    // repeated 8 counts once: 210h, not 220h.
    const Case cases[] = {
        {"2 4 6", 0xD000, 0x240}, {"", 0x8000, 0x200}, {"2345678", 0xF000, 0x2F0}, {"x9 1 8 8", 0x8000, 0x210},
    };
    for (const auto& c : cases) {
        FbTarga targa;
        fb_parse_targa_switches(c.text, targa);
        EXPECT_EQ(targa.window_segment, c.window) << c.text;
        EXPECT_EQ(targa.io_base, c.base) << c.text;
    }
}

TEST(Ev680Variable, ItemsTable)
{
    struct Case {
        const char* text;
        bool good;
        std::uint16_t window, port;
        std::uint8_t register0, register1;
        FbAdjustments adjust;
    };
    const FbAdjustments defaults{42, 42, 48, 31, 57};
    // Window and port are hexadecimal, adjustments decimal from 0 to 63; a larger one, such as H
    // 70, is accepted but leaves the default. In "P 2G8" the port number ends at G, which then
    // starts an item of its own: port 2 and gain 8. In "P 2Z8" the Z starts no known item, so the
    // whole string fails, as it does for a letter without its number.
    const Case cases[] = {
        {"A D000 P 300 H 70", true, 0xD000, 0x300, 0x38, 0x04, defaults},
        {"a d000,p300", true, 0xD000, 0x300, 0x38, 0x04, defaults},
        {"H 5,S 6\nC 7 O 8 G 9", true, 0xDC00, 0x208, 0x38, 0x04, {5, 6, 7, 8, 9}},
        {"H 63 G 0 S 64", true, 0xDC00, 0x208, 0x38, 0x04, {63, 42, 48, 31, 0}},
        {"E N T", true, 0xDC00, 0x208, 0x78, 0xC4, defaults},
        {"E M N R", true, 0xDC00, 0x208, 0x38, 0x04, defaults},
        {"", true, 0xDC00, 0x208, 0x38, 0x04, defaults},
        {"X", false, 0, 0, 0, 0, {}},
        {"A D000 Q", false, 0, 0, 0, 0, {}},
        {"H", false, 0, 0, 0, 0, {}},
        {"A 12345", false, 0, 0, 0, 0, {}},
        {"P 2G8", true, 0xDC00, 0x002, 0x38, 0x04, {42, 42, 48, 31, 8}},
        {"P 2Z8", false, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        FbEv680 ev;
        ASSERT_EQ(fb_parse_ev680(c.text, ev), c.good) << c.text;
        // A refused string has no defined settings to compare, so the zeros in its row are only
        // fillers.
        if (!c.good)
            continue;
        EXPECT_EQ(ev.window_segment, c.window) << c.text;
        EXPECT_EQ(ev.port, c.port) << c.text;
        EXPECT_EQ(ev.register0, c.register0) << c.text;
        EXPECT_EQ(ev.register1, c.register1) << c.text;
        EXPECT_EQ(ev.adjust, c.adjust) << c.text;
    }
}

// Unlike the EV680 syntax, unknown letters and unusable values are passed over here, and the items
// around them still take effect: "Z Q B16" sets what B16 sets.
TEST(Ev683Variable, ItemsTable)
{
    struct Case {
        const char* text;
        int pixel_bytes;
        std::uint8_t registers[5];
        FbAdjustments adjust;
        int v_lines;
        bool r_given, u_given;
        std::uint16_t window, port;
    };
    const FbAdjustments defaults{42, 42, 42, 40, 48};
    // Later items override earlier ones, but not everything is undone: "U1 U0" clears 0x08 in
    // register 3 while 0x20 stays in register 1 and u_given stays true. R1 leaves the registers at
    // their defaults, so only r_given tells it from no R at all. V 450 is kept as 453, whereas 300
    // and 487 leave v_lines at 0.
    const Case cases[] = {
        {"Z Q B16", 2, {0, 0, 0, 2, 0x02}, defaults, 0, false, false, 0xDC00, 0x210},
        {"B11", 2, {0, 0, 0, 3, 0x02}, defaults, 0, false, false, 0xDC00, 0x210},
        {"B 24", 2, {0, 0, 0, 0, 0x02}, defaults, 0, false, false, 0xDC00, 0x210},
        {"B16 B32", 4, {0, 0, 0, 0, 0x02}, defaults, 0, false, false, 0xDC00, 0x210},
        {"M0", 4, {0, 0, 0, 0, 0x42}, defaults, 0, false, false, 0xDC00, 0x210},
        {"M0 M1", 4, {0, 0, 0, 0, 0x02}, defaults, 0, false, false, 0xDC00, 0x210},
        {"R0", 4, {0, 0, 0, 0, 0x03}, defaults, 0, true, false, 0xDC00, 0x210},
        {"R1", 4, {0, 0, 0, 0, 0x02}, defaults, 0, true, false, 0xDC00, 0x210},
        {"T1", 4, {0, 0x10, 0, 0x20, 0x02}, defaults, 0, false, false, 0xDC00, 0x210},
        {"T1 T0", 4, {0, 0, 0, 0, 0x02}, defaults, 0, false, false, 0xDC00, 0x210},
        {"W1", 4, {0, 0x20, 0, 0x10, 0x02}, defaults, 0, false, false, 0xDC00, 0x210},
        {"U1", 4, {0, 0x20, 0, 0x08, 0x02}, defaults, 0, false, true, 0xDC00, 0x210},
        {"U1 U0", 4, {0, 0x20, 0, 0, 0x02}, defaults, 0, false, true, 0xDC00, 0x210},
        {"T5 M", 4, {0, 0, 0, 0, 0x02}, defaults, 0, false, false, 0xDC00, 0x210},
        {"V 450", 4, {0, 0, 0, 0, 0x02}, defaults, 453, false, false, 0xDC00, 0x210},
        {"V 300 V 487", 4, {0, 0, 0, 0, 0x02}, defaults, 0, false, false, 0xDC00, 0x210},
        {"h 10 s70 g 1", 4, {0, 0, 0, 0, 0x02}, {10, 42, 42, 40, 1}, 0, false, false, 0xDC00, 0x210},
        {"A D800 P 2A0", 4, {0, 0, 0, 0, 0x02}, defaults, 0, false, false, 0xD800, 0x2A0},
    };
    for (const auto& c : cases) {
        // A new object per row is needed because items that are absent or ignored must show the
        // defaults, not the last row's values.
        FbEv683 ev;
        fb_parse_ev683(c.text, ev);
        EXPECT_EQ(ev.pixel_bytes, c.pixel_bytes) << c.text;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ev.registers[i], c.registers[i]) << c.text << " register " << i;
        EXPECT_EQ(ev.adjust, c.adjust) << c.text;
        EXPECT_EQ(ev.v_lines, c.v_lines) << c.text;
        EXPECT_EQ(ev.r_given, c.r_given) << c.text;
        EXPECT_EQ(ev.u_given, c.u_given) << c.text;
        EXPECT_EQ(ev.window_segment, c.window) << c.text;
        EXPECT_EQ(ev.port, c.port) << c.text;
    }
}

using Detect = BoardTest;

TEST_F(Detect, ResultsFromTheVariables)
{
    struct Case { std::map<std::string, std::string> variables; int result; FbKind kind; };
    // The TARGA rows succeed with no board described, so detection goes by the variables alone
    // there, and both TARGASET and TARGA are needed. The EV boards must also answer the memory
    // test; a malformed variable and a silent board give the same code.
    const Case cases[] = {
        {{}, fb_no_board, FbKind::none},
        {{{"TARGASET", "T16"}, {"TARGA", "2 4 6"}}, 0, FbKind::targa},
        {{{"TARGASET", "T24"}}, fb_targa_variables_bad, FbKind::none},
        {{{"TARGASET", "X"}, {"TARGA", "2"}}, fb_targa_variables_bad, FbKind::none},
        {{{"EV680", "X"}}, fb_ev_variable_bad, FbKind::none},
        // no board in the slot: the memory test finds nothing
        {{{"EV680", "A D000"}}, fb_ev_variable_bad, FbKind::none},
        {{{"EV683", "B16"}}, fb_ev_variable_bad, FbKind::none},
        {{{"EV680", "A D000 P 300 H 70"}, {"NUVEK_BOARD", "EV680 300 D000"}}, 0, FbKind::ev680},
        // TARGASET decides even when an EV board is described as well
        {{{"TARGASET", "T32"}, {"TARGA", "3"}, {"EV680", "X"}}, 0, FbKind::targa},
    };
    for (const auto& c : cases) {
        SetUp();
        machine(c.variables);
        EXPECT_EQ(fb_detect(), c.result);
        // On each failing result the kind must be none, so no half-detected board is left
        // selected.
        EXPECT_EQ(fb_board.kind, c.kind);
    }
}

TEST_F(Detect, TargaSixteenAtD000)
{
    machine({{"TARGASET", "T16"}, {"TARGA", "2 4 6"}});
    ASSERT_EQ(fb_detect(), 0);
    EXPECT_EQ(fb_board.targa.window_segment, 0xD000);
    EXPECT_EQ(fb_board.targa.io_base, 0x240);
    EXPECT_EQ(fb_board.pixel_format, fb_format_16);
    EXPECT_EQ(fb_board.pixel_bytes, 2);
    EXPECT_EQ(fb_board.height, 480);
}

TEST_F(Detect, Ev680KeepsAnOutOfRangeHue)
{
    machine({{"EV680", "A D000 P 300 H 70"}, {"NUVEK_BOARD", "EV680 300 D000"}});
    ASSERT_EQ(fb_detect(), 0);
    // 70 is above the limit of 63, so the default hue of 42 stays, and the window and port from
    // the same variable still apply.
    EXPECT_EQ(fb_board.ev680.adjust.hue, 42);
    EXPECT_EQ(fb_board.ev680.window_segment, 0xD000);
    EXPECT_EQ(fb_board.ev680.port, 0x300);
    // register 0 bit 6 set, register 1 bit 7 cleared, both written
    EXPECT_EQ(fb_board.ev680.register0, 0x78);
    // The values kept in fb_board and those in the board's registers are checked separately, since
    // the program's copy and the hardware must agree. Register 0 is the default 0x38 with 0x40
    // added.
    EXPECT_EQ(sim_board()->registers[0], 0x78);
    EXPECT_EQ(sim_board()->registers[1], 0x04);
    EXPECT_EQ(fb_board.pixel_format, fb_format_16);
    EXPECT_EQ(fb_board.width, 512);
    EXPECT_EQ(fb_board.height, 486);
}

} // namespace
