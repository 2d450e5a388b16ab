// The drivers of the 27 modes: every slot against what the monitor shows,
// bank boundaries, saved spans, lines and rectangles, palettes.
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/devices/frame_file.h"
#include "platform/devices/video.h"
#include "tests/graphics/headless.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

// One mode of each family: planar, 320 x 200, 360 x 480, banked with 64 KiB
// units and with 4 KiB units.
class EveryFamily : public ::testing::TestWithParam<int> {};

// Results are checked on the displayed frame and not only through get_pixel or read_span, because
// a driver that wrote and read at the same wrong address would agree with itself.
TEST_P(EveryFamily, SlotsDrawWhatTheMonitorShows)
{
    const GfxDriver& d = enter_mode(GetParam());
    const int last_row = d.height - 1, last_column = d.width - 1;
    d.clear_screen(3);
    EXPECT_EQ(shown_pixel(0, 0), 3);
    EXPECT_EQ(shown_pixel(last_row, last_column), 3);

    d.put_pixel(5, 7, 9);
    EXPECT_EQ(shown_pixel(5, 7), 9);
    EXPECT_EQ(d.get_pixel(5, 7), 9);
    EXPECT_EQ(shown_pixel(5, 6), 3);

    // A span with ragged ends on the planar modes.
    d.fill_span(10, 3, 21, 12);
    // Columns 3 to 23 are drawn. On a planar mode 3 to 7 are only part of byte 0, so columns 0 to
    // 2 show whether the write was masked.
    for (int c = 0; c < 30; ++c)
        EXPECT_EQ(shown_pixel(10, c), c >= 3 && c < 24 ? 12 : 3) << "column " << c;

    const int colours = d.colours;
    std::vector<std::uint8_t> source(40);
    // The remainder keeps each value valid in a 16-colour mode, and steps of 7 make neighbours
    // differ, so a span shifted by one pixel is noticed.
    for (int i = 0; i < 40; ++i)
        source[i] = static_cast<std::uint8_t>((i * 7) % colours);
    d.write_span(20, 5, 40, source.data());
    std::vector<std::uint8_t> back(40, 0xEE);
    d.read_span(20, 5, 40, back.data());
    EXPECT_EQ(back, source);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(shown_pixel(20, 5 + i), source[i]);

    // Both rectangle calls take row, column, height, width, colour; the vertical line takes row,
    // column, length, colour. The sweep below starts above the first shape and ends below the
    // last, so it also finds pixels drawn too far.
    d.fill_rect(30, 2, 4, 6, 5);
    d.frame_rect(40, 10, 5, 8, 6);
    d.vertical_line(50, 4, 3, 7);
    for (int r = 28; r < 60; ++r)
        for (int c = 0; c < 20; ++c) {
            int want = 3;
            if (r >= 30 && r < 34 && c >= 2 && c < 8)
                want = 5;
            if (r >= 40 && r < 45 && c >= 10 && c < 18 && (r == 40 || r == 44 || c == 10 || c == 17))
                want = 6;
            if (c == 4 && r >= 50 && r < 53)
                want = 7;
            ASSERT_EQ(shown_pixel(r, c), want) << "row " << r << " column " << c;
        }

    // Nothing lands outside the display; what is inside is drawn.
    d.fill_span(static_cast<GfxCoord>(last_row), static_cast<GfxCoord>(last_column - 2), 300, 1);
    // Columns -5 to 1 are asked for, so only columns 0 and 1 are on the display.
    d.fill_span(0, -5, 7, 1);
    d.put_pixel(static_cast<GfxCoord>(d.height), 0, 1);
    // Rows and columns -3 to 1 leave four visible pixels in the corner. They cover what the span
    // before drew, so (0, 1) shows 2 while (0, 2) and (2, 0) keep the cleared 3.
    d.fill_rect(-3, -3, 5, 5, 2);
    EXPECT_EQ(shown_pixel(last_row, last_column), 1);
    EXPECT_EQ(shown_pixel(last_row, last_column - 3), 3);
    EXPECT_EQ(shown_pixel(0, 1), 2);
    EXPECT_EQ(shown_pixel(0, 2), 3);
    EXPECT_EQ(shown_pixel(2, 0), 3);
    // A read outside the display gives 0, not the 3 of the nearest pixel.
    EXPECT_EQ(d.get_pixel(-1, 0), 0);
}

