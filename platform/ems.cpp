// The simulated expanded memory manager.
//
// Each handle owns anonymous host memory for its pages, given it
// at once in huge pages where the host has them (a store uses the pages it
// asked for, and zeroing 2 MiB at a time costs a tenth of a fault per 16 KiB
// page); a large pool costs nothing until its pages are allocated. Released
// pages stay with the manager as spare memory that the host may take back,
// so the next allocations mostly find their memory ready. The page
// frame is one 64 KiB host mapping. Mapping a logical page into a physical
// page copies the page into the frame, after the page shown there before
// has been copied back: two copies of 16 KiB cost far less than a host
// mapping each time. Only when one logical page is to show in two physical
// pages at once are both made host mappings (MAP_FIXED | MAP_SHARED) of one
// memory file that holds the page meanwhile, so that the frame shows one
// memory twice. A physical page that already shows the asked page is left as
// it is. Moves of a memory region go straight to and from the handle's
// pages, or to the physical page that shows one, without mapping anything.
#include "platform/ems.h"

#include "platform/settings.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int pool_page_limit = 65535;
constexpr int handle_limit = 255; // as a LIM 4.0 manager
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;
constexpr std::size_t spare_limit = std::size_t{256} << 20;

struct EmsHandle {
    bool in_use = false;
    int pages = 0;
    std::uint8_t* view = nullptr; // the handle's pages
};

struct PhysicalPage {
    int handle = -1; // the handle whose page is shown, or -1
    int logical_page = -1;
    // A memory file that holds the page while the frame shows it more than
    // once (a host mapping of it), else -1 (a copy of the page).
    int shared_file = -1;
    bool shared() const { return shared_file >= 0; }
};

// Host memory of released pages, kept for the next allocations: the host
// may take it back meanwhile (MADV_FREE), and what it has not taken is
// given out again without being faulted in and zeroed anew.
struct SparePages {
    std::uint8_t* start = nullptr;
    std::size_t bytes = 0;
};

struct EmsState {
    std::vector<EmsHandle> handles;
    std::vector<SparePages> spares; // oldest first
    std::size_t spare_bytes = 0;
    PhysicalPage physical[ems_physical_pages];
    std::uint8_t* frame = nullptr;
    bool frame_tried = false;
    int pages_allocated = 0;
};

EmsState& state()
{
    static EmsState ems;
    return ems;
}

// The pool's size, read each time so that a program (or a test) that changes
// the setting sees it at once.
int pool_pages()
{
    std::int64_t pages = setting_number("NUVEK_EMS_PAGES", pool_page_limit);
    return pages > pool_page_limit ? pool_page_limit : static_cast<int>(pages);
}

// Read once before main: a pool size that can't be read stops the program
// before it does anything.
[[maybe_unused]] const int pool_pages_at_start = pool_pages();

std::uint8_t* frame()
{
    EmsState& ems = state();
    if (!ems.frame_tried) {
        ems.frame_tried = true;
        void* area = mmap(nullptr, ems_physical_pages * ems_page_bytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area != MAP_FAILED)
            ems.frame = static_cast<std::uint8_t*>(area);
    }
    return ems.frame;
}

std::uint8_t* slot_memory(int physical_page) { return state().frame + physical_page * ems_page_bytes; }

std::uint8_t* page_in_view(const EmsHandle& owner, int logical_page)
{
    return owner.view + static_cast<std::size_t>(logical_page) * ems_page_bytes;
}

// Where the page's bytes are now: the physical page that shows it (a copy
// may be newer than the handle's page, a shared page is the only current
// one), else the handle's page.
std::uint8_t* current_page(const EmsHandle& owner, std::uint16_t handle, int logical_page)
{
    const EmsState& ems = state();
    for (int p = 0; p < ems_physical_pages; ++p)
        if (ems.physical[p].handle == handle && ems.physical[p].logical_page == logical_page)
            return slot_memory(p);
    return page_in_view(owner, logical_page);
}

