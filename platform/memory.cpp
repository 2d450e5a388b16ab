// The conventional-memory budget of the simulated PC.
#include "platform/memory.h"

#include "platform/settings.h"

#include <cstdlib>
#include <mutex>

namespace {

std::mutex budget_lock;
std::int64_t budget_used = 0;

// Read each time, so that a program (or a test) that changes the setting
// sees the new figure at once.
std::int64_t budget_total()
{
    return setting_bytes("NUVEK_MEMORY", std::int64_t{256} * 1024 * 1024);
}

// Read once before main: a budget that can't be read stops the program
// before it does anything.
[[maybe_unused]] const std::int64_t budget_at_start = budget_total();

} // namespace

std::int64_t conventional_free_bytes()
{
    std::lock_guard held(budget_lock);
    std::int64_t free_bytes = budget_total() - budget_used;
    return free_bytes > 0 ? free_bytes : 0;
}

namespace {

// Takes bytes from the budget when it has room for them, in one step, so
// that two threads never both take the last free bytes.
bool take_from_budget(std::size_t bytes)
{
    std::lock_guard held(budget_lock);
    const std::int64_t free_bytes = budget_total() - budget_used;
    // Compared unsigned: a size above the signed range must not pass as a
    // negative one.
    if (free_bytes < 0 || bytes > static_cast<std::uint64_t>(free_bytes))
        return false;
    budget_used += static_cast<std::int64_t>(bytes);
    return true;
}

void give_to_budget(std::size_t bytes)
{
    std::lock_guard held(budget_lock);
    budget_used -= static_cast<std::int64_t>(bytes);
    if (budget_used < 0)
        budget_used = 0;
}

} // namespace

void* conventional_allocate(std::size_t bytes)
{
    if (!take_from_budget(bytes))
        return nullptr;
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr)
        give_to_budget(bytes);
    return block;
}

void conventional_release(void* block, std::size_t bytes)
{
    if (block == nullptr)
        return;
    std::free(block);
    give_to_budget(bytes);
}

bool conventional_reserve(std::size_t bytes) { return take_from_budget(bytes); }

void conventional_unreserve(std::size_t bytes) { give_to_budget(bytes); }
