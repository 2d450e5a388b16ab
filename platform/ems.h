// Expanded memory of the simulated PC: a pool of 16384-byte pages with
// handles and a 64 KiB page frame of four physical pages. The pool is present
// unless NUVEK_EMS_PAGES is 0; its size is NUVEK_EMS_PAGES pages (default and
// at most 65535), allocated lazily by the host. Status results are 0 for
// success, as the manager's AH would be.
#pragma once

#include <cstdint>

constexpr int ems_page_bytes = 16384;
constexpr int ems_physical_pages = 4;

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
int ems_release(std::uint16_t handle);