TEST_P(EveryFamily, SavedSpanRestoresExactly)
{
    const GfxDriver& d = enter_mode(GetParam());
    for (int c = 0; c < 64; ++c)
        d.put_pixel(7, static_cast<GfxCoord>(c), static_cast<GfxCoord>(c % 16));
    // The size depends on the column as well as the count, so it must be asked with the same two
    // values that save_span and restore_span get.
    const int bytes = d.span_save_bytes(3, 10);
    std::vector<std::uint8_t> saved(static_cast<std::size_t>(bytes));
    d.save_span(7, 3, 10, saved.data());
    d.fill_span(7, 0, 64, 15);
    d.restore_span(7, 3, 10, saved.data());
    for (int c = 0; c < 64; ++c) {
        // On the planar modes the neighbours in the first and last byte come
        // back with the span.
        const bool restored = d.bits_per_pixel == 1 ? c < 24 : (c >= 3 && c < 13);
        // For 10 pixels from column 3 a planar mode saves three bytes of each plane, that is
        // columns 0 to 23, though the span itself ends in the second byte.
        EXPECT_EQ(shown_pixel(7, c), restored ? c % 16 : 15) << "column " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, EveryFamily, ::testing::Values(4, 5, 6, 8, 11));

TEST(Drivers, SelectFillsTheModeTable)
{
    // The reference is taken once, before a driver is selected: each successful selection refills
    // this same table, so d always describes the latest mode. Valid ids run from 1 to 27.
    const GfxDriver& d = gfx_driver();
    EXPECT_EQ(gfx_select_driver(0), -1);
    EXPECT_EQ(gfx_select_driver(28), -1);
    ASSERT_EQ(gfx_select_driver(6), 0);
    EXPECT_EQ(d.bytes_per_line, 360); // although each plane holds 90 bytes a row
    EXPECT_EQ(d.mode_number, 0);
    EXPECT_NE(d.set_mode, nullptr);
    // At 90 bytes a row, 480 rows take 43200 bytes of each plane, which fits in 64 KiB without
    // banks.
    EXPECT_EQ(d.bank_fill_span, nullptr);
    ASSERT_EQ(gfx_select_driver(10), 0);
    EXPECT_EQ(d.bank_size, 4096);
    ASSERT_EQ(gfx_select_driver(8), 0);
    EXPECT_EQ(d.mode_number, 0x2E);
    EXPECT_EQ(d.bank_size, 65536);
    ASSERT_EQ(gfx_select_driver(3), 0);
    // Sixteen colours are held as one bit in each of four planes, so bits_per_pixel counts the
    // bits within one plane.
    EXPECT_EQ(d.planes, 4);
    EXPECT_EQ(d.bits_per_pixel, 1);
    EXPECT_EQ(d.adapter_id, 3);
}

TEST(Drivers, SpanSaveBytes)
{
    const GfxDriver& d = gfx_driver();
    ASSERT_EQ(gfx_select_driver(5), 0);
    // With one byte per pixel the column makes no difference.
    EXPECT_EQ(d.span_save_bytes(17, 100), 100);
    ASSERT_EQ(gfx_select_driver(4), 0);
    // The planar size is the count rounded up to whole bytes, plus one byte when the column is not
    // a multiple of 8, times four planes. Columns 4 to 11 lie in two bytes; for 10 pixels from
    // column 3 the rule gives three, one more than they touch.
    EXPECT_EQ(d.span_save_bytes(4, 8), (1 + 1) * 4);
    EXPECT_EQ(d.span_save_bytes(3, 10), (2 + 1) * 4);
    EXPECT_EQ(d.span_save_bytes(8, 16), 2 * 4);
    ASSERT_EQ(gfx_select_driver(1), 0); // one plane, room for four
    EXPECT_EQ(d.span_save_bytes(0, 8), 4);
}

// A span and the way it should be drawn: one_bank means as a single block after one bank select,
// otherwise pixel by pixel with a select for each.
struct BankCase {
    int adapter_id;
    int row;
    int column;
    int count;
    bool one_bank;
};

// Google Test finds this function by the type of its argument, so it must stay in the namespace of
// BankCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const BankCase& c, std::ostream* out)
{
    *out << "id " << c.adapter_id << " row " << c.row << " column " << c.column << " count " << c.count;
}

class BankBoundary : public ::testing::TestWithParam<BankCase> {};

TEST_P(BankBoundary, SpanIsOneBlockOnlyInsideOneBank)
{
    const BankCase c = GetParam();
    const GfxDriver& d = enter_mode(c.adapter_id);
    d.clear_screen(0);
    // The counter keeps running, so only the difference counts; selects made by the mode set and
    // the clear stay out of it.
    const std::uint64_t before = video_bank_selects();
    d.fill_span(static_cast<GfxCoord>(c.row), static_cast<GfxCoord>(c.column), static_cast<GfxCoord>(c.count), 77);
    const std::uint64_t selects = video_bank_selects() - before;
    // The end of the span is compared as the address after its last pixel. On the Orchid, 65280 +
    // 200 + 56 = 65536 counts as crossing although the last pixel is at 65535; with 55 pixels the
    // span is one block.
    EXPECT_EQ(selects, c.one_bank ? 1u : static_cast<std::uint64_t>(c.count));
    for (int i = -1; i <= c.count; ++i) {
        const int column = c.column + i;
        // The loop looks one pixel to each side of the span, and a span that starts at column 0
        // has no left neighbour.
        if (column >= 0 && column < d.width) {
            EXPECT_EQ(shown_pixel(c.row, column), i >= 0 && i < c.count ? 77 : 0) << "column " << column;
        }
    }
    std::vector<std::uint8_t> source(static_cast<std::size_t>(c.count));
    // Neighbouring values differ, so a pixel lost or doubled at the bank change shifts the rest
    // and shows. In the case of 300 pixels the values wrap from 255 to 0.
    for (int i = 0; i < c.count; ++i)
        source[i] = static_cast<std::uint8_t>(i + 1);
    d.write_span(static_cast<GfxCoord>(c.row), static_cast<GfxCoord>(c.column), static_cast<GfxCoord>(c.count),
                 source.data());
    std::vector<std::uint8_t> back(source.size());
    d.read_span(static_cast<GfxCoord>(c.row), static_cast<GfxCoord>(c.column), static_cast<GfxCoord>(c.count),
                back.data());
    EXPECT_EQ(back, source);
}

// Orchid 640 wide: row 102 starts at 65280, so column 256 is the first pixel
// of bank 1. Paradise: row 6 starts at 3840, column 256 is address 4096.
INSTANTIATE_TEST_SUITE_P(Banks, BankBoundary,
                         ::testing::Values(BankCase{8, 102, 200, 56, false}, // ends exactly on the boundary
                                           BankCase{8, 102, 200, 55, true}, BankCase{8, 102, 250, 20, false},
                                           BankCase{8, 102, 256, 300, true}, BankCase{11, 6, 240, 16, false},
                                           BankCase{11, 6, 0, 100, true}, BankCase{11, 6, 250, 20, false},
                                           BankCase{27, 63, 1000, 24, false}));

TEST(Drivers, LineOnePixelPerColumn)
{
    const GfxDriver& d = enter_mode(5);
    d.clear_screen(0);
    d.draw_line(10, 20, 12, 10, 4); // drawn from (12, 10) to (10, 20)
    int drawn = 0;
    // The scan goes from left to right and so starts at the line's lower end, row 12. The
    // differences add up to 12 minus the row in column 20, which makes 2.
    int previous_row = 12;
    int falls = 0;
    for (int c = 10; c <= 20; ++c) {
        int in_column = 0;
        for (int r = 8; r < 15; ++r)
            if (shown_pixel(r, c) == 4) {
                ++in_column;
                falls += previous_row - r;
                previous_row = r;
            }
        EXPECT_EQ(in_column, 1) << "column " << c;
        drawn += in_column;
    }
    EXPECT_EQ(drawn, 11);
    EXPECT_EQ(falls, 2);
    EXPECT_EQ(shown_pixel(12, 10), 4);
    EXPECT_EQ(shown_pixel(10, 20), 4);

    d.frame_rect(50, 60, 6, 1, 9); // a width of 1 is a vertical line
    for (int r = 48; r < 58; ++r)
        EXPECT_EQ(shown_pixel(r, 60), r >= 50 && r < 56 ? 9 : 0);
    EXPECT_EQ(shown_pixel(52, 61), 0);
}

// Lines whose row change is at most their column change, either way round:
// both ends drawn, one pixel per column, each within half a pixel of the
// true line.
TEST(Drivers, LinesStayOnTheTrueLine)
{
    const GfxDriver& d = enter_mode(5);
    // The cases are a level line, a diagonal, a rising diagonal, one given from right to left, a
    // single point, a shallow one across the full width, and one that starts in the bottom right
    // corner.
    const struct {
        int row0, column0, row1, column1;
    } lines[] = {{50, 10, 50, 90}, {10, 10, 60, 60}, {60, 100, 10, 150}, {80, 200, 70, 120}, {30, 30, 30, 30},
                 {5, 0, 12, 319}, {199, 319, 150, 200}};
    for (const auto& l : lines) {
        d.clear_screen(0);
        d.draw_line(static_cast<GfxCoord>(l.row0), static_cast<GfxCoord>(l.column0), static_cast<GfxCoord>(l.row1),
                    static_cast<GfxCoord>(l.column1), 9);
        EXPECT_EQ(shown_pixel(l.row0, l.column0), 9);
        EXPECT_EQ(shown_pixel(l.row1, l.column1), 9);
        const int left = std::min(l.column0, l.column1), right = std::max(l.column0, l.column1);
        int inked = 0;
        const VideoFrame frame = video_frame();
        // The whole screen is searched, not only the columns of the line, so that stray pixels are
        // found too.
        for (int c = 0; c < d.width; ++c)
            for (int r = 0; r < d.height; ++r) {
                if (frame.pixels[static_cast<std::size_t>(r) * frame.width + c] != 9)
                    continue;
                ++inked;
                ASSERT_TRUE(c >= left && c <= right) << "column " << c;
                // A single point has no slope, and the division below would be by zero.
                if (right == left)
                    continue;
                // The row is interpolated from the left end, whichever end was given first. For
                // (80, 200) to (70, 120), column 160 gives 70 + 10 x 40 / 80 = 75.
                const double true_row =
                    l.column0 == left ? l.row0 + (l.row1 - l.row0) * double(c - left) / (right - left)
                                      : l.row1 + (l.row0 - l.row1) * double(c - left) / (right - left);
                // Where the true line passes midway between two rows either one is accepted; the
                // tiny addition absorbs rounding in the division.
                EXPECT_LE(std::abs(r - true_row), 0.5 + 1e-9)
                    << "line " << l.row0 << "," << l.column0 << " to " << l.row1 << "," << l.column1 << ": row " << r
                    << " at column " << c;
            }
        // Both ends count: columns 10 to 90 need 81 pixels, the single point needs 1.
        EXPECT_EQ(inked, right - left + 1);
    }
}

TEST(Palette, TwoAndSixteenColourModesLoadSixteenEntries)
{
    Palette palette{};
    for (int i = 0; i < 256; ++i)
        palette[static_cast<std::size_t>(i)] = RgbTriple{static_cast<std::uint8_t>(i), 0x80, 0xFF};
    for (int id : {1, 2, 4}) {
        enter_mode(id);
        gfx_set_palette(palette);
        std::uint8_t dac[768];
        video_get_dac(0, 256, dac);
        // The DAC holds six bits per component, so the eight-bit values lose their lowest two: 15
        // becomes 3 and 255 becomes 63.
        EXPECT_EQ(dac[15 * 3], 15 >> 2) << "id " << id;
        EXPECT_EQ(dac[15 * 3 + 2], 63);
        EXPECT_NE(dac[16 * 3 + 1], 0x80 >> 2) << "entry 16 stays as the mode set left it";
        std::uint8_t registers[17];
        video_get_palette_registers(registers);
        // With register i holding i, colour i is looked up in DAC entry i, so the sixteen entries
        // just loaded are the ones displayed.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(registers[i], i);
    }
}

TEST(Palette, EgaModeUsesPaletteRegisters)
{
    const GfxDriver& d = enter_mode(3);
    Palette palette{};
    // An EGA register has two bits per component, taken here from the top two bits of each byte.
    // The upper bit of red, green and blue is 0x04, 0x02 and 0x01, the lower one 0x20, 0x10 and
    // 0x08, so this entry gives 0x35.
    palette[1] = RgbTriple{0xFF, 0x40, 0x80}; // red 11, green 01, blue 10
    palette[2] = RgbTriple{0xAA, 0xAA, 0xAA};
    gfx_set_palette(palette);
    std::uint8_t registers[17];
    video_get_palette_registers(registers);
    EXPECT_EQ(registers[1], 0x24 | 0x10 | 0x01);
    EXPECT_EQ(registers[2], 0x07);
    EXPECT_EQ(registers[16], 0);

    Palette back;
    // The filling shows which entries gfx_get_palette writes: the first sixteen are read back, the
    // rest must keep this value. Each two-bit level returns as a multiple of 85, so 3, 1 and 2
    // become 255, 85 and 170.
    back.fill(RgbTriple{1, 2, 3});
    gfx_get_palette(back);
    EXPECT_EQ(back[1], (RgbTriple{255, 85, 170}));
    EXPECT_EQ(back[2], (RgbTriple{170, 170, 170}));
    EXPECT_EQ(back[16], (RgbTriple{1, 2, 3}));
    EXPECT_EQ(back[255], (RgbTriple{1, 2, 3}));

    // What the monitor shows for colour 1 is the EGA colour of its code.
    d.clear_screen(1);
    const VideoFrame frame = video_frame();
    // The frame's colours are six-bit values, where one level is 21: levels 3, 1 and 2 give 63, 21
    // and 42.
    EXPECT_EQ(frame.colours[frame.pixels[0] * 3], 63);
    EXPECT_EQ(frame.colours[frame.pixels[0] * 3 + 1], 21);
    EXPECT_EQ(frame.colours[frame.pixels[0] * 3 + 2], 42);
}

TEST(Palette, StartPaletteOfTheVgaBios)
{
    // Components are six-bit DAC values. From entry 32 on, blocks of 24 hues follow each other,
    // each starting at blue: three with a peak of 63, three of 28 and three of 16, paler from
    // block to block within each three.
    struct Entry {
        int index;
        std::uint8_t red, green, blue;
    };
    // A few entries of each block of hues, with greys before them and the
    // empty end after.
    const Entry entries[] = {
        {7, 42, 42, 42},    {31, 63, 63, 63},   {32, 0, 0, 63},     {33, 16, 0, 63},    {36, 63, 0, 63},
        {40, 63, 0, 0},     {44, 63, 63, 0},    {48, 0, 63, 0},     {52, 0, 63, 63},    {55, 0, 16, 63},
        {56, 31, 31, 63},   {57, 39, 31, 63},   {63, 63, 31, 39},   {79, 31, 39, 63},   {80, 45, 45, 63},
        {81, 49, 45, 63},   {90, 63, 54, 45},   {104, 0, 0, 28},    {105, 7, 0, 28},    {116, 28, 28, 0},
        {128, 14, 14, 28},  {129, 17, 14, 28},  {151, 14, 17, 28},  {152, 20, 20, 28},  {153, 22, 20, 28},
        {176, 0, 0, 16},    {177, 4, 0, 16},    {184, 16, 0, 0},    {200, 8, 8, 16},    {201, 10, 8, 16},
        {224, 11, 11, 16},  {225, 12, 11, 16},  {227, 15, 11, 16},  {247, 11, 12, 16},  {248, 0, 0, 0},
    };
    // The DAC is read straight after the mode set, before a palette is loaded, so it holds the
    // start colours.
    enter_mode(8);
    std::uint8_t dac[768];
    video_get_dac(0, 256, dac);
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.index);
        const std::uint8_t* rgb = &dac[e.index * 3];
        // Vectors of int compare the three components at once and print as numbers in a failure.
        EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), (std::vector<int>{e.red, e.green, e.blue}));
    }
}

