// The 27 adapter modes, driver selection, mode set and text mode.
#include "graphics/gfx_internal.h"
#include "platform/devices/screen.h"
#include "platform/devices/video.h"

#include <array>
#include <string>

namespace {

// Turns an adapter id into a filled GfxDriver record and puts the simulated adapter into the mode
// that record describes. gfx_select_driver copies a row of the mode table into the shared
// current_driver and attaches the drawing routines of its family. gfx_set_mode then leads,
// directly or through the set_mode slot, to gfx_enter_mode, which builds a VideoMode from the
// record and its table row. A driver has to be selected first; until then adapter_id is 0 and
// gfx_set_mode does nothing.
enum class Family : std::int8_t { planar, vga, unchained, orchid, paradise, trident, video_seven, everex, tseng };

struct ModeEntry {
    Family family;
    std::int16_t width;
    std::int16_t height;
    std::int16_t colours;
    std::int16_t bytes_per_line;
    std::int16_t bits_per_pixel;
    std::int16_t planes;
    std::int16_t mode_number; // 0: entered by the set_mode slot
    // Needs 32 bits, as 65536 doesn't fit the 16-bit fields; 0 in the modes without banks.
    std::int32_t bank_size;
    int bios_mode;            // the BIOS mode (or extended mode) behind it, for the title
};

// The position is the adapter id less 1, so the order is fixed: the palette code tests for id 3,
// the 640 x 350 row with 16 colours. BIOS numbers can't identify a row, since 0x30 stands in
// Orchid, Everex and Tseng rows alike. Bits per pixel count within one plane: 1 bit in 4 planes
// gives 16 colours.
constexpr std::array<ModeEntry, gfx_adapter_count> modes = {{
    {Family::planar, 640, 350, 2, 80, 1, 1, 0x10, 0, 0x10},
    {Family::planar, 640, 480, 2, 80, 1, 1, 0x11, 0, 0x11},
    {Family::planar, 640, 350, 16, 80, 1, 4, 0x10, 0, 0x10},
    {Family::planar, 640, 480, 16, 80, 1, 4, 0x12, 0, 0x12},
    {Family::vga, 320, 200, 256, 320, 8, 1, 0x13, 0, 0x13},
    {Family::unchained, 360, 480, 256, 360, 8, 1, 0, 0, 0x13},
    {Family::orchid, 640, 350, 256, 640, 8, 1, 0x2D, 65536, 0x2D},
    {Family::orchid, 640, 480, 256, 640, 8, 1, 0x2E, 65536, 0x2E},
    {Family::orchid, 800, 600, 256, 800, 8, 1, 0x30, 65536, 0x30},
    {Family::paradise, 640, 400, 256, 640, 8, 1, 0, 4096, 0x5E},
    {Family::paradise, 640, 480, 256, 640, 8, 1, 0, 4096, 0x5F},
    {Family::trident, 640, 400, 256, 640, 8, 1, 0, 65536, 0x5C},
    {Family::trident, 640, 480, 256, 640, 8, 1, 0, 65536, 0x5D},
    {Family::trident, 800, 600, 256, 800, 8, 1, 0, 65536, 0x5E},
    {Family::video_seven, 640, 400, 256, 640, 8, 1, 0, 65536, 0x66},
    {Family::video_seven, 640, 480, 256, 640, 8, 1, 0, 65536, 0x67},
    {Family::video_seven, 720, 540, 256, 720, 8, 1, 0, 65536, 0x68},
    {Family::video_seven, 800, 600, 256, 800, 8, 1, 0, 65536, 0x69},
    {Family::everex, 640, 400, 256, 640, 8, 1, 0, 65536, 0x14},
    {Family::everex, 512, 480, 256, 512, 8, 1, 0, 65536, 0x15},
    {Family::everex, 640, 480, 256, 640, 8, 1, 0, 65536, 0x30},
    {Family::everex, 800, 600, 256, 800, 8, 1, 0, 65536, 0x31},
    {Family::tseng, 640, 350, 256, 640, 8, 1, 0, 65536, 0x2D},
    {Family::tseng, 640, 400, 256, 640, 8, 1, 0, 65536, 0x2F},
    {Family::tseng, 640, 480, 256, 640, 8, 1, 0, 65536, 0x2E},
    {Family::tseng, 800, 600, 256, 800, 8, 1, 0, 65536, 0x30},
    {Family::tseng, 1024, 768, 256, 1024, 8, 1, 0, 65536, 0x38},
}};

// The colour count matters only for the planar family, where it tells ids 1 and 2 (mono) from 3
// and 4.
const char* family_name(Family family, int colours)
{
    switch (family) {
    case Family::planar: return colours == 16 ? "EGA/VGA" : "EGA/VGA mono";
    case Family::vga: return "VGA";
    case Family::unchained: return "VGA unchained";
    case Family::orchid: return "Orchid";
    case Family::paradise: return "Paradise";
    case Family::trident: return "Trident";
    case Family::video_seven: return "Video Seven";
    case Family::everex: return "Everex";
    case Family::tseng: return "Tseng ET4000";
    }
    return "";
}

GfxDriver current_driver;

// Valid only after a selection: with adapter_id 0 the index would wrap far past the end of the
// table.
const ModeEntry& current_entry() { return modes[static_cast<std::size_t>(current_driver.adapter_id - 1)]; }

// The set_mode slot of the modes the BIOS mode numbers don't reach: the
// 360 x 480 register set, the Paradise unlock, the Trident new-mode
// registers, the extended-mode calls of Video Seven and Everex, the Tseng key.
// On the simulated adapter each of them ends in the same place.
void extended_set_mode() { gfx_enter_mode(); }

} // namespace

