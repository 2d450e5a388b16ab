// The simulated expanded memory manager.
//
// Each handle owns a memory file (memfd) of its pages, mapped whole once and
// given its memory at once (a store uses the pages it asked for, and one
// host request beats a fault per page); a large pool costs nothing until
// its pages are allocated. The page frame is one 64 KiB host mapping. Mapping a
// logical page into a physical page copies the page into the frame, after
// the page shown there before has been copied back: two copies of 16 KiB
// cost far less than a host mapping each time, and rows taken in order map
// a page for every row. Only when one logical page is to show in two
// physical pages at once are both made host mappings of the file
// (MAP_FIXED | MAP_SHARED), so that the frame shows one memory twice. A
// physical page that already shows the asked page is left as it is.
#include "platform/ems.h"

#include "platform/settings.h"

#include <cctype>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int pool_page_limit = 65535;
constexpr int handle_limit = 255; // as a LIM 4.0 manager

struct EmsHandle {
    int memory_file = -1; // -1: the handle is free
    int pages = 0;
    std::uint8_t* view = nullptr; // the whole memory file
};

struct PhysicalPage {
    int handle = -1; // the handle whose page is shown, or -1
    int logical_page = -1;
    bool shared = false; // a host mapping of the page, else a copy of it
};

struct EmsState {
    std::vector<EmsHandle> handles;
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

// Plain zeroed memory under a physical page, nothing shown there.
void blank_physical_page(int physical_page)
{
    EmsState& ems = state();
    PhysicalPage& shown = ems.physical[physical_page];
    if (shown.shared)
        (void)mmap(slot_memory(physical_page), ems_page_bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    else
        std::memset(slot_memory(physical_page), 0, ems_page_bytes);
    shown = PhysicalPage{};
}

// What was written through a copied page goes back into its page.
void write_back(int physical_page)
{
    EmsState& ems = state();
    const PhysicalPage& shown = ems.physical[physical_page];
    if (shown.handle < 0 || shown.shared)
        return;
    std::memcpy(page_in_view(ems.handles[static_cast<std::size_t>(shown.handle)], shown.logical_page),
                slot_memory(physical_page), ems_page_bytes);
}

// Shows the page in the physical page through a host mapping of the file.
bool share_page(const EmsHandle& owner, std::uint16_t handle, int logical_page, int physical_page)
{
    void* mapped = mmap(slot_memory(physical_page), ems_page_bytes, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_FIXED | MAP_POPULATE, owner.memory_file,
                        static_cast<off_t>(logical_page) * ems_page_bytes);
    if (mapped == MAP_FAILED) {
        state().physical[physical_page].shared = true; // whatever is there now goes as a mapping
        blank_physical_page(physical_page);
        return false;
    }
    state().physical[physical_page] = PhysicalPage{handle, logical_page, true};
    return true;
}

EmsHandle* find_handle(std::uint16_t handle)
{
    EmsState& ems = state();
    if (handle >= ems.handles.size() || ems.handles[handle].memory_file < 0)
        return nullptr;
    return &ems.handles[handle];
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
    }
    return 0xE000;
}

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
    while (slot < ems.handles.size() && ems.handles[slot].memory_file >= 0)
        ++slot;
    if (slot >= handle_limit)
        return ems_status_no_handles;

    int memory_file = memfd_create("nuvek-ems", MFD_CLOEXEC);
    if (memory_file < 0)
        return ems_status_software_failure;
    const auto bytes = static_cast<std::size_t>(pages) * ems_page_bytes;
    if (ftruncate(memory_file, static_cast<off_t>(bytes)) != 0) {
        close(memory_file);
        return ems_status_software_failure;
    }
    void* view = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, memory_file, 0);
    if (view == MAP_FAILED) {
        close(memory_file);
        return ems_status_software_failure;
    }
    if (slot == ems.handles.size())
        ems.handles.emplace_back();
    ems.handles[slot] = EmsHandle{memory_file, pages, static_cast<std::uint8_t*>(view)};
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
    if (shown.shared)
        blank_physical_page(physical_page);
    // The same page in another physical page: both become host mappings.
    for (int other = 0; other < ems_physical_pages; ++other) {
        const PhysicalPage& there = ems.physical[other];
        if (other == physical_page || there.handle != handle || there.logical_page != logical_page)
            continue;
        if (!there.shared) {
            write_back(other);
            if (!share_page(*owner, handle, logical_page, other))
                return ems_status_software_failure;
        }
        return share_page(*owner, handle, logical_page, physical_page) ? ems_status_ok : ems_status_software_failure;
    }
    std::memcpy(slot_memory(physical_page), page_in_view(*owner, logical_page), ems_page_bytes);
    shown = PhysicalPage{handle, logical_page, false};
    return ems_status_ok;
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
    munmap(owner->view, static_cast<std::size_t>(owner->pages) * ems_page_bytes);
    close(owner->memory_file);
    ems.pages_allocated -= owner->pages;
    *owner = EmsHandle{};
    return ems_status_ok;
}
