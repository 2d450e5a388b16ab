// The simulated display adapter: display memory laid out as each family lays
// it out, the 256-entry DAC of 6-bit values, the EGA/VGA attribute palette
// registers, mode set and text mode. The drivers above reach display memory
// through the 64 KiB window (or the four planes behind it) exactly as they
// would at segment A000h; the monitor (screen.h) shows what lies there.
#pragma once

#include <cstdint>
#include <string>

enum class VideoLayout : std::int8_t {
    text,      // 80 x 25 text: the programs print to the terminal
    planar,    // four bit planes, pixel c in bit 7 - c mod 8 of byte c / 8
    linear,    // one byte per pixel in the 64 KiB window
    unchained, // four byte planes, pixel c in plane c mod 4, byte c / 4
    banked,    // one byte per pixel in board memory seen through a banked window
};

struct VideoMode {
    VideoLayout layout = VideoLayout::text;
    int width = 0;
    int height = 0;
    int bytes_per_line = 0;   // of one plane for the planar layouts
    int colours = 0;          // 2, 16 or 256
    std::int32_t bank_unit = 0; // banked: step between bank positions
    int bios_mode = 3;        // for the title and for the BIOS defaults
    std::string name;         // e.g. "Orchid 640 x 480 x 256"
};

constexpr int video_window_bytes = 65536;
constexpr int video_plane_count = 4;
// Board memory of the banked families: enough for 1024 x 768 and for any bank
// number their registers can hold.
constexpr std::int32_t video_board_bytes = 1024 * 1024 + video_window_bytes;

// Enters a graphics mode: memory cleared, DAC and palette registers loaded
// with the BIOS defaults of the mode, bank 0.
void video_set_mode(const VideoMode& mode);
// Back to the 80 x 25 text mode; the picture is no longer shown.
void video_text_mode();
const VideoMode& video_mode();

// The 64 KiB window (linear and banked layouts) at the selected bank.
std::uint8_t* video_window();
// One of the four planes of 64 KiB (planar and unchained layouts).
std::uint8_t* video_plane(int plane);
// Banked layouts: the window shows board memory from bank x bank_unit on.
void video_select_bank(int bank);
// Bank selections since the start: how often the drivers switched banks.
std::uint64_t video_bank_selects();

// DAC registers of 6-bit red, green, blue.
void video_set_dac(int first, int count, const std::uint8_t* rgb6);
void video_get_dac(int first, int count, std::uint8_t* rgb6);
// The 16 attribute palette registers and the overscan register. Each holds a
// DAC index (0 to 63) through which a 2- or 16-colour pixel is shown; after an
// EGA mode set DAC 0 to 63 hold the EGA colours, so a register also reads as
// an EGA colour code rgbRGB.
void video_set_palette_registers(const std::uint8_t values[17]);
void video_get_palette_registers(std::uint8_t values[17]);

// The Video Seven's hardware cursor: a 32 x 32 pattern of two masks (128
// bytes AND mask, then 128 bytes XOR mask, 4 bytes a row, high bit leftmost)
// laid over the picture at its position while enabled: a pixel shows
// (index AND mask) XOR mask, each bit standing for all eight.
void video_load_hardware_cursor(const std::uint8_t pattern[256]);
void video_place_hardware_cursor(int row, int column);
void video_enable_hardware_cursor(bool enabled);

// What the monitor shows: one palette index per pixel and the 256 colours
// those indices stand for (6-bit values), after the attribute registers.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::uint8_t* pixels = nullptr;     // width x height
    const std::uint8_t* colours = nullptr; // 256 x 3 six-bit values
};
// Builds the frame from display memory. Null pixels in text mode.
VideoFrame video_frame();
// Incremented whenever display memory, the DAC or the registers may have
// changed; the monitor redraws when it moves.
std::uint64_t video_generation();
