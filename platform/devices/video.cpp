// The simulated display adapter: memory, DAC, attribute registers, modes.
#include "platform/devices/video.h"

#include "platform/devices/script.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Keeps the whole display in one Adapter and turns it into a picture on request. A mode set clears
// the memory, sizes the frame buffer and loads the colours; after that, callers write through the
// pointers from video_window and video_plane. video_frame then decodes memory by the mode's layout
// into one index per pixel, with a colour table beside it. Calls that may change the picture raise
// generation, so a reader can compare that number instead of the pixels.
struct Adapter {
    VideoMode mode;
    std::vector<std::uint8_t> planes = std::vector<std::uint8_t>(video_plane_count * video_window_bytes);
    std::vector<std::uint8_t> board = std::vector<std::uint8_t>(video_board_bytes);
    std::vector<std::uint8_t> frame;
    std::array<std::uint8_t, 768> dac{};
    std::array<std::uint8_t, 768> shown{};
    std::array<std::uint8_t, 17> attributes{};
    std::uint8_t plane_enable = 0x0F;
    int bank = 0;
    std::uint64_t bank_selects = 0;
    std::uint64_t generation = 1;
    std::array<std::uint8_t, 256> cursor_pattern{};
    bool cursor_enabled = false;
    int cursor_row = 0;
    int cursor_column = 0;
};

Adapter& adapter()
{
    static Adapter instance;
    return instance;
}

// An EGA colour code rgbRGB as 6-bit components: (2 x primary + secondary) x 21.
void ega_code_colour(int code, std::uint8_t* rgb6)
{
    // Code 0x14 has the primary bit of red and the secondary bit of green set, so it gives 42, 21,
    // 0.
    auto level = [code](int primary_bit, int secondary_bit) {
        return static_cast<std::uint8_t>((2 * ((code >> primary_bit) & 1) + ((code >> secondary_bit) & 1)) * 21);
    };
    rgb6[0] = level(2, 5);
    rgb6[1] = level(1, 4);
    rgb6[2] = level(0, 3);
}

// Entry 6 is 0x14 rather than 0x06, which makes it brown (42, 21, 0) instead of dark yellow (42,
// 42, 0). The last eight have all three secondary bits set, which adds 21 to each channel.
constexpr std::array<std::uint8_t, 16> default_attributes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                             0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The BIOS's 256-colour start palette: the 16 EGA colours, a grey ramp, then
// nine blocks of 24 hues (three saturations at each of three intensities),
// each block going round from blue through magenta, red, yellow, green and
// cyan, four steps between two of them. A block's steps are its levels from
// the low one (the two channels out of a hue) to the high one; the BIOS's
// levels are not evenly spaced, so they stand here as it has them.
constexpr std::uint8_t hue_levels[9][5] = {
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

void load_default_256(std::array<std::uint8_t, 768>& dac)
{
    for (int i = 0; i < 16; ++i)
        ega_code_colour(default_attributes[i], &dac[i * 3]);
    constexpr std::array<std::uint8_t, 16> greys = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        dac[(16 + i) * 3] = dac[(16 + i) * 3 + 1] = dac[(16 + i) * 3 + 2] = greys[i];
    // The hues fill entries 32 to 247 (9 x 24 = 216), which leaves the last eight for the black
    // fill after the loop.
    int entry = 32;
    for (const auto& levels : hue_levels) {
        const std::uint8_t low = levels[0], high = levels[4];
        for (int hue = 0; hue < 24; ++hue, ++entry) {
            // Within a sixth of the circle one channel rises or falls.
            const int step = hue % 4;
            // Both read the same five levels from opposite ends. In the first block, hue 5 is in
            // sixth 1 at step 1, so falling is levels[3] = 47 and entry 37 becomes 63, 0, 47.
            const std::uint8_t rising = levels[step], falling = levels[4 - step];
            std::uint8_t* rgb = &dac[static_cast<std::size_t>(entry) * 3];
            switch (hue / 4) {
            case 0: rgb[0] = rising; rgb[1] = low; rgb[2] = high; break;   // blue to magenta
            case 1: rgb[0] = high; rgb[1] = low; rgb[2] = falling; break;  // magenta to red
            case 2: rgb[0] = high; rgb[1] = rising; rgb[2] = low; break;   // red to yellow
            case 3: rgb[0] = falling; rgb[1] = high; rgb[2] = low; break;  // yellow to green
            case 4: rgb[0] = low; rgb[1] = high; rgb[2] = rising; break;   // green to cyan
            default: rgb[0] = low; rgb[1] = falling; rgb[2] = high; break; // cyan to blue
            }
        }
    }
    std::fill(dac.begin() + entry * 3, dac.end(), std::uint8_t{0});
}

} // namespace

