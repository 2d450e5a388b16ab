// Stacks of whole palettes: Push/Pop Palette and the editor's Undo.
#pragma once

#include "engine/color_types.h"
#include "vmm/vmm.h"

#include <cstdint>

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
void stack_clear(PaletteStack& stack);
bool stack_is_empty(const PaletteStack& stack);
