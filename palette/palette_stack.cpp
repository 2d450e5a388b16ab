// Palette stacks and the palette commands' arithmetic.
#include "palette/palette_stack.h"

#include <algorithm>
#include <cstring>

namespace {
std::uint8_t clamp_channel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }
} // namespace

int stack_push(PaletteStack& stack, const Palette& palette)
{
    std::uint8_t* row = vm_get_row(stack.store, stack.top);
    if (row == nullptr)
        return vm_row_out_of_range;
    std::memcpy(row, palette.data(), sizeof(Palette));
    // The row is written before top or bottom moves, so a failed write leaves both as they were.
    if (const int result = vm_put_row(stack.store, stack.top); result != 0)
        return result;
    // Equal indices mean a full ring, since an empty one has bottom at -99. After 64 pushes from a
    // fresh stack both are 0; the next push reuses row 0 and moves both to 1.
    if (stack.top == stack.bottom)
        stack.bottom = static_cast<std::int16_t>((stack.bottom + 1) % palette_stack_rows);
    stack.top = static_cast<std::int16_t>((stack.top + 1) % palette_stack_rows);
    if (stack.bottom == palette_stack_empty)
        stack.bottom = 0;
    return 0;
}

int stack_pop(PaletteStack& stack, Palette& palette)
{
    if (stack.bottom == palette_stack_empty)
        return palette_stack_result_empty;
    const auto t = static_cast<std::int16_t>(stack.top == 0 ? palette_stack_rows - 1 : stack.top - 1);
    const std::uint8_t* row = vm_read_row(stack.store, t);
    // top moves before the row is checked, so an unreadable row is dropped and can't block the
    // pops after it.
    stack.top = t;
    // Meeting bottom after a pop means the last palette was taken; without the marker, equal
    // indices would read as full.
    if (stack.bottom == stack.top)
        stack.bottom = palette_stack_empty;
    if (row == nullptr)
        return vm_row_out_of_range;
    std::memcpy(palette.data(), row, sizeof(Palette));
    return 0;
}

void stack_empty(PaletteStack& stack)
{
    // Only the indices are reset; the store's rows are left as they are.
    stack.top = 0;
    stack.bottom = palette_stack_empty;
}

bool stack_is_empty(const PaletteStack& stack) { return stack.bottom == palette_stack_empty; }

void negate_entries(Palette& palette, int first, int last)
{
    for (int i = std::max(first, 0); i <= std::min(last, 255); ++i)
        for (int c = 0; c < 3; ++c) {
            std::uint8_t& v = channel(palette[static_cast<std::size_t>(i)], c);
            v = static_cast<std::uint8_t>(255 - v);
        }
}

void apply_brightness(Palette& palette, const Palette& base, int offset, int first, int last)
{
    for (int i = std::max(first, 0); i <= std::min(last, 255); ++i) {
        const auto e = static_cast<std::size_t>(i);
        // Working from the base keeps clamping from piling up: 250 with offset 10 gives 255, and
        // offset 0 later gives 250 again.
        RgbTriple from = base[e];
        for (int c = 0; c < 3; ++c)
            channel(palette[e], c) = clamp_channel(channel(from, c) + offset);
    }
}

void apply_contrast(Palette& palette, const Palette& base, int step, int first, int last)
{
    // Entries outside the range go back to the base too, even when the range turns out empty.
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
        // A channel with one value throughout has no span to stretch, and the division below would
        // be by zero.
        if (span == 0)
            continue;
        const int new_span = span + step;
        // Halving toward minus infinity: a step of -8 moves the low end up by 4.
        const int half = step >= 0 ? step / 2 : -((-step + 1) / 2);
        // Half the step goes to each end: 100 ... 200 with step 20 becomes 90 ... 210 at scale
        // 1200, and 150 stays put. If the low end is stopped at 0, the whole span sits higher.
        const int new_lo = std::clamp(lo - half, 0, 255);
        const std::int32_t scale = 1000 * new_span / span;
        if (scale == 0)
            continue;
        for (int i = first; i <= last; ++i) {
            std::uint8_t& v = channel(palette[static_cast<std::size_t>(i)], c);
            v = clamp_channel(static_cast<int>((v - lo) * scale / 1000) + new_lo);
        }
    }
}
