// Fixed palettes, presets of the display and palette sorting.
#include "engine/fixed_palette.h"

#include <algorithm>

// Supplies palettes built from constant tables or computed grey ramps, and reworks an already
// filled palette in place. The fixed_palette overloads write from entry 0 up whatever
// begin_location says, while snap_digital and sort_palette work on the range given by
// begin_location and target_size, clipped to 256 entries. Sorting by saturation runs each entry
// through rgb_to_hsv and packs the result into one integer to compare. The functions that take the
// engine share its palette and options and keep no state of their own.
const std::array<RgbTriple, 16> standard_16 = {{
    {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
    {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255}, {255, 85, 85}, {255, 85, 255}, {255, 255, 85},
    {255, 255, 255},
}};

namespace {

// The order matters: the first eight entries are the corners of the colour cube, so primary_8 gets
// a complete set by copying just those.
constexpr std::array<RgbTriple, 16> primary_16 = {{
    {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    {85, 85, 85}, {170, 85, 85}, {85, 170, 85}, {85, 85, 170}, {170, 170, 85}, {170, 85, 170}, {85, 170, 170},
    {170, 170, 170},
}};

// Entries 7 to 14 are the eight corners of the colour cube.
constexpr std::array<RgbTriple, 16> kessa_dither = {{
    {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170}, {170, 170, 0}, {0, 0, 0},
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    {255, 255, 255},
}};

// N may be at most 16, the size of the source table; palette entries from N up keep their old
// values.
template <std::size_t N>
void copy_entries(Palette& palette, const std::array<RgbTriple, 16>& colours)
{
    std::copy_n(colours.begin(), N, palette.begin());
}

} // namespace

int fixed_palette(Palette& palette, int method, int display_colors)
{
    switch (static_cast<ReductionMethod>(method)) {
    case ReductionMethod::preview_palette:
        if (display_colors == 2) {
            palette[0] = RgbTriple{0, 0, 0};
            // White goes to entry 15 as well as entry 1; entries 2 to 14 are left as they were.
            palette[1] = palette[15] = RgbTriple{255, 255, 255};
        } else if (display_colors == 16) {
            for (int i = 0; i < 16; ++i) {
                // Steps of 16 run from 0 to 240, so the last entry stays short of full white.
                const auto level = static_cast<std::uint8_t>(16 * i);
                palette[i] = RgbTriple{level, level, level};
            }
        } else {
            // The level equals the index, so the cap at 256 keeps both the entry number and the
            // byte in range.
            for (int i = 0; i < std::min(display_colors, 256); ++i) {
                const auto level = static_cast<std::uint8_t>(i);
                palette[i] = RgbTriple{level, level, level};
            }
        }
        break;
    case ReductionMethod::primary_8: copy_entries<8>(palette, primary_16); break;
    case ReductionMethod::primary_16: copy_entries<16>(palette, primary_16); break;
    case ReductionMethod::kessa_dither: copy_entries<16>(palette, kessa_dither); break;
    default: break;
    }
    return 0;
}

int fixed_palette(ColorEngine& engine, int method)
{
    return fixed_palette(*engine.palette, method, engine.display_colors());
}

void fill_standard_16(Palette& palette) { std::copy(standard_16.begin(), standard_16.end(), palette.begin()); }

void snap_digital(ColorEngine& engine)
{
    const OptionSet& options = *engine.options;
    if (options.digital_color != 1 || engine.display_colors() != 16)
        return;
    // Integer division rounds down: 84 becomes 0, 169 becomes 85, 254 becomes 170, and only 255
    // stays 255.
    auto snap = [](std::uint8_t c) { return static_cast<std::uint8_t>(c / 85 * 85); };
    const int end = std::min(256, options.begin_location + options.target_size);
    for (int i = std::max(0, static_cast<int>(options.begin_location)); i < end; ++i) {
        RgbTriple& entry = (*engine.palette)[i];
        entry = RgbTriple{snap(entry.red), snap(entry.green), snap(entry.blue)};
    }
}

HsvColor rgb_to_hsv(int red, int green, int blue)
{
    // Integer arithmetic throughout: a channel of 252 scales to 1000 and 255 to 1011, so value can
    // slightly exceed 100000.
    const std::int32_t r = 1000 * red / 252;
    const std::int32_t g = 1000 * green / 252;
    const std::int32_t b = 1000 * blue / 252;
    const std::int32_t max = std::max({r, g, b});
    const std::int32_t min = std::min({r, g, b});
    HsvColor hsv;
    hsv.value = 100 * max;
    hsv.saturation = max == 0 ? 0 : 100 * (1000 * (max - min) / max);
    // Greys leave here, black included, so the divisions by d below never meet zero.
    if (hsv.saturation == 0) {
        hsv.hue = hsv_grey_hue;
        return hsv;
    }
    const std::int32_t d = max - min;
    const std::int32_t rc = 1000 * (max - r) / d;
    const std::int32_t gc = 1000 * (max - g) / d;
    const std::int32_t bc = 1000 * (max - b) / d;
    std::int32_t h;
    // The largest channel picks the base of the hue. For 252, 126, 0 the scaled channels are 1000,
    // 500, 0, so gc is 500, bc is 1000, h is 500 and the hue 30000, or 30 degrees.
    if (r == max)
        h = bc - gc;
    else if (g == max)
        h = 2000 + rc - bc;
    else
        h = 4000 + gc - rc;
    hsv.hue = 60 * h;
    // Negative when red is largest and blue exceeds green: 252, 0, 126 gives -30000, which wraps
    // to 330000.
    if (hsv.hue < 0)
        hsv.hue += 360000;
    if (hsv.hue == 360000)
        hsv.hue = 0;
    return hsv;
}

void sort_palette(ColorEngine& engine)
{
    engine.message("Sorting palette...");
    const OptionSet& options = *engine.options;
    const int first = std::clamp(static_cast<int>(options.begin_location), 0, 256);
    // The lower bound of first turns a negative target_size into an empty range instead of
    // reversed iterators.
    const int end = std::clamp(first + options.target_size, first, 256);
    auto begin = engine.palette->begin() + first;
    auto finish = engine.palette->begin() + end;
    if (options.sort_mode == static_cast<int>(SortKey::brightness)) {
        // Darkest first; the stable sort keeps entries of equal brightness in their previous
        // order.
        std::stable_sort(begin, finish, [](const RgbTriple& a, const RgbTriple& b) {
            return brightness(a.red, a.green, a.blue) < brightness(b.red, b.green, b.blue);
        });
    } else if (options.sort_mode == static_cast<int>(SortKey::saturation)) {
        // Whole percent of saturation, then of value, then whole degrees.
        auto order = [](const RgbTriple& c) {
            const HsvColor hsv = rgb_to_hsv(c.red, c.green, c.blue);
            // Value reaches at most 101 and hue 400, so each fits its 16 bits and comparing the
            // integers compares saturation, then value, then hue. Greys have saturation 0 and so
            // come before strongly coloured entries.
            return (static_cast<std::int64_t>(hsv.saturation / 1000) << 32) |
                   (static_cast<std::int64_t>(hsv.value / 1000) << 16) | (hsv.hue / 1000);
        };
        std::stable_sort(begin, finish, [&order](const RgbTriple& a, const RgbTriple& b) { return order(a) < order(b); });
    }
}