// The cursor is switched off, but its pattern and position survive a mode set, as does the count
// of bank selections.
void video_set_mode(const VideoMode& mode)
{
    Adapter& a = adapter();
    a.mode = mode;
    std::fill(a.planes.begin(), a.planes.end(), std::uint8_t{0});
    std::fill(a.board.begin(), a.board.end(), std::uint8_t{0});
    a.bank = 0;
    a.cursor_enabled = false;
    // video_frame writes width x height bytes here without resizing, so this is the place that
    // must give the buffer its size. A negative dimension counts as 0.
    a.frame.assign(static_cast<std::size_t>(std::max(mode.width, 0)) * std::max(mode.height, 0), 0);
    a.plane_enable = 0x0F;
    std::copy(default_attributes.begin(), default_attributes.end(), a.attributes.begin());
    a.attributes[16] = 0;
    if (mode.layout == VideoLayout::planar) {
        // The EGA colours sit in DAC 0 to 63, so the attribute registers
        // select EGA colour codes.
        for (int code = 0; code < 64; ++code)
            ega_code_colour(code, &a.dac[code * 3]);
        std::fill(a.dac.begin() + 64 * 3, a.dac.end(), std::uint8_t{0});
        // With two colours only plane 0 counts, so a pixel's index is 0 or 1. Register 0 stays
        // black and the others all point at code 0x3F, white.
        if (mode.colours == 2) {
            a.plane_enable = 0x01;
            std::fill(a.attributes.begin() + 1, a.attributes.begin() + 16, std::uint8_t{0x3F});
        }
    } else {
        load_default_256(a.dac);
    }
    ++a.generation;
}

void video_text_mode()
{
    // A snapshot still waiting for the program to settle shows the picture
    // as it was left: after this there is none.
    script_take_pending_snapshot();
    Adapter& a = adapter();
    a.mode = VideoMode{};
    a.frame.clear();
    ++a.generation;
}

const VideoMode& video_mode() { return adapter().mode; }

std::uint8_t* video_window()
{
    Adapter& a = adapter();
    // The count moves when the pointer is handed out, not when bytes are written through it, so
    // callers should fetch the pointer again for each round of drawing.
    ++a.generation;
    if (a.mode.layout == VideoLayout::banked)
        return a.board.data() + static_cast<std::size_t>(a.bank) * static_cast<std::size_t>(a.mode.bank_unit);
    return a.planes.data();
}

std::uint8_t* video_plane(int plane)
{
    Adapter& a = adapter();
    ++a.generation;
    // The mask wraps the plane number into 0 to 3, so plane 5 is plane 1.
    return a.planes.data() + static_cast<std::size_t>(plane & 3) * video_window_bytes;
}

void video_select_bank(int bank)
{
    Adapter& a = adapter();
    // A bank whose window would run past board memory wraps, as a register
    // with fewer bits than the value would.
    const std::int32_t unit = std::max<std::int32_t>(a.mode.bank_unit, 1);
    const int banks = (video_board_bytes - video_window_bytes) / unit;
    // The remainder of a negative number is negative in C++, hence the second step. With a unit of
    // 65536 there are 16 banks: 16 becomes 0 and -1 becomes 15.
    a.bank = ((bank % banks) + banks) % banks;
    ++a.bank_selects;
}

std::uint64_t video_bank_selects() { return adapter().bank_selects; }

void video_set_dac(int first, int count, const std::uint8_t* rgb6)
{
    Adapter& a = adapter();
    for (int i = 0; i < count; ++i) {
        const int entry = first + i;
        // An entry outside the DAC is skipped while i still advances, so the remaining triples
        // keep their entries. With first = -1, the second triple goes to entry 0.
        if (entry < 0 || entry > 255)
            continue;
        for (int k = 0; k < 3; ++k)
            a.dac[entry * 3 + k] = rgb6[i * 3 + k] & 0x3F;
    }
    ++a.generation;
}

void video_get_dac(int first, int count, std::uint8_t* rgb6)
{
    const Adapter& a = adapter();
    for (int i = 0; i < count; ++i) {
        const int entry = first + i;
        // The caller's bytes for a skipped entry are left as they were.
        if (entry < 0 || entry > 255)
            continue;
        std::memcpy(rgb6 + i * 3, &a.dac[entry * 3], 3);
    }
}

void video_set_palette_registers(const std::uint8_t values[17])
{
    Adapter& a = adapter();
    // The mask keeps each register within 0 to 63, so video_frame can use it as a DAC index
    // unchecked.
    for (int i = 0; i < 17; ++i)
        a.attributes[i] = values[i] & 0x3F;
    ++a.generation;
}

