// Row stores over expanded memory, conventional memory and a swap file.
//
// A store's blocks are chained in row order: at most one EMS block first
// (whole pages, so it may reach past the last row; a row of up to 16384 bytes
// lies within one page, a longer one of up to 64 KiB spans as many pages as
// it needs), then conventional blocks of at most 50000 bytes (or one row,
// when a row is longer), then at most one disk block. Every transfer goes
// through the store's row buffer, so callers never see where a row lives.
// EMS rows are moved straight between the row buffer and their pages, one
// copy each way, without mapping a page into the frame.
#include "vmm/vmm.h"

#include "platform/dos_files.h"
#include "platform/ems.h"
#include "platform/memory.h"
#include "platform/swap_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

struct VmBlock {
    VmTier tier = VmTier::conventional;
    std::int32_t first_row = 0;
    std::int32_t row_count = 0;
    VmBlock* next = nullptr;
    // conventional tier
    std::uint8_t* memory = nullptr;
    // disk tier
    SwapFile file;
    std::int64_t file_position = 0; // -1 when unknown after a failed transfer
    // EMS tier
    std::uint16_t ems_handle = 0;
    std::int32_t rows_per_page = 0; // 1 for a row of more than one page
    std::int32_t pages_per_row = 1;
};

namespace {

constexpr std::int64_t conventional_block_limit = 50000;
constexpr int swap_name_tries = 1000;

const char swap_prefix[] = "VM";
std::int32_t swap_counter = 0;
std::int64_t swap_promised = 0;

std::int64_t block_bytes(const VmStore& store, const VmBlock& block)
{
    return std::int64_t{block.row_count} * store.row_bytes;
}

// Blocks come from the conventional budget like every other heap block.
VmBlock* new_block(VmTier tier, std::int32_t first_row, std::int32_t row_count)
{
    void* memory = conventional_allocate(sizeof(VmBlock));
    if (memory == nullptr)
        return nullptr;
    auto* block = new (memory) VmBlock;
    block->tier = tier;
    block->first_row = first_row;
    block->row_count = row_count;
    return block;
}

void free_block(VmBlock* block)
{
    block->~VmBlock();
    conventional_release(block, sizeof(VmBlock));
}

// Gives back what one block holds and the block itself.
void release_block(const VmStore& store, VmBlock* block)
{
    switch (block->tier) {
    case VmTier::conventional:
        conventional_release(block->memory, static_cast<std::size_t>(block_bytes(store, *block)));
        break;
    case VmTier::disk:
        swap_delete(block->file);
        swap_promised -= block_bytes(store, *block);
        break;
    case VmTier::ems:
        ems_release(block->ems_handle);
        break;
    }
    free_block(block);
}

// Appends to the chain; tail points at the last block's next pointer.
void chain(VmBlock**& tail, VmBlock* block)
{
    *tail = block;
    tail = &block->next;
}

void place_in_ems(VmStore& store, VmBlock**& tail, std::int32_t& rows_placed)
{
    constexpr std::int32_t frame_bytes = ems_physical_pages * ems_page_bytes;
    if (store.row_bytes > frame_bytes || store.row_count == 0)
        return;
    // A unit is one page of whole rows, or the pages of one long row.
    const std::int32_t rows_per_page = std::max(1, ems_page_bytes / store.row_bytes);
    const std::int32_t pages_per_row = (store.row_bytes + ems_page_bytes - 1) / ems_page_bytes;
    std::int64_t units = (std::int64_t{store.row_count} + rows_per_page - 1) / rows_per_page;
    // More than the free pages can never be had; start the search there.
    units = std::min<std::int64_t>(units, ems_free_pages() / pages_per_row);
    std::uint8_t* frame = ems_page_frame();
    if (frame == nullptr || units <= 0)
        return;
    // Fewer pages are tried only while too few pages is the reason; no
    // handle left, say, fails the same way for every count.
    std::uint16_t handle = 0;
    for (;;) {
        int status = ems_allocate(static_cast<int>(units * pages_per_row), &handle);
        if (status == ems_status_ok)
            break;
        if (units <= 1 || (status != ems_status_too_few_free && status != ems_status_too_few_total))
            return;
        --units;
    }
    VmBlock* block = new_block(VmTier::ems, 0, static_cast<std::int32_t>(units * rows_per_page));
    if (block == nullptr) {
        ems_release(handle);
        return;
    }
    block->ems_handle = handle;
    block->rows_per_page = rows_per_page;
    block->pages_per_row = pages_per_row;
    chain(tail, block);
    rows_placed = block->row_count;
}

void place_in_conventional(VmStore& store, VmBlock**& tail, std::int32_t& rows_placed, std::int64_t reserve)
{
    // A row longer than a block's limit gets a block of its own; the margin
    // kept above the reserve is always at least one block.
    std::int64_t margin = std::max<std::int64_t>(conventional_block_limit, store.row_bytes);
    std::int32_t rows_per_block =
        static_cast<std::int32_t>(std::max<std::int64_t>(1, conventional_block_limit / store.row_bytes));
    VmBlock** last_conventional = nullptr; // the link that points at the newest conventional block
    while (rows_placed < store.row_count && conventional_free_bytes() > reserve + margin) {
        std::int32_t rows = std::min(rows_per_block, store.row_count - rows_placed);
        auto bytes = static_cast<std::size_t>(std::int64_t{rows} * store.row_bytes);
        auto* memory = static_cast<std::uint8_t*>(conventional_allocate(bytes));
        VmBlock* block = memory != nullptr ? new_block(VmTier::conventional, rows_placed, rows) : nullptr;
        if (block == nullptr) {
            conventional_release(memory, bytes);
            // Give back the newest block too, leaving room for the program.
            if (last_conventional != nullptr) {
                VmBlock* newest = *last_conventional;
                rows_placed -= newest->row_count;
                *last_conventional = nullptr;
                tail = last_conventional;
                release_block(store, newest);
            }
            return;
        }
        block->memory = memory;
        last_conventional = tail;
        chain(tail, block);
        rows_placed += rows;
    }
}

int place_on_disk(VmStore& store, VmBlock**& tail, std::int32_t rows_placed, char swap_drive)
{
    std::int64_t need = std::int64_t{store.row_count - rows_placed} * store.row_bytes;
    // An unreadable figure (an unknown drive, say) does not refuse the store;
    // creating the file then tells.
    std::int64_t free_bytes = swap_free_bytes(swap_drive);
    if (free_bytes >= 0 && free_bytes - swap_promised < need)
        return vm_no_swap_room;
    VmBlock* block = new_block(VmTier::disk, rows_placed, store.row_count - rows_placed);
    if (block == nullptr)
        return vm_no_row_buffer;
    // A name whose file another live run holds (on a drive that runs
    // share) is passed over for the next one.
    int created = dos_error_sharing_violation;
    for (int tries = 0; tries < swap_name_tries && created == dos_error_sharing_violation; ++tries)
        created = swap_create(vm_swap_name(swap_drive), block->file);
    if (created != 0) {
        free_block(block);
        return vm_swap_not_created;
    }
    block->file_position = 0;
    swap_promised += need;
    chain(tail, block);
    return 0;
}

bool holds(const VmBlock* block, std::int32_t row)
{
    return block != nullptr && row >= block->first_row && row - block->first_row < block->row_count;
}

VmBlock* find_block(VmStore& store, std::int32_t row)
{
    VmBlock* block = store.recent_block;
    if (holds(block, row))
        return block;
    if (block != nullptr && holds(block->next, row))
        return store.recent_block = block->next;
    for (block = store.blocks; block != nullptr; block = block->next)
        if (holds(block, row))
            return store.recent_block = block;
    return nullptr;
}

std::uint8_t* conventional_row(const VmStore& store, const VmBlock& block, std::int32_t k)
{
    return block.memory + static_cast<std::size_t>(k) * static_cast<std::size_t>(store.row_bytes);
}

// One row into its EMS pages from `source`, or (source null) from them into
// the row buffer; false when the manager refused the move.
bool ems_transfer(const VmStore& store, const VmBlock& block, std::int32_t k, const std::uint8_t* source)
{
    const std::int32_t unit = k / block.rows_per_page;
    const int page = unit * block.pages_per_row;
    const int offset = (k - unit * block.rows_per_page) * store.row_bytes;
    const auto bytes = static_cast<std::size_t>(store.row_bytes);
    const int status = source != nullptr ? ems_move_to_pages(block.ems_handle, page, offset, source, bytes)
                                         : ems_move_from_pages(block.ems_handle, page, offset, store.row_buffer, bytes);
    return status == ems_status_ok;
}

// One row into the swap file from `source`, or (source null) from it into
// the row buffer; false when it was not wholly moved. The seek is skipped
// when the file already stands at the row.
bool disk_transfer(const VmStore& store, VmBlock& block, std::int32_t k, const std::uint8_t* source)
{
    std::int64_t offset = std::int64_t{k} * store.row_bytes;
    int handle = block.file.handle;
    if (block.file_position != offset) {
        if (dos_seek(handle, offset, DosSeek::from_start) != offset) {
            block.file_position = -1;
            return false;
        }
        block.file_position = offset;
    }
    auto bytes = static_cast<std::size_t>(store.row_bytes);
    std::int64_t done = source != nullptr ? dos_write(handle, source, bytes) : dos_read(handle, store.row_buffer, bytes);
    if (done < 0) {
        block.file_position = -1;
        return false;
    }
    block.file_position = offset + done;
    return done == store.row_bytes;
}

} // namespace

