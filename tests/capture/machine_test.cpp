// The simulated machine itself: its board setting, the bus of an empty slot,
// the adapter ROMs, the video input and the pictures handed to it, and the
// timer.
#include "board_fixture.h"

#include "capture/board_files.h"
#include "formats/targa.h"
#include "platform/boards/pc_bus.h"
#include "platform/boards/picture_source.h"
#include "platform/pit_timer.h"
#include "tests/testkit/testkit.h"

#include <chrono>

namespace {

// Each row pairs a setting's text with the fields it must parse to. The first gives only the name,
// so port 208 and window DC00 are the EV680's defaults; the EV683 and TARGA16 rows show theirs in
// the same way. Numbers are hexadecimal, may end in h and may be parted by a space or a comma, and
// the name may be in small letters. An option the board does not take, such as wide on an EV680,
// refuses the whole setting.
TEST(BoardSetting, Table)
{
    struct Case { const char* text; bool good; SimBoardKind kind; std::uint16_t port, window; bool wide, lines_625; };
    const Case cases[] = {
        {"EV680", true, SimBoardKind::ev680, 0x208, 0xDC00, false, false},
        {"ev680 300,D000", true, SimBoardKind::ev680, 0x300, 0xD000, false, false},
        {"EV683 wide 625", true, SimBoardKind::ev683, 0x210, 0xDC00, true, true},
        {"EV683 2A0 D800 625", true, SimBoardKind::ev683, 0x2A0, 0xD800, false, true},
        {"TARGA16", true, SimBoardKind::targa16, 0x240, 0xD000, false, false},
        {"TARGA32 2F0h F000h", true, SimBoardKind::targa32, 0x2F0, 0xF000, false, false},
        {"EV680 wide", false, {}, 0, 0, false, false},
        {"EV680 1 2 3", false, {}, 0, 0, false, false},
        {"EV680 12345", false, {}, 0, 0, false, false},
        {"VGA", false, {}, 0, 0, false, false},
        {"", false, {}, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SimBoardConfig config;
        ASSERT_EQ(sim_parse_board_setting(c.text, config), c.good) << c.text;
        // A refused setting promises nothing about config, so the zeros in those rows are fillers
        // and are not compared.
        if (!c.good)
            continue;
        EXPECT_EQ(config.kind, c.kind) << c.text;
        EXPECT_EQ(config.port, c.port) << c.text;
        EXPECT_EQ(config.window_segment, c.window) << c.text;
        EXPECT_EQ(config.wide_memory, c.wide) << c.text;
        EXPECT_EQ(config.lines_625, c.lines_625) << c.text;
    }
}

using Bus = BoardTest;

// No board is named, so the slot is empty and only ROMs answer. A ROM starts with 55 AA and then
// its length in units of 512 bytes: 32 units make the 16 KB asked for at C800, which end at CBFFF,
// so CC000 already reads as empty.
TEST_F(Bus, EmptySlotAndRomArea)
{
    machine({{"NUVEK_OPTION_ROMS", "C800:16"}});
    EXPECT_EQ(sim_board(), nullptr);
    EXPECT_EQ(port_in_byte(0x208), 0xFF);
    // The write has nowhere to land, so the read after it gives FFFF and not 1234.
    window_write16(0xDC00, 0, 0x1234);
    EXPECT_EQ(window_read16(0xDC00, 0), 0xFFFF);
    // the VGA BIOS and the option ROM carry their headers
    EXPECT_EQ(window_read8(0xC000, 0), 0x55);
    // adapter_rom_read takes a linear address, segment x 16 + offset, so C0001 is the byte after
    // the one read at C000:0000.
    EXPECT_EQ(adapter_rom_read(0xC0001), 0xAA);
    EXPECT_EQ(adapter_rom_read(0xC0002), 64);
    EXPECT_EQ(adapter_rom_read(0xC8002), 32);
    EXPECT_EQ(adapter_rom_read(0xCC000), 0xFF);
    EXPECT_EQ(adapter_rom_read(0xE0000), 0xFF);
}

// The board is set away from its defaults, port 208 and window DC00, so that accesses to those
// must miss it.
TEST_F(Bus, BoardsAnswerOnlyAtTheirPortAndWindow)
{
    machine({{"NUVEK_BOARD", "EV680 300 D000"}});
    ASSERT_NE(sim_board(), nullptr);
    port_out_byte(0x208, 0x11);
    port_out_byte(0x302, 0x22);
    // Registers count from the board's port: 302 - 300 = 2. The write to 208 must not be recorded,
    // hence the single entry below.
    EXPECT_EQ(sim_board()->registers[2], 0x22);
    ASSERT_EQ(sim_board()->port_writes.size(), 1u);
    EXPECT_EQ(port_in_byte(0x302), 0x22);
    EXPECT_EQ(port_in_byte(0x30A), 0xFF);
    window_write16(0xD000, 0, 0xBEEF);
    EXPECT_EQ(window_read16(0xD000, 0), 0xBEEF);
    EXPECT_EQ(window_read16(0xDC00, 0), 0xFFFF);
}

// Writes header and pixel bytes just as given, without checking that they agree, so that broken
// files can be made too. The three id bytes sit between header and pixels; a reader that ignored
// id_length would take them for the first pixel.
void write_targa(const std::string& path, std::uint8_t type, int depth, std::uint8_t descriptor,
                 const std::vector<std::uint8_t>& pixel_data, int width, int height)
{
    TargaHeader header;
    header.image_type = type;
    header.pixel_depth = static_cast<std::uint8_t>(depth);
    header.descriptor = descriptor;
    header.width = static_cast<std::uint16_t>(width);
    header.height = static_cast<std::uint16_t>(height);
    header.id_length = 3;
    ByteWriter writer;
    write_targa_header_fields(writer, header);
    writer.text("abc");
    writer.bytes(pixel_data.data(), pixel_data.size());
    testkit::write_file(path, writer.data());
}

// One picture in four encodings must come out the same. Pixels are stored blue, green, red;
// descriptor bit 0x20 puts the top row first, and without it the blue bottom row leads. At 16 bits
// 7C00 is red 31, widened to 31 x 8 = 248. In the packed case 0x81 repeats red twice, 0x00 carries
// one blue as it is and 0x80 repeats blue once: 2 + 1 + 1 = 4 pixels.
TEST(PictureSource, TargaLayouts)
{
    testkit::TempDir dir;
    const SimColor red{248, 0, 0}, blue{0, 0, 248};
    struct Case { const char* name; std::uint8_t type; int depth; std::uint8_t descriptor; std::vector<std::uint8_t> data; };
    const Case cases[] = {
        // 2 x 2: top row red, bottom row blue
        {"24 bits top first", 2, 24, 0x20, {0, 0, 248, 0, 0, 248, 248, 0, 0, 248, 0, 0}},
        {"32 bits bottom first", 2, 32, 0x08, {248, 0, 0, 255, 248, 0, 0, 255, 0, 0, 248, 255, 0, 0, 248, 255}},
        {"16 bits bottom first", 2, 16, 0x01, {0x1F, 0x00, 0x1F, 0x00, 0x00, 0x7C, 0x00, 0x7C}},
        {"packed across the row end", 10, 24, 0x20, {0x81, 0, 0, 248, 0x00, 248, 0, 0, 0x80, 248, 0, 0}},
    };
    for (const auto& c : cases) {
        std::string path = dir.file("p.tga");
        write_targa(path, c.type, c.depth, c.descriptor, c.data, 2, 2);
        SimPicture picture;
        std::string reason;
        ASSERT_TRUE(fb_read_board_picture(path, picture, reason)) << c.name << ": " << reason;
        const PictureSource source = PictureSource::still(picture);
        SimColor row[4];
        source.row(0, 0, 4, row);
        EXPECT_EQ(row[0], red) << c.name;
        EXPECT_EQ(row[1], red) << c.name;
        EXPECT_EQ(row[2], SimColor{}) << c.name;  // beyond the picture: black
        source.row(7, 1, 2, row);
        EXPECT_EQ(row[0], blue) << c.name;
        EXPECT_EQ(row[1], blue) << c.name;
        source.row(0, 2, 2, row);
        EXPECT_EQ(row[0], SimColor{}) << c.name;
    }
}

// The first case has 3 of its 12 bytes. The two 8-bit cases have all four bytes for 2 x 2 pixels,
// so their format must refuse them, not their length. The last claims over four billion pixels but
// holds one packet of 128.
TEST(PictureSource, BadFilesAreRefused)
{
    testkit::TempDir dir;
    struct Case { const char* name; std::uint8_t type; int depth; std::vector<std::uint8_t> data; int width, height; };
    const Case cases[] = {
        {"cut short", 2, 24, {1, 2, 3}, 2, 2},
        {"colour-mapped", 1, 8, {0, 0, 0, 0}, 2, 2},
        {"8 bits", 2, 8, {0, 0, 0, 0}, 2, 2},
        {"no pixels", 2, 24, {}, 0, 2},
        {"huge", 10, 24, {0xFF, 1, 2, 3}, 65535, 65535},
    };
    for (const auto& c : cases) {
        std::string path = dir.file("bad.tga");
        write_targa(path, c.type, c.depth, 0x20, c.data, c.width, c.height);
        SimPicture picture;
        std::string reason;
        EXPECT_FALSE(fb_read_board_picture(path, picture, reason)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
    }
    SimPicture picture;
    std::string reason;
    EXPECT_FALSE(fb_read_board_picture(dir.file("missing.tga"), picture, reason));
}

TEST(PictureSource, ColourBarsMove)
{
    PictureSource bars = PictureSource::colour_bars();
    EXPECT_TRUE(bars.moving());
    SimColor first[512], later[512];
    bars.row(0, 100, 512, first);
    bars.row(10, 100, 512, later);
    EXPECT_EQ(first[0], (SimColor{191, 191, 191}));
    EXPECT_EQ(first[64], (SimColor{191, 191, 0}));
    // The drift is 4 pixels a frame to the right, so what stood at 0 in frame 0 stands at 40 in
    // frame 10.
    EXPECT_EQ(later[40], first[0]);   // drifted 40 pixels in ten frames
    EXPECT_NE(later[0], first[0]);
}

TEST(PitTimer, WaitsAtLeastTheTimeAsked)
{
    // 70000 microseconds are about 83500 timer counts, more than the 65536 of a 16-bit counter.
    for (std::uint32_t microseconds : {5u, 300u, 70000u}) {
        auto start = std::chrono::steady_clock::now();
        pit_wait_microseconds(microseconds);
        auto waited = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        // Counts are rounded down: 5 microseconds are 5.97 counts at 1193182 Hz, which gives 5
        // counts or about 4.2 microseconds. The allowance of one microsecond covers that.
        EXPECT_GE(waited.count(), static_cast<long>(microseconds) - 1) << microseconds;
    }
    EXPECT_EQ(pit_counts_for_microseconds(1000), 1193u);
    EXPECT_EQ(pit_counts_for_microseconds(5), 5u);
}

} // namespace
