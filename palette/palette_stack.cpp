// Palette stacks in a row store.
#include "palette/palette_stack.h"

#include <cstring>

int stack_push(PaletteStack& stack, const Palette& palette)
{
    std::uint8_t* row = vm_get_row(stack.store, stack.top);
    if (row == nullptr)
        return vm_row_out_of_range;
    std::memcpy(row, palette.data(), sizeof(Palette));
    if (const int result = vm_put_row(stack.store, stack.top); result != 0)
        return result;
    // Into an empty stack the row just written is the bottom: the rows below
    // it were popped already, however far the stack had wrapped before.
    if (stack.bottom == palette_stack_empty)
        stack.bottom = stack.top;
    else if (stack.top == stack.bottom)
        stack.bottom = static_cast<std::int16_t>((stack.bottom + 1) % palette_stack_rows);
    stack.top = static_cast<std::int16_t>((stack.top + 1) % palette_stack_rows);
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

void stack_clear(PaletteStack& stack)
{
    stack.top = 0;
    stack.bottom = palette_stack_empty;
}

bool stack_is_empty(const PaletteStack& stack) { return stack.bottom == palette_stack_empty; }