int vm_create(VmStore& store, std::int32_t row_bytes, std::int32_t row_count, int use_ems, char swap_drive,
              std::int64_t reserve)
{
    if (store.row_buffer != nullptr || store.blocks != nullptr)
        vm_release(store);
    if (row_bytes <= 0 || row_count < 0)
        return vm_no_row_buffer;
    auto* buffer = static_cast<std::uint8_t*>(conventional_allocate(static_cast<std::size_t>(row_bytes)));
    if (buffer == nullptr)
        return vm_no_row_buffer;
    std::memset(buffer, 0, static_cast<std::size_t>(row_bytes));

    store = VmStore{};
    store.row_bytes = row_bytes;
    store.row_count = row_count;
    store.row_buffer = buffer;
    if (swap_drive != '0')
        swap_drive = static_cast<char>(std::toupper(static_cast<unsigned char>(swap_drive)));

    VmBlock** tail = &store.blocks;
    std::int32_t rows_placed = 0;
    if (use_ems != 0 && ems_present() && ems_free_pages() > 0)
        place_in_ems(store, tail, rows_placed);
    if (rows_placed < row_count)
        place_in_conventional(store, tail, rows_placed, reserve);
    if (rows_placed < row_count) {
        int result = place_on_disk(store, tail, rows_placed, swap_drive);
        if (result != 0) {
            vm_release(store);
            return result;
        }
    }
    return 0;
}