TEST(Palette, ConversionsAndRange)
{
    Palette palette{};
    palette[0] = RgbTriple{255, 4, 3};
    std::uint8_t dac[768];
    palette_to_dac6(palette, dac);
    EXPECT_EQ(dac[0], 63);
    EXPECT_EQ(dac[1], 1);
    EXPECT_EQ(dac[2], 0);
    Palette back;
    dac6_to_palette(dac, back);
    // The way back multiplies by 4, so the lost bits stay zero: 255 returns as 252 and 3 as 0. A
    // palette that went through the DAC need not equal the one loaded.
    EXPECT_EQ(back[0], (RgbTriple{252, 4, 0}));

    enter_mode(8);
    std::uint8_t before[768];
    video_get_dac(0, 256, before);
    Palette ramp{};
    for (int i = 0; i < 256; ++i)
        ramp[static_cast<std::size_t>(i)] = RgbTriple{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0};
    // Both ends of the range are included, and the numbers index the palette as well as the DAC:
    // entry 100 comes from ramp[100], not from ramp[0].
    gfx_set_palette_range(ramp, 100, 110);
    std::uint8_t after[768];
    video_get_dac(0, 256, after);
    EXPECT_EQ(after[100 * 3], 100 >> 2);
    EXPECT_EQ(after[110 * 3], 110 >> 2);
    EXPECT_EQ(after[111 * 3], before[111 * 3]);
    EXPECT_EQ(after[99 * 3 + 2], before[99 * 3 + 2]);
}

