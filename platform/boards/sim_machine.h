// The simulated machine behind the PC bus: which frame-buffer board sits in
// it (NUVEK_BOARD), which adapter ROMs (a VGA BIOS at C000h, more from
// NUVEK_OPTION_ROMS), and the pictures the program hands it: what the
// boards' video input sees and what a board's memory kept from an earlier
// run. The machine reads no picture files itself. It powers up on first
// use; tests change the settings and power it up again with
// sim_machine_reset. The record of a board lets tests look at what the
// programs sent it.
#pragma once

#include "platform/boards/picture_source.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

enum class SimBoardKind { none, targa16, targa24, targa32, ev680, ev683 };

struct SimBoardConfig {
    SimBoardKind kind = SimBoardKind::none;
    std::uint16_t port = 0;            // first I/O port (the TARGA's I/O base)
    std::uint16_t window_segment = 0;  // segment of the memory window
    bool wide_memory = false;          // EV683: memory for rows wider than 512 pixels
    bool lines_625 = false;            // EV683: 625-line video instead of 525
};

// NUVEK_BOARD: "<kind> [<port> [<window>]] [wide] [625]", items separated by
// blanks or commas; kind TARGA16, TARGA24, TARGA32, EV680 or EV683, port and
// window segment in hexadecimal. Nothing (no board) when the text is not one.
bool sim_parse_board_setting(std::string_view text, SimBoardConfig& config);

// The five values a serial transfer to the video decoder carries, in the
// order they arrive.
struct SimDecoderValues {
    int hue = -1, saturation = -1, contrast = -1, reserved = -1, gain = -1, offset = -1;
};

struct SimBoardRecord {
    SimBoardConfig config;
    // Board memory, row after row: rows × row_pixels pixels of pixel_bytes.
    int rows = 0;
    int row_pixels = 0;
    int pixel_bytes = 0;
    std::vector<std::uint8_t> memory;
    std::uint8_t* pixel(int row, int column)
    {
        return memory.data() + (static_cast<std::size_t>(row) * row_pixels + column) * pixel_bytes;
    }
    // Every port write, as (port - first port, value), in order.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> port_writes;
    // EV boards: the last value written to each port.
    std::array<std::uint8_t, 16> registers{};
    // Serial transfers to the video decoder: the bits of each, and the values
    // of the last complete one.
    std::vector<std::vector<int>> serial_transfers;
    SimDecoderValues decoder;
    // TARGA: the 21 video registers (9 bits), the two control registers, the bank.
    std::array<std::uint16_t, 21> video_registers{};
    std::array<std::uint8_t, 2> control{};
    int bank = 0;
    // EV683: the eight lookup tables of 1024 bytes.
    std::array<std::uint8_t, 8192> lookup_tables{};
    // The video frame the input last put into memory.
    std::int64_t frame_in_memory = -1;
    // For tests: a program on a busy machine that loses the processor near
    // the end of this many frames (from the next read of the line counter):
    // a read past a frame's last 50 lines waits until the next frame starts.
    int late_frames = 0;
};

// Powers the machine up again from the settings (on the next bus access).
void sim_machine_reset();

// The picture the boards' video input sees (empty: moving colour bars) and
// the memory a board kept from an earlier run (empty: the board powers up
// holding a frame of its input). Each holds from the next power-up on, also
// across sim_machine_reset, and powers the machine up again.
void sim_set_video_picture(SimPicture picture);
void sim_set_kept_memory(SimPicture memory);
// The installed board at the end of a run, for its memory to be kept; null
// when the machine has not powered up or its slot is empty. Never powers the
// machine up.
const SimBoardRecord* sim_board_at_end();
// The installed board's record, or null when the slot is empty.
SimBoardRecord* sim_board();
// The video frame the board's input shows now (frames since power-up).
std::int64_t sim_current_frame();