int vm_put_row(VmStore& store, std::int32_t row)
{
    return vm_put_row_from(store, row, store.row_buffer);
}

int vm_put_row_from(VmStore& store, std::int32_t row, const std::uint8_t* bytes)
{
    if (row < 0 || row >= store.row_count || store.row_buffer == nullptr || bytes == nullptr)
        return vm_row_out_of_range;
    VmBlock* block = find_block(store, row);
    if (block == nullptr)
        return vm_unknown_tier;
    std::int32_t k = row - block->first_row;
    switch (block->tier) {
    case VmTier::conventional:
        std::memcpy(conventional_row(store, *block, k), bytes, static_cast<std::size_t>(store.row_bytes));
        return 0;
    case VmTier::ems:
        if (ems_transfer(store, *block, k, bytes))
            return 0;
        break;
    case VmTier::disk:
        if (disk_transfer(store, *block, k, bytes))
            return 0;
        break;
    default:
        return vm_unknown_tier;
    }
    ++store.failed_transfers;
    return vm_row_out_of_range;
}

std::uint8_t* vm_get_row(VmStore& store, std::int32_t row)
{
    if (store.row_buffer == nullptr)
        return nullptr;
    auto bytes = static_cast<std::size_t>(store.row_bytes);
    VmBlock* block = row >= 0 && row < store.row_count ? find_block(store, row) : nullptr;
    if (block == nullptr) {
        std::memset(store.row_buffer, 0, bytes);
        return store.row_buffer;
    }
    std::int32_t k = row - block->first_row;
    switch (block->tier) {
    case VmTier::conventional:
        std::memcpy(store.row_buffer, conventional_row(store, *block, k), bytes);
        return store.row_buffer;
    case VmTier::ems:
        if (ems_transfer(store, *block, k, nullptr))
            return store.row_buffer;
        break;
    case VmTier::disk:
        if (disk_transfer(store, *block, k, nullptr))
            return store.row_buffer;
        break;
    default:
        return nullptr;
    }
    ++store.failed_transfers;
    std::memset(store.row_buffer, 0, bytes);
    return store.row_buffer;
}

const std::uint8_t* vm_read_row(VmStore& store, std::int32_t row)
{
    if (row < 0 || row >= store.row_count)
        return nullptr;
    const std::int32_t failed_before = store.failed_transfers;
    const std::uint8_t* bytes = vm_get_row(store, row);
    return store.failed_transfers != failed_before ? nullptr : bytes;
}

int vm_release(VmStore& store)
{
    conventional_release(store.row_buffer, static_cast<std::size_t>(std::max(store.row_bytes, 0)));
    VmBlock* block = store.blocks;
    while (block != nullptr) {
        VmBlock* next = block->next;
        release_block(store, block);
        block = next;
    }
    store = VmStore{};
    return 0;
}

void vm_usage(const VmStore& store, std::int64_t& ems_bytes, std::int64_t& conventional_bytes,
              std::int64_t& disk_bytes)
{
    ems_bytes = conventional_bytes = disk_bytes = 0;
    for (const VmBlock* block = store.blocks; block != nullptr; block = block->next) {
        std::int64_t bytes = block_bytes(store, *block);
        switch (block->tier) {
        case VmTier::ems: ems_bytes += bytes; break;
        case VmTier::conventional: conventional_bytes += bytes; break;
        case VmTier::disk: disk_bytes += bytes; break;
        }
    }
}

std::string vm_swap_name(char swap_drive)
{
    std::string name = swap_drive == '0' ? std::string(swap_prefix) : std::string(1, swap_drive) + ":" + swap_prefix;
    return name + std::to_string(swap_counter++);
}

std::int64_t vm_swap_promised()
{
    return swap_promised;
}