// Every mode draws a test pattern: bands of colour, a frame round the edge,
// a diagonal; three of them are kept as PNG files for a look by eye.
class EveryMode : public ::testing::TestWithParam<int> {};

TEST_P(EveryMode, DrawsTestPattern)
{
    const GfxDriver& d = enter_mode(GetParam());
    d.clear_screen(0);
    // The two-colour modes have only the values 0 and 1, so they get two wide bands.
    const int bands = d.colours == 2 ? 2 : 16;
    // Multiplying before dividing spreads the rounding over the width: at 360 pixels the bands are
    // 22 wide and start at 0, 22, 45 and so on up to 337. The last one then ends at column 358,
    // just inside the frame, where it is checked below.
    for (int b = 0; b < bands; ++b)
        d.fill_rect(static_cast<GfxCoord>(d.height / 4), static_cast<GfxCoord>(b * d.width / bands),
                    static_cast<GfxCoord>(d.height / 2), static_cast<GfxCoord>(d.width / bands),
                    static_cast<GfxCoord>(b));
    const int ink = d.colours == 2 ? 1 : 15; // white in every start palette
    d.frame_rect(0, 0, d.height, d.width, static_cast<GfxCoord>(ink));
    // Equal row and column ends give a line at 45 degrees, so pixel (n, n) is on it for the check
    // at a third of the height. In the 360 x 480 mode it runs past the right edge and has to be
    // clipped.
    d.draw_line(0, 0, static_cast<GfxCoord>(d.height - 1), static_cast<GfxCoord>(d.height - 1),
                static_cast<GfxCoord>(d.colours == 2 ? 1 : 14));
    GfxFont font;
    gfx_font_for_driver(font, d);
    const char label[] = {'N', 'U', 'V', 'E', 'K', char(252), char(253), ' ', char(201), char(205), char(187),
                          ' ', char(250), char(254), ' ', 'a', 'b', 'c', '\0'};
    gfx_draw_text(4, 4, ink, font, label);
    EXPECT_EQ(shown_pixel(0, d.width - 1), ink);
    EXPECT_EQ(shown_pixel(d.height - 1, 0), ink);
    EXPECT_EQ(shown_pixel(d.height / 2, d.width - 2), (bands - 1) % d.colours);
    EXPECT_EQ(shown_pixel(d.height / 2, 1 + d.width / bands), 1);
    // The row just above the bands must still have the cleared colour.
    EXPECT_EQ(shown_pixel(d.height / 4 - 1, d.width / 2), 0);
    EXPECT_EQ(shown_pixel(d.height / 3, d.height / 3), d.colours == 2 ? 1 : 14);
    if (GetParam() == 5 || GetParam() == 4 || GetParam() == 27) {
        std::filesystem::create_directories("test-output/graphics");
        const std::string name = "test-output/graphics/mode-" + std::to_string(GetParam()) + ".png";
        EXPECT_EQ(frame_write_file(name, video_frame()), 0);
    }
}

// The end of Range is exclusive, hence the + 1 to include the last adapter.
INSTANTIATE_TEST_SUITE_P(Modes, EveryMode, ::testing::Range(1, gfx_adapter_count + 1));

} // namespace
