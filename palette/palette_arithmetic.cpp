// Negation, brightness and contrast of palette entries.
#include "palette/palette_arithmetic.h"

#include <algorithm>

namespace {
// Sums that leave the byte range stick at its ends: 250 + 10 gives 255, where a bare cast would
// wrap to 4.
std::uint8_t clamp_channel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }
} // namespace

// Negating the same range twice restores it. The range is clipped to 0 ... 255, and one with first
// above last changes nothing.
void negate_entries(Palette& palette, int first, int last)
{
    for (int i = std::max(first, 0); i <= std::min(last, 255); ++i)
        for (int c = 0; c < 3; ++c) {
            std::uint8_t& v = channel(palette[static_cast<std::size_t>(i)], c);
            v = static_cast<std::uint8_t>(255 - v);
        }
}

// Entries outside the range keep what the palette held, unlike apply_contrast, which copies the
// whole base first.
void apply_brightness(Palette& palette, const Palette& base, int offset, int first, int last)
{
    for (int i = std::max(first, 0); i <= std::min(last, 255); ++i) {
        const auto e = static_cast<std::size_t>(i);
        RgbTriple from = base[e];
        for (int c = 0; c < 3; ++c)
            channel(palette[e], c) = clamp_channel(channel(from, c) + offset);
    }
}

void apply_contrast(Palette& palette, const Palette& base, int step, int first, int last)
{
    palette = base;
    first = std::max(first, 0);
    last = std::min(last, 255);
    if (first > last)
        return;
    for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (int i = first; i <= last; ++i) {
            const int v = channel(palette[static_cast<std::size_t>(i)], c);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const int span = hi - lo;
        // A channel with one value throughout has nothing to stretch, and its zero span would
        // divide by zero below.
        if (span == 0)
            continue;
        const int new_span = span + step;
        // Halving toward minus infinity: a step of -8 moves the low end up by 4.
        const int half = step >= 0 ? step / 2 : -((-step + 1) / 2);
        const int new_lo = std::clamp(lo - half, 0, 255);
        // Scale is in thousandths. With values 100 ... 200 and step 20, new_span is 120, new_lo 90
        // and scale 1200, so 100 becomes 90 and 200 becomes 210.
        const std::int32_t scale = 1000 * new_span / span;
        // A scale of 0 leaves this channel as the base gave it.
        if (scale == 0)
            continue;
        for (int i = first; i <= last; ++i) {
            std::uint8_t& v = channel(palette[static_cast<std::size_t>(i)], c);
            v = clamp_channel(static_cast<int>((v - lo) * scale / 1000) + new_lo);
        }
    }
}