// The memory file goes when no physical page shows it any more.
void drop_shared_file(int file)
{
    for (const PhysicalPage& shown : state().physical)
        if (shown.shared_file == file)
            return;
    close(file);
}

// Plain zeroed memory under a physical page, nothing shown there.
void blank_physical_page(int physical_page)
{
    EmsState& ems = state();
    PhysicalPage& shown = ems.physical[physical_page];
    const int file = shown.shared_file;
    if (shown.shared())
        (void)mmap(slot_memory(physical_page), ems_page_bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    else
        std::memset(slot_memory(physical_page), 0, ems_page_bytes);
    shown = PhysicalPage{};
    if (file >= 0)
        drop_shared_file(file);
}

// What was written through a physical page goes back into its page.
void write_back(int physical_page)
{
    EmsState& ems = state();
    const PhysicalPage& shown = ems.physical[physical_page];
    if (shown.handle < 0)
        return;
    std::memcpy(page_in_view(ems.handles[static_cast<std::size_t>(shown.handle)], shown.logical_page),
                slot_memory(physical_page), ems_page_bytes);
}

// Shows the memory file in the physical page through a host mapping.
bool share_page(int file, std::uint16_t handle, int logical_page, int physical_page)
{
    void* mapped = mmap(slot_memory(physical_page), ems_page_bytes, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_FIXED | MAP_POPULATE, file, 0);
    PhysicalPage& shown = state().physical[physical_page];
    if (mapped == MAP_FAILED) {
        // Whatever is there now goes as a mapping.
        if (!shown.shared())
            shown.shared_file = file;
        blank_physical_page(physical_page);
        return false;
    }
    shown = PhysicalPage{handle, logical_page, file};
    return true;
}

// A memory file holding the page's current bytes, for showing it twice.
int page_file(const std::uint8_t* bytes)
{
    int file = memfd_create("nuvek-ems-page", MFD_CLOEXEC);
    if (file < 0)
        return -1;
    if (ftruncate(file, ems_page_bytes) != 0 || pwrite(file, bytes, ems_page_bytes, 0) != ems_page_bytes) {
        close(file);
        return -1;
    }
    return file;
}

EmsHandle* find_handle(std::uint16_t handle)
{
    EmsState& ems = state();
    if (handle >= ems.handles.size() || !ems.handles[handle].in_use)
        return nullptr;
    return &ems.handles[handle];
}

// The start of `bytes` of spare memory from the smallest spare that holds
// them, or null.
std::uint8_t* take_spare(std::size_t bytes)
{
    EmsState& ems = state();
    auto best = ems.spares.end();
    for (auto spare = ems.spares.begin(); spare != ems.spares.end(); ++spare)
        if (spare->bytes >= bytes && (best == ems.spares.end() || spare->bytes < best->bytes))
            best = spare;
    if (best == ems.spares.end())
        return nullptr;
    std::uint8_t* start = best->start;
    best->start += bytes;
    best->bytes -= bytes;
    if (best->bytes == 0)
        ems.spares.erase(best);
    ems.spare_bytes -= bytes;
    return start;
}

// Keeps released pages as spare memory, the oldest given back to the host
// beyond the limit.
void keep_spare(std::uint8_t* start, std::size_t bytes)
{
    EmsState& ems = state();
    (void)madvise(start, bytes, MADV_FREE);
    ems.spares.push_back(SparePages{start, bytes});
    ems.spare_bytes += bytes;
    while (ems.spare_bytes > spare_limit) {
        const SparePages oldest = ems.spares.front();
        munmap(oldest.start, oldest.bytes);
        ems.spare_bytes -= oldest.bytes;
        ems.spares.erase(ems.spares.begin());
    }
}

// The handle's pages: an anonymous mapping, aligned to the host's huge pages
// when it is large enough to use them.
bool map_pages(EmsHandle& owner, std::size_t bytes)
{
    if (std::uint8_t* spare = take_spare(bytes)) {
        (void)madvise(spare, bytes, MADV_POPULATE_WRITE);
        owner.view = spare;
        return true;
    }
    const bool huge = bytes >= huge_page_bytes;
    const std::size_t reserved = huge ? bytes + huge_page_bytes : bytes;
    void* area = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return false;
    auto* start = static_cast<std::uint8_t*>(area);
    if (huge) {
        // Only the aligned part is kept.
        const auto address = reinterpret_cast<std::uintptr_t>(start);
        const std::size_t head = (huge_page_bytes - address % huge_page_bytes) % huge_page_bytes;
        if (head > 0)
            munmap(start, head);
        start += head;
        munmap(start + bytes, reserved - head - bytes);
        (void)madvise(start, bytes, MADV_HUGEPAGE);
    }
    // The memory is given at once; a host without the request faults it in
    // page by page as it is used.
    (void)madvise(start, bytes, MADV_POPULATE_WRITE);
    owner.view = start;
    return true;
}

// The pages of a region of `bytes` from `offset` in `logical_page` on,
// each handed to `move` with its place and the part of the region in it.
template <typename Move>
int move_region(std::uint16_t handle, int logical_page, int offset, std::size_t bytes, Move move)
{
    EmsHandle* owner = find_handle(handle);
    if (owner == nullptr)
        return ems_status_bad_handle;
    if (offset < 0 || offset >= ems_page_bytes)
        return ems_status_bad_offset;
    if (bytes > ems_move_limit)
        return ems_status_region_too_long;
    if (logical_page < 0 || logical_page >= owner->pages
        || static_cast<std::size_t>(offset) + bytes
               > static_cast<std::size_t>(owner->pages - logical_page) * ems_page_bytes)
        return ems_status_region_past_pages;
    std::size_t done = 0;
    for (int page = logical_page; done < bytes; ++page, offset = 0) {
        std::size_t part = std::min(bytes - done, static_cast<std::size_t>(ems_page_bytes - offset));
        move(current_page(*owner, handle, page) + offset, done, part);
        done += part;
    }
    return ems_status_ok;
}

} // namespace

