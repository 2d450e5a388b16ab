// FBSNAP's file: the picture of an EV680 board as a 16-bit TARGA file, plain
// (type 2) or run-length encoded (type 10).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int snap_width = 512;
constexpr int snap_height = 486;
// The first board row saved; rows 0-2 and from 489 on are not saved.
constexpr int snap_first_board_row = 3;

// Run-length packets of 16-bit pixels over one stream: pixels gather in a
// raw packet until one equals the pixel before it; the raw packet then goes
// out without that pixel, which starts a run with the new one. A run holds
// up to 128 pixels; a raw packet goes out when it holds 128 and a different
// pixel arrives. A raw packet left empty is never written.
class SnapEncoder {
public:
    explicit SnapEncoder(std::vector<std::uint8_t>& out) : out_(out) {}
    void add(std::uint16_t pixel);
    // Writes the open packet.
    void finish();

private:
    void write_raw();
    void write_run();
    std::vector<std::uint8_t>& out_;
    std::uint16_t raw_[128] = {};
    int raw_count_ = 0;
    std::uint16_t run_pixel_ = 0;
    int run_count_ = 0;
};

// The 18-byte header: no ID, no colour map, 512 x 486, 16 bits, top row first.
std::vector<std::uint8_t> snap_header(bool packed);

// Saves the board's picture (the board set up by fb_setup_ev680) under a DOS
// name. False when the file can't be made or written completely; the name
// then holds what it held before.
[[nodiscard]] bool snap_save(const std::string& name, bool packed);
