// The engine's run state.
#include "engine/color_engine.h"

#include <new>

Palette loaded_palette{};

ColorEngine::~ColorEngine() { release_records(*this); }

bool ColorEngine::allocate()
{
    // A repeated call zeroes the table again but keeps an existing mask with its bits.
    if (!table.allocate())
        return false;
    if (!mask) {
        mask.reset(new (std::nothrow) SpotMask);
        if (!mask)
            return false;
    }
    return true;
}

ColorRecord ColorEngine::record(std::int32_t index)
{
    const std::uint8_t* row = vm_get_row(color_records, index);
    // A row the store can't give reads as an all-zero record, not as an error.
    return row ? unpack_color_record(row) : ColorRecord{};
}

void release_records(ColorEngine& engine)
{
    // The flag makes a second release harmless, as when the destructor follows an earlier call.
    if (engine.records_live) {
        vm_release(engine.color_records);
        engine.records_live = false;
    }
}