GfxDriver& gfx_current() { return current_driver; }
const GfxDriver& gfx_driver() { return current_driver; }

// The record is built in a local and assigned at the end, so a refused id leaves the current
// driver whole. References from gfx_driver() stay valid and show the new mode afterwards.
int gfx_select_driver(int adapter_id)
{
    if (adapter_id < 1 || adapter_id > gfx_adapter_count)
        return -1;
    const ModeEntry& m = modes[static_cast<std::size_t>(adapter_id - 1)];
    // Starts from empty slots, so no routine of the previously selected family can linger.
    GfxDriver d;
    d.width = m.width;
    d.height = m.height;
    d.colours = m.colours;
    d.bytes_per_line = m.bytes_per_line;
    d.bits_per_pixel = m.bits_per_pixel;
    d.planes = m.planes;
    d.bank_size = m.bank_size;
    d.mode_number = m.mode_number;
    d.adapter_id = static_cast<std::int16_t>(adapter_id);
    switch (m.family) {
    case Family::planar: gfx_fill_planar(d); break;
    case Family::vga: gfx_fill_linear(d); break;
    case Family::unchained: gfx_fill_unchained(d); break;
    default: gfx_fill_banked(d); break;
    }
    // Set after the family's own slots, so these common routines win over whatever the family put
    // there.
    d.vertical_line = gfx_common_vertical_line;
    d.draw_line = gfx_common_draw_line;
    d.frame_rect = gfx_common_frame_rect;
    d.span_save_bytes = gfx_common_span_save_bytes;
    if (d.mode_number == 0)
        d.set_mode = extended_set_mode;
    current_driver = d;
    return 0;
}

void gfx_enter_mode()
{
    const GfxDriver& d = current_driver;
    const ModeEntry& m = current_entry();
    VideoMode mode;
    switch (m.family) {
    case Family::planar: mode.layout = VideoLayout::planar; break;
    case Family::vga: mode.layout = VideoLayout::linear; break;
    case Family::unchained: mode.layout = VideoLayout::unchained; break;
    default: mode.layout = VideoLayout::banked; break;
    }
    mode.width = d.width;
    mode.height = d.height;
    // Unchained memory spreads neighbouring pixels over four planes, so a line takes 360 / 4 = 90
    // addresses, while the driver record keeps 360, one byte per pixel.
    mode.bytes_per_line = m.family == Family::unchained ? 90 : d.bytes_per_line;
    mode.colours = d.colours;
    mode.bank_unit = d.bank_size;
    mode.bios_mode = m.bios_mode;
    // Id 27 gives "Tseng ET4000 1024 x 768, 256 colours".
    mode.name = std::string(family_name(m.family, d.colours)) + " " + std::to_string(d.width) + " x " +
                std::to_string(d.height) + ", " + std::to_string(d.colours) + " colours";
    video_set_mode(mode);
}

void gfx_set_mode()
{
    // Without a selection the set_mode slot is null and there is no table row to read.
    if (current_driver.adapter_id == 0)
        return;
    if (current_driver.mode_number != 0)
        gfx_enter_mode(); // the BIOS mode set
    else
        current_driver.set_mode();
}

// Leaves current_driver as it is, so a later gfx_set_mode enters the same mode again without a new
// selection.
void gfx_text_mode()
{
    video_text_mode();
    screen_present_now();
}