bool ems_present()
{
    return pool_pages() > 0 && frame() != nullptr;
}

int ems_free_pages()
{
    if (!ems_present())
        return -1;
    int free_pages = pool_pages() - state().pages_allocated;
    return free_pages > 0 ? free_pages : 0;
}

std::uint8_t* ems_page_frame()
{
    return ems_present() ? frame() : nullptr;
}

std::uint16_t ems_frame_segment()
{
    // NUVEK_EMS_FRAME: a hexadecimal segment such as "D000" or "D000h".
    auto text = setting_text("NUVEK_EMS_FRAME");
    if (text) {
        unsigned value = 0;
        std::size_t digits = 0;
        for (char c : *text) {
            int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : std::isxdigit(static_cast<unsigned char>(c))
                            ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                            : -1;
            if (digit < 0)
                break;
            value = value * 16 + static_cast<unsigned>(digit);
            if (value > 0xFFFF)
                break;
            ++digits;
        }
        std::string rest = text->substr(digits);
        if (digits > 0 && value <= 0xFFFF && (rest.empty() || rest == "h" || rest == "H"))
            return static_cast<std::uint16_t>(value);
        setting_refused("NUVEK_EMS_FRAME", *text, "give a segment in hexadecimal (D000 or D000h)");
    }
    return 0xE000;
}

namespace {
// Read once before main: a frame that can't be read stops the program
// before it does anything.
[[maybe_unused]] const std::uint16_t frame_segment_at_start = ems_frame_segment();
} // namespace

