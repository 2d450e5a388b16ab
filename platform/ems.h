// Expanded memory of the simulated PC: a pool of 16384-byte pages with
// handles and a 64 KiB page frame of four physical pages. The pool is present
// unless NUVEK_EMS_PAGES is 0; its size is NUVEK_EMS_PAGES pages (default and
// at most 65535), allocated lazily by the host. Status results are 0 for
// success, as the manager's AH would be.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int ems_page_bytes = 16384;
constexpr int ems_physical_pages = 4;
// The longest region one move takes (1 MiB, as a LIM 4.0 manager).
constexpr std::size_t ems_move_limit = std::size_t{1} << 20;

// Status codes of the expanded memory manager (as in AH).
constexpr int ems_status_ok = 0;
constexpr int ems_status_software_failure = 0x80;
constexpr int ems_status_bad_handle = 0x83;
constexpr int ems_status_no_handles = 0x85;
constexpr int ems_status_too_few_total = 0x87;
constexpr int ems_status_too_few_free = 0x88;
constexpr int ems_status_zero_pages = 0x89;
constexpr int ems_status_bad_logical_page = 0x8A;
constexpr int ems_status_bad_physical_page = 0x8B;
constexpr int ems_status_region_past_pages = 0x93;
constexpr int ems_status_bad_offset = 0x95;
constexpr int ems_status_region_too_long = 0x96;

bool ems_present();
// Unallocated pages, or -1 when there is no manager.
int ems_free_pages();
// The page frame: four physical pages, each showing the logical page last
// mapped into it.
std::uint8_t* ems_page_frame();
// The segment the page frame occupies in the PC's address space (E000h
// unless NUVEK_EMS_FRAME says otherwise), for conflict checks of boards.
std::uint16_t ems_frame_segment();
[[nodiscard]] int ems_allocate(int pages, std::uint16_t* handle);
[[nodiscard]] int ems_map_page(std::uint16_t handle, int logical_page, int physical_page);
// Moves a memory region between conventional memory and a handle's pages
// without changing what the frame shows (function 57h of a LIM 4.0
// manager): the region starts at `offset` (below 16384) in `logical_page`
// and runs on through the handle's next pages. A page that the frame shows
// is read or written there, so moves and the frame always agree.
[[nodiscard]] int ems_move_to_pages(std::uint16_t handle, int logical_page, int offset, const std::uint8_t* source,
                                    std::size_t bytes);
[[nodiscard]] int ems_move_from_pages(std::uint16_t handle, int logical_page, int offset, std::uint8_t* destination,
                                      std::size_t bytes);
int ems_release(std::uint16_t handle);
// Makes `bytes` of host memory (at most the pool's size) ready now as spare
// memory for the next allocations, for a host whose memory costs a fault per
// small page the first time it is written: a moment when the program waits
// for input pays for it instead of the next picture's load.
void ems_prepare_memory(std::size_t bytes);
