// Stacks of whole palettes (Push/Pop Palette, the editor's Undo) and the
// arithmetic of the palette commands: negation, brightness from a base
// palette and an offset, contrast from a base palette and a step.
#pragma once

#include "engine/color_types.h"
#include "vmm/vmm.h"

#include <cstdint>

// Channel c of a colour: 0 red, 1 green, 2 blue.
inline std::uint8_t& channel(RgbTriple& colour, int c) { return c == 0 ? colour.red : c == 1 ? colour.green : colour.blue; }
inline int channel(const RgbTriple& colour, int c) { return c == 0 ? colour.red : c == 1 ? colour.green : colour.blue; }

// A stack of whole palettes kept in a row store of 64 rows of 768 bytes:
// top is the next row to write, bottom the oldest row (-99 when empty). A
// push on a full stack drops the oldest palette.
constexpr int palette_stack_rows = 64;
constexpr std::int16_t palette_stack_empty = -99;
struct PaletteStack {
    VmStore store;
    std::int16_t top = 0;
    std::int16_t bottom = palette_stack_empty;
};

// Pop from an empty stack.
constexpr int palette_stack_result_empty = -9;

// 0, or the row store's code when the palette could not be written (the
// stack is unchanged then).
[[nodiscard]] int stack_push(PaletteStack& stack, const Palette& palette);
// 0, or -9 for an empty stack (the palette is unchanged); a row that could
// not be read leaves the palette unchanged and gives -4, the row dropped.
[[nodiscard]] int stack_pop(PaletteStack& stack, Palette& palette);
void stack_empty(PaletteStack& stack);
bool stack_is_empty(const PaletteStack& stack);

// Every channel c of entries first ... last becomes 255 - c.
void negate_entries(Palette& palette, int first, int last);
// Entries first ... last of the palette: base + offset, clamped to 0 ... 255.
void apply_brightness(Palette& palette, const Palette& base, int offset, int first, int last);
// The palette becomes the base, then each channel of entries first ... last
// is stretched (step > 0) or squeezed about its span by step.
void apply_contrast(Palette& palette, const Palette& base, int step, int first, int last);
