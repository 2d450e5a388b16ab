// The engine's run state.
#include "engine/color_engine.h"

#include <new>
#include <type_traits>

// Obtains and frees the memory of a reduction run; table_in_budget and records_live note what is
// held, so that repeated calls neither reserve nor release it twice.
Palette loaded_palette{};

ColorEngine::~ColorEngine()
{
    release_records(*this);
    if (table_in_budget)
        conventional_unreserve(sizeof(ColorCell) * color_key_count);
}

bool ColorEngine::allocate()
{
    constexpr std::size_t table_bytes = sizeof(ColorCell) * color_key_count;
    // Reserves 32768 cells of 4 bytes, 131072 in all; a failure further down keeps the reservation
    // for the next call or the destructor.
    if (!table_in_budget) {
        if (!conventional_reserve(table_bytes))
            return false;
        table_in_budget = true;
    }
    if (!table.allocate())
        return false;
    if (!mask) {
        static_assert(std::is_trivially_destructible_v<SpotMask>);
        void* block = conventional_allocate(sizeof(SpotMask));
        if (block == nullptr)
            return false;
        mask = std::unique_ptr<SpotMask, BudgetRelease>(new (block) SpotMask, BudgetRelease{sizeof(SpotMask)});
    }
    return true;
}

ColorRecord ColorEngine::record(std::int32_t index)
{
    const std::uint8_t* row = vm_get_row(color_records, index);
    // A row that can't be fetched yields a record of zeros.
    return row ? unpack_color_record(row) : ColorRecord{};
}

void release_records(ColorEngine& engine)
{
    if (engine.records_live) {
        vm_release(engine.color_records);
        engine.records_live = false;
    }
}
