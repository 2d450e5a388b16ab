// Expanded memory of the simulated PC: a pool of 16384-byte pages with
// handles and a 64 KiB page frame of four physical pages. The pool is present
// unless NUVEK_EMS_PAGES is 0; its size is NUVEK_EMS_PAGES pages (default and
// at most 65535), allocated lazily by the host. Status results are 0 for
// success, as the manager's AH would be.
#pragma once

#include <cstdint>

constexpr int ems_page_bytes = 16384;
constexpr int ems_physical_pages = 4;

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
