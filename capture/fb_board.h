// The frame-buffer board layer: finds the TARGA, EV680 or EV683 board that
// the environment variables TARGASET, TARGA, EV680 and EV683 describe, checks
// its memory window against adapter ROMs and the EMS page frame, sets it up,
// and offers row access, live video, frame grabbing and the analogue
// adjustments of the video decoder.
#pragma once

#include <cstdint>
#include <string_view>

enum class FbKind { none, targa, ev680, ev683 };

// Pixel formats of board rows: 16 bits (blue 0-4, green 5-9, red 10-14), or
// 4 bytes blue, green, red and a fourth byte.
constexpr int fb_format_16 = 0;
constexpr int fb_format_24 = 1;
constexpr int fb_format_32 = 2;

// Results of fb_detect.
constexpr int fb_no_board = -12;
constexpr int fb_targa_variables_bad = -13;
constexpr int fb_ev_variable_bad = -14;
// Results of the EV set-ups (1 is success).
constexpr int fb_setup_done = 1;
constexpr int fb_setup_bad_string = -1;
constexpr int fb_setup_rom_conflict = -2;
constexpr int fb_setup_ems_conflict = -3;
constexpr int fb_setup_no_memory = -4;
// A board bit that never came within its time (frame start, grab ready,
// line counter): the board is missing or has no video.
constexpr int fb_board_timeout = -9;

// Hue, saturation, contrast, offset and gain, each 0 to 63.
struct FbAdjustments {
    int hue = 0, saturation = 0, contrast = 0, offset = 0, gain = 0;
    friend bool operator==(const FbAdjustments&, const FbAdjustments&) = default;
};

struct FbTarga {
    std::uint16_t window_segment = 0;
    std::uint16_t io_base = 0;
    int rows_per_bank_bits = 5;   // 5 (32 rows a bank) for TARGA 16, 4 (16 rows) for TARGA 24 and 32
    int row_bytes = 1024;
    int bank_mask = 15;
    int model = 0;                // 16, 24 or 32
    std::uint8_t control[2] = {};
    std::uint16_t video[21] = {};
};

struct FbEv680 {
    std::uint16_t port = 0x208;
    std::uint16_t window_segment = 0xDC00;
    std::uint8_t register0 = 0x38;
    std::uint8_t register1 = 0x04;
    FbAdjustments adjust{42, 42, 48, 31, 57};
    friend bool operator==(const FbEv680&, const FbEv680&) = default;
};

struct FbEv683 {
    std::uint16_t port = 0x210;
    std::uint16_t window_segment = 0xDC00;
    std::uint8_t registers[5] = {0, 0, 0, 0, 0x02};
    FbAdjustments adjust{42, 42, 42, 40, 48};
    int pixel_bytes = 4;
    bool wide_memory = false;
    bool lines_625 = false;
    int line_count = 0;
    int width = 512;              // the board's own row width for its mode
    int v_lines = 0;              // V setting plus 3 (0 when not given)
    bool r_given = false;
    bool u_given = false;
    bool v_given = false;
};

struct FbBoard {
    FbKind kind = FbKind::none;
    int pixel_format = fb_format_16;
    int pixel_bytes = 2;
    int width = 512;
    int height = 486;             // rows the capture commands use (a TARGA is written with 480)
    FbTarga targa;
    FbEv680 ev680;
    FbEv680 ev680_from_variable;
    FbEv683 ev683;
};

// The board found at start-up.
extern FbBoard fb_board;

// The variables' syntax. The EV parsers start from the values already in the
// record (the defaults, or earlier settings); EV680 returns false for a bad
// string, EV683 skips what it does not know.
bool fb_parse_targaset(std::string_view text, FbTarga& targa);
void fb_parse_targa_switches(std::string_view text, FbTarga& targa);
bool fb_parse_ev680(std::string_view text, FbEv680& ev680);
void fb_parse_ev683(std::string_view text, FbEv683& ev683);

// Conflict checks of a memory window: true when it overlaps an adapter ROM
// in C0000h-DFFFFh, or the EMS page frame (64 KiB) when an EMS manager is
// installed.
bool fb_rom_conflict(std::uint16_t window_segment, std::uint32_t window_bytes);
bool fb_ems_conflict(std::uint16_t window_segment, std::uint32_t window_paragraphs);

// 0, fb_no_board, fb_targa_variables_bad or fb_ev_variable_bad.
[[nodiscard]] int fb_detect();
// The EV set-ups from their variables: fb_setup_done or -1 ... -4.
[[nodiscard]] int fb_setup_ev680();
[[nodiscard]] int fb_setup_ev683();

void fb_clear();
// count pixels in the board's pixel format to the start of board row row.
void fb_write_row(int row, int count, const std::uint8_t* source);
// One board row of fb_board.width pixels.
void fb_read_row(int row, std::uint8_t* destination);
void fb_set_live(bool on);
// Freezes the next complete frame; 0 or fb_board_timeout.
[[nodiscard]] int fb_grab();
void fb_adjust(int hue, int saturation, int contrast, int offset, int gain);
// Waits for the start of the next frame; 0 or fb_board_timeout.
[[nodiscard]] int fb_wait_frame();
void fb_shutdown();