int ems_allocate(int pages, std::uint16_t* handle)
{
    if (!ems_present())
        return ems_status_software_failure;
    if (pages <= 0)
        return ems_status_zero_pages;
    if (pages > pool_pages())
        return ems_status_too_few_total;
    if (pages > ems_free_pages())
        return ems_status_too_few_free;

    EmsState& ems = state();
    std::size_t slot = 0;
    while (slot < ems.handles.size() && ems.handles[slot].in_use)
        ++slot;
    if (slot >= handle_limit)
        return ems_status_no_handles;

    EmsHandle owner;
    if (!map_pages(owner, static_cast<std::size_t>(pages) * ems_page_bytes))
        return ems_status_software_failure;
    owner.in_use = true;
    owner.pages = pages;
    if (slot == ems.handles.size())
        ems.handles.emplace_back();
    ems.handles[slot] = owner;
    ems.pages_allocated += pages;
    *handle = static_cast<std::uint16_t>(slot);
    return ems_status_ok;
}

int ems_map_page(std::uint16_t handle, int logical_page, int physical_page)
{
    EmsHandle* owner = find_handle(handle);
    if (owner == nullptr)
        return ems_status_bad_handle;
    if (physical_page < 0 || physical_page >= ems_physical_pages)
        return ems_status_bad_physical_page;
    if (logical_page < 0 || logical_page >= owner->pages)
        return ems_status_bad_logical_page;

    EmsState& ems = state();
    PhysicalPage& shown = ems.physical[physical_page];
    if (shown.handle == handle && shown.logical_page == logical_page)
        return ems_status_ok;
    write_back(physical_page);
    if (shown.shared())
        blank_physical_page(physical_page);
    // The same page in another physical page: both become host mappings of
    // one memory file.
    for (int other = 0; other < ems_physical_pages; ++other) {
        const PhysicalPage& there = ems.physical[other];
        if (other == physical_page || there.handle != handle || there.logical_page != logical_page)
            continue;
        int file = there.shared_file;
        if (file < 0) {
            write_back(other);
            file = page_file(slot_memory(other));
            if (file < 0 || !share_page(file, handle, logical_page, other))
                return ems_status_software_failure;
        }
        return share_page(file, handle, logical_page, physical_page) ? ems_status_ok : ems_status_software_failure;
    }
    std::memcpy(slot_memory(physical_page), page_in_view(*owner, logical_page), ems_page_bytes);
    shown = PhysicalPage{handle, logical_page, -1};
    return ems_status_ok;
}

int ems_move_to_pages(std::uint16_t handle, int logical_page, int offset, const std::uint8_t* source,
                      std::size_t bytes)
{
    return move_region(handle, logical_page, offset, bytes, [source](std::uint8_t* place, std::size_t done,
                                                                     std::size_t part) {
        std::memcpy(place, source + done, part);
    });
}

int ems_move_from_pages(std::uint16_t handle, int logical_page, int offset, std::uint8_t* destination,
                        std::size_t bytes)
{
    return move_region(handle, logical_page, offset, bytes, [destination](const std::uint8_t* place,
                                                                          std::size_t done, std::size_t part) {
        std::memcpy(destination + done, place, part);
    });
}

void ems_prepare_memory(std::size_t bytes)
{
    if (!ems_present())
        return;
    bytes = std::min(bytes, static_cast<std::size_t>(pool_pages()) * ems_page_bytes);
    EmsHandle prepared;
    if (bytes > 0 && map_pages(prepared, bytes))
        keep_spare(prepared.view, bytes);
}

int ems_release(std::uint16_t handle)
{
    EmsHandle* owner = find_handle(handle);
    if (owner == nullptr)
        return ems_status_bad_handle;
    EmsState& ems = state();
    // A physical page must not keep showing memory that is given back.
    for (int p = 0; p < ems_physical_pages; ++p)
        if (ems.physical[p].handle == handle)
            blank_physical_page(p);
    keep_spare(owner->view, static_cast<std::size_t>(owner->pages) * ems_page_bytes);
    ems.pages_allocated -= owner->pages;
    *owner = EmsHandle{};
    return ems_status_ok;
}
