// The KessaDither palette and the Burkes shares of its dither.
#include "tools/quantizer/kessa_dither.h"

// Supplies a fixed palette of 16 entries and a table that splits each error from -63 to 63 into
// whole-number shares. Every share is taken from what the earlier ones left over, so rounding
// loses nothing.
void kessa_dither_palette(QuantizerPalette& palette)
{
    static constexpr RgbTriple entries[16] = {
        {0, 0, 0},   {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},   {42, 42, 0},   {0, 0, 0},
        {63, 0, 0},  {0, 63, 0},   {0, 0, 63},   {63, 63, 0},  {63, 0, 63},  {0, 63, 63},   {63, 63, 63},  {63, 63, 63},
    };
    std::copy(std::begin(entries), std::end(entries), palette.begin());
}

namespace {

int floor_divide(int a, int b)
{
    // Division in C++ rounds toward zero; this rounds down, so -55 / 16 gives -4 instead of -3.
    int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// w2 is handed out twice and w4 three times. For 63, w2 is 4 and leaves 55, w4 is 8 and leaves 31,
// and the last two shares are 15 and 16: 8 + 24 + 31 = 63.
BurkesShares make_burkes6(int error)
{
    int w2 = floor_divide(error + 8, 16);
    int r1 = error - 2 * w2;
    int w4 = (4 * r1 + 14) / 28;
    int r2 = r1 - 3 * w4;
    int right = floor_divide(r2, 2);
    return BurkesShares{static_cast<std::int8_t>(w2), static_cast<std::int8_t>(w4), static_cast<std::int8_t>(right),
                        static_cast<std::int8_t>(r2 - right)};
}

} // namespace

const std::array<BurkesShares, 127> burkes6_table = [] {
    std::array<BurkesShares, 127> table{};
    for (int e = -63; e <= 63; ++e)
        table[static_cast<std::size_t>(e + 63)] = make_burkes6(e);
    return table;
}();
