// The memory budget shared by pictures reduced side by side.
#include "tools/quantizer/memory_share.h"

#include "platform/memory.h"

bool MemoryShare::take(std::size_t bytes)
{
    std::unique_lock held(lock_);
    // Whatever a holder allocated beside its bytes (its rows in memory) is
    // given back before its bytes are, so when no picture is held the
    // budget is as free as this run can make it.
    while (!conventional_reserve(bytes)) {
        if (holders_ == 0)
            return false;
        released_.wait(held);
    }
    ++holders_;
    return true;
}

void MemoryShare::give(std::size_t bytes)
{
    {
        std::lock_guard held(lock_);
        conventional_unreserve(bytes);
        --holders_;
    }
    released_.notify_all();
}
