// Conventional memory of the simulated PC: a configured budget (NUVEK_MEMORY,
// bytes with K/M/G suffix, default 256M) that allocations count against, so
// that "largest free block" is a figure the program can plan with. Safe to
// use from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes still free in the budget (the largest block the program could get).
std::int64_t conventional_free_bytes();
// A block of the budget, or null when the budget or the host has no room.
void* conventional_allocate(std::size_t bytes);
void conventional_release(void* block, std::size_t bytes);
// Counts bytes against the budget for memory the caller gets from the host
// itself (buffers it makes with new), so that work that runs side by side
// stays within the budget; false when the budget has no room.
[[nodiscard]] bool conventional_reserve(std::size_t bytes);
void conventional_unreserve(std::size_t bytes);

// Gives a block back to the budget: the deleter of a std::unique_ptr that
// holds one (of a type that needs no destructor).
struct BudgetRelease {
    std::size_t bytes = 0;
    void operator()(void* block) const { conventional_release(block, bytes); }
};
