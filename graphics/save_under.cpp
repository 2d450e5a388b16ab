// Save-under of screen areas through the driver's save_span and restore_span.
#include "graphics/save_under.h"
#include "graphics/gfx_internal.h"
#include "vmm/vmm.h"

#include <array>

namespace {

// Keeps the screen under each open window in a row store on a fixed stack, and puts it back when
// the window closes. Opening first saves the rows through the current driver's save_span, then
// paints the fill and the frame over them; closing sends the rows back through restore_span and
// releases the store. Both use the slot at depth, so windows must close in the reverse order of
// opening, with the driver that saved them still current.
struct SavedArea {
    std::int16_t row = 0;
    std::int16_t column = 0;
    std::int16_t height = 0;
    std::int16_t width = 0;
    VmStore store;
};

struct SaveUnder {
    std::array<SavedArea, save_under_depth_limit> stack;
    int depth = 0;
    int use_ems = 1;
    char swap_drive = '0';
    std::int32_t reserve = vm_reserve_save_under;
};

SaveUnder& state()
{
    static SaveUnder instance;
    return instance;
}

} // namespace

void save_under_init(int use_ems, char swap_drive, std::int32_t reserve)
{
    SaveUnder& s = state();
    // Areas still open are released without being drawn back, so a later close finds depth 0 and
    // does nothing.
    while (s.depth > 0) {
        --s.depth;
        vm_release(s.stack[static_cast<std::size_t>(s.depth)].store);
    }
    s.use_ems = use_ems;
    s.swap_drive = swap_drive;
    s.reserve = reserve;
}

int save_under_open(int row, int column, int height, int width, int border_colour, int fill_colour, int border_flag)
{
    SaveUnder& s = state();
    if (s.depth >= save_under_depth_limit || height <= 0 || width <= 0)
        return -1;
    const GfxDriver& d = gfx_current();
    SavedArea& area = s.stack[static_cast<std::size_t>(s.depth)];
    area.store = VmStore{};
    // The driver gives the size of a store row, since save_span fills row_buffer in the driver's
    // own format.
    const int bytes = d.span_save_bytes(static_cast<GfxCoord>(column), static_cast<GfxCoord>(width));
    if (vm_create(area.store, bytes, height, s.use_ems, s.swap_drive, s.reserve) != 0) {
        vm_release(area.store);
        return -1;
    }
    area.row = static_cast<std::int16_t>(row);
    area.column = static_cast<std::int16_t>(column);
    area.height = static_cast<std::int16_t>(height);
    area.width = static_cast<std::int16_t>(width);
    for (int i = 0; i < height; ++i) {
        d.save_span(static_cast<GfxCoord>(row + i), area.column, area.width, area.store.row_buffer);
        if (vm_put_row(area.store, i) != 0) {
            // A swap file that fills up: the area is refused as a whole.
            vm_release(area.store);
            return -1;
        }
    }
    d.fill_rect(area.row, area.column, area.height, area.width, static_cast<GfxCoord>(fill_colour));
    if (border_flag != 0) {
        const auto border = static_cast<GfxCoord>(border_colour);
        d.fill_span(area.row, area.column, area.width, border);
        // The last row is inside the area: row 10 with height 5 puts this line at 14.
        d.fill_span(static_cast<GfxCoord>(row + height - 1), area.column, area.width, border);
        d.vertical_line(area.row, area.column, area.height, border);
        d.vertical_line(area.row, static_cast<GfxCoord>(column + width - 1), area.height, border);
    }
    // Depth rises only here, so a failed open leaves its slot free for the next one.
    ++s.depth;
    return 0;
}

void save_under_close()
{
    SaveUnder& s = state();
    if (s.depth == 0)
        return;
    --s.depth;
    SavedArea& area = s.stack[static_cast<std::size_t>(s.depth)];
    const GfxDriver& d = gfx_current();
    for (int i = 0; i < area.height; ++i) {
        const std::uint8_t* saved = vm_get_row(area.store, i);
        // A row that can't be read back is skipped, and the others are still restored.
        if (saved != nullptr)
            d.restore_span(static_cast<GfxCoord>(area.row + i), area.column, area.width, saved);
    }
    vm_release(area.store);
}

int save_under_depth() { return state().depth; }
