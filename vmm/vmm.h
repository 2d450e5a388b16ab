// Row stores: arrays of equal rows spread over expanded memory, conventional
// memory and one swap file, read and written a row at a time through the
// store's own row buffer.
#pragma once

#include <cstdint>
#include <string>

enum class VmTier : std::int16_t { conventional = 0, ems = 1, disk = 2 };

struct VmBlock;

struct VmStore {
    std::int32_t row_bytes = 0;
    std::int32_t row_count = 0;
    std::uint8_t* row_buffer = nullptr;
    VmBlock* blocks = nullptr;
    // The block of the last transfer: rows taken in order are found there or
    // in the next block without walking the chain.
    VmBlock* recent_block = nullptr;
    // Transfers that failed since vm_create (a swap-file seek, read or write,
    // an EMS mapping). A failed put returned vm_row_out_of_range; a failed
    // get left zeros in the row buffer. Callers that finish a pass over the
    // rows can check it once.
    std::int32_t failed_transfers = 0;
};

constexpr std::int32_t vm_reserve_images = 128000;   // image, colour list, cache, palette stores
constexpr std::int32_t vm_reserve_save_under = 1000; // screen areas under windows

// Result codes of vm_create and vm_put_row.
constexpr int vm_no_swap_room = -1;
constexpr int vm_no_row_buffer = -2;
constexpr int vm_swap_not_created = -3;
constexpr int vm_row_out_of_range = -4; // also: the row could not be written
constexpr int vm_unknown_tier = -99;

// swap_drive: '0' for the current drive, else a capital drive letter.
// A store that is still created is released first.
[[nodiscard]] int vm_create(VmStore& store, std::int32_t row_bytes, std::int32_t row_count, int use_ems,
                            char swap_drive, std::int64_t reserve);
[[nodiscard]] int vm_put_row(VmStore& store, std::int32_t row);
// vm_put_row of a row held elsewhere: row_bytes from `bytes`, the row buffer
// left as it is.
[[nodiscard]] int vm_put_row_from(VmStore& store, std::int32_t row, const std::uint8_t* bytes);
// The row buffer holding the row; zeros for a row out of range or a failed
// read. Null only for a store that was never created.
[[nodiscard]] std::uint8_t* vm_get_row(VmStore& store, std::int32_t row);
// vm_get_row for callers that must not take a zero-filled buffer for a row:
// null when the row is outside the store or its transfer failed.
[[nodiscard]] const std::uint8_t* vm_read_row(VmStore& store, std::int32_t row);
// Frees everything and clears the descriptor; harmless on a released store.
int vm_release(VmStore& store);
void vm_usage(const VmStore& store, std::int64_t& ems_bytes, std::int64_t& conventional_bytes,
              std::int64_t& disk_bytes);
// The next swap-file name: "VM0", "VM1", ... or "D:VM3" for drive D.
std::string vm_swap_name(char swap_drive);
// The full size of all swap files that exist now, promised to their stores.
std::int64_t vm_swap_promised();