void video_get_palette_registers(std::uint8_t values[17])
{
    std::copy(adapter().attributes.begin(), adapter().attributes.end(), values);
}

// The returned pointers lead into the adapter's own buffers: the next call overwrites them, and a
// mode change may free the pixels. Copy the data to keep it longer.
VideoFrame video_frame()
{
    Adapter& a = adapter();
    const VideoMode& m = a.mode;
    VideoFrame frame;
    if (m.layout == VideoLayout::text)
        return frame;
    frame.width = m.width;
    frame.height = m.height;
    frame.pixels = a.frame.data();
    frame.colours = a.shown.data();
    std::uint8_t* out = a.frame.data();
    switch (m.layout) {
    case VideoLayout::planar:
        for (int r = 0; r < m.height; ++r) {
            for (int c = 0; c < m.width; ++c) {
                // Offsets wrap at 64 KiB within the plane, so a long picture never reads into the
                // next one. Pixel 10 of a row is bit 5 of the row's byte 1.
                const std::size_t byte = static_cast<std::size_t>(r) * m.bytes_per_line + c / 8;
                const int bit = 7 - c % 8;
                int value = 0;
                // Plane p supplies bit p of the index: a pixel set in planes 0 and 2 has index 5.
                for (int p = 0; p < video_plane_count; ++p)
                    value |= ((a.planes[p * video_window_bytes + byte % video_window_bytes] >> bit) & 1) << p;
                *out++ = static_cast<std::uint8_t>(value & a.plane_enable);
            }
        }
        // Sixteen colours are looked up through the attribute registers here, and the early return
        // keeps the plain DAC copy below from replacing them. It also means planar modes show no
        // hardware cursor.
        a.shown.fill(0);
        for (int i = 0; i < 16; ++i)
            std::memcpy(&a.shown[i * 3], &a.dac[a.attributes[i] * 3], 3);
        return frame;
    case VideoLayout::linear:
        for (int r = 0; r < m.height; ++r)
            for (int c = 0; c < m.width; ++c)
                *out++ = a.planes[(static_cast<std::size_t>(r) * m.bytes_per_line + c) % video_window_bytes];
        break;
    case VideoLayout::unchained:
        for (int r = 0; r < m.height; ++r)
            for (int c = 0; c < m.width; ++c)
                *out++ = a.planes[(c % 4) * video_window_bytes +
                                  (static_cast<std::size_t>(r) * m.bytes_per_line + c / 4) % video_window_bytes];
        break;
    case VideoLayout::banked:
        for (int r = 0; r < m.height; ++r) {
            // The picture starts at the beginning of board memory whichever bank is selected; the
            // bank moves only the window that callers write through.
            const std::size_t start = static_cast<std::size_t>(r) * m.bytes_per_line;
            std::memcpy(out, a.board.data() + start, static_cast<std::size_t>(m.width));
            out += m.width;
        }
        break;
    case VideoLayout::text:
        break;
    }
    a.shown = a.dac;
    if (a.cursor_enabled) {
        for (int r = 0; r < 32; ++r) {
            for (int c = 0; c < 32; ++c) {
                const int y = a.cursor_row + r, x = a.cursor_column + c;
                // The cursor may hang over an edge or lie wholly outside, so each of its pixels is
                // clipped on its own.
                if (y < 0 || y >= m.height || x < 0 || x >= m.width)
                    continue;
                const int byte = r * 4 + c / 8, bit = 7 - c % 8;
                const bool and_bit = (a.cursor_pattern[static_cast<std::size_t>(byte)] >> bit) & 1;
                const bool xor_bit = (a.cursor_pattern[static_cast<std::size_t>(128 + byte)] >> bit) & 1;
                std::uint8_t& pixel = a.frame[static_cast<std::size_t>(y) * m.width + x];
                // AND 1 with XOR 0 keeps the pixel, 0 with 0 gives index 0, 0 with 1 gives 255,
                // and 1 with 1 inverts it. This touches only the frame, which is rebuilt on each
                // call, so a moved cursor leaves no trace.
                pixel = static_cast<std::uint8_t>((and_bit ? pixel : 0) ^ (xor_bit ? 0xFF : 0));
            }
        }
    }
    return frame;
}

void video_load_hardware_cursor(const std::uint8_t pattern[256])
{
    std::copy(pattern, pattern + 256, adapter().cursor_pattern.begin());
    ++adapter().generation;
}

void video_place_hardware_cursor(int row, int column)
{
    adapter().cursor_row = row;
    adapter().cursor_column = column;
    ++adapter().generation;
}

void video_enable_hardware_cursor(bool enabled)
{
    adapter().cursor_enabled = enabled;
    ++adapter().generation;
}

std::uint64_t video_generation() { return adapter().generation; }
