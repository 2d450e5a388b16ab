// Row access, live video, grabbing, the serial adjustments and shut-down of
// the board found by fb_detect.
#include "capture/fb_board.h"
#include "capture/fb_ports.h"

#include "platform/boards/pc_bus.h"
#include "platform/pit_timer.h"

#include <algorithm>
#include <vector>

// Drives the one board recorded in this global, whose kind decides the ports and window offsets
// used. A row transfer checks the row, selects it and copies at the offset the selection gave, so
// nothing may select another row in between. Live video, grabbing and the decoder adjustments act
// on EV boards alone and build their port values from register copies kept in the record. Waits on
// board bits share one bounded polling loop, so a silent board gives a timeout instead of a hang.
FbBoard fb_board;

int fb_wait_port(std::uint16_t port, std::uint8_t mask, std::uint8_t want)
{
    PitStopwatch stopwatch;
    while ((port_in_byte(port) & mask) != want) {
        if (stopwatch.passed_microseconds(fb_wait_limit_microseconds))
            return fb_board_timeout;
        release_time_slice();
    }
    return 0;
}

// A frame start is the fall of bit 0: waiting for 1 first keeps a call made while the bit is
// already 0 from returning at once. Each half has its own time limit, so the whole wait can last
// about a second.
int fb_wait_frame_at(std::uint16_t port)
{
    int result = fb_wait_port(port, 1, 1);
    return result != 0 ? result : fb_wait_port(port, 1, 0);
}

std::uint16_t fb_port()
{
    switch (fb_board.kind) {
    case FbKind::ev680: return fb_board.ev680.port;
    case FbKind::ev683: return fb_board.ev683.port;
    case FbKind::targa: return fb_board.targa.io_base;
    case FbKind::none: break;
    }
    return 0;
}

std::uint16_t fb_segment()
{
    switch (fb_board.kind) {
    case FbKind::ev680: return fb_board.ev680.window_segment;
    case FbKind::ev683: return fb_board.ev683.window_segment;
    case FbKind::targa: return fb_board.targa.window_segment;
    case FbKind::none: break;
    }
    return 0;
}

int fb_wait_frame()
{
    if (fb_board.kind != FbKind::ev680 && fb_board.kind != FbKind::ev683)
        return 0;
    return fb_wait_frame_at(fb_port());
}

namespace {

bool is_ev() { return fb_board.kind == FbKind::ev680 || fb_board.kind == FbKind::ev683; }

int board_rows()
{
    // With the default mask 15 and 5 row bits this gives 16 << 5 = 512 rows.
    if (fb_board.kind == FbKind::targa)
        return (fb_board.targa.bank_mask + 1) << fb_board.targa.rows_per_bank_bits;
    // EV boards select rows with a word (EV680) or double word (EV683) of
    // the select area; 512 rows fit both areas.
    return 512;
}

// Selects a row and gives the window offset of its first pixel.
std::uint32_t select_row(int row)
{
    const std::uint16_t segment = fb_segment();
    // The read itself selects the row and its value is of no use; row 10 is selected by reading
    // offset 2068, or 8232 on the EV683.
    if (fb_board.kind == FbKind::ev680) {
        (void)window_read16(segment, 2048 + 2 * static_cast<std::uint32_t>(row));
        return 0;
    }
    if (fb_board.kind == FbKind::ev683) {
        (void)window_read32(segment, 8192 + 4 * static_cast<std::uint32_t>(row));
        return 0;
    }
    const FbTarga& targa = fb_board.targa;
    // With 32 rows a bank and 1024 bytes a row, row 70 lies in bank 2 at offset (70 - 64) * 1024 =
    // 6144.
    const int bank = (row >> targa.rows_per_bank_bits) & targa.bank_mask;
    port_out_byte(static_cast<std::uint16_t>(targa.io_base + 0x802), static_cast<std::uint8_t>(bank));
    return static_cast<std::uint32_t>(row - (bank << targa.rows_per_bank_bits)) * static_cast<std::uint32_t>(targa.row_bytes);
}

// Rows outside the board are not touched (a read of one gives zeros).
bool row_in_range(int row)
{
    return fb_board.kind != FbKind::none && row >= 0 && row < board_rows();
}

} // namespace

void fb_clear()
{
    if (fb_board.kind == FbKind::targa) {
        for (int bank = 0; bank <= fb_board.targa.bank_mask; ++bank) {
            port_out_byte(static_cast<std::uint16_t>(fb_board.targa.io_base + 0x802), static_cast<std::uint8_t>(bank));
            window_fill(fb_board.targa.window_segment, 0, 0, 32768);
        }
    } else if (is_ev()) {
        std::vector<std::uint8_t> zeros(static_cast<std::size_t>(fb_board.width) * fb_board.pixel_bytes, 0);
        for (int row = 0; row < 486; ++row)
            fb_write_row(row, fb_board.width, zeros.data());
    }
}

// Pixels beyond the board's width are dropped, and a shorter count leaves the rest of the row as
// it was.
void fb_write_row(int row, int count, const std::uint8_t* source)
{
    if (!row_in_range(row) || count <= 0)
        return;
    const std::uint32_t at = select_row(row);
    const auto pixels = static_cast<std::size_t>(std::min(count, fb_board.width));
    window_write_block(fb_segment(), at, source, pixels * static_cast<std::size_t>(fb_board.pixel_bytes));
}

// The destination must hold a full row even when the row is out of range, since the zeros fill the
// same length.
void fb_read_row(int row, std::uint8_t* destination)
{
    const auto bytes = static_cast<std::size_t>(fb_board.width) * static_cast<std::size_t>(fb_board.pixel_bytes);
    if (!row_in_range(row)) {
        std::fill_n(destination, bytes, 0);
        return;
    }
    const std::uint32_t at = select_row(row);
    window_read_block(fb_segment(), at, destination, bytes);
}

namespace {

// Any kind but EV680 gives the EV683 copy, so callers check is_ev first.
std::uint8_t& kept_register0()
{
    return fb_board.kind == FbKind::ev680 ? fb_board.ev680.register0 : fb_board.ev683.registers[0];
}

// Replaces only the two low bits and leaves the kept copy alone, so that copy can restore the port
// later: 0x38 with acquisition 2 is written as 0x3A.
void write_register0(std::uint8_t acquisition)
{
    port_out_byte(fb_port(), static_cast<std::uint8_t>((kept_register0() & ~3) | acquisition));
}

} // namespace

void fb_set_live(bool on)
{
    if (is_ev())
        write_register0(on ? 2 : 0);
}

int fb_grab()
{
    if (!is_ev())
        return 0;
    const std::uint16_t port = fb_port();
    int result = fb_wait_port(port, 3, 3);
    if (result == 0)
        result = fb_wait_frame_at(port);
    // No register has been written yet, so there is nothing to restore.
    if (result != 0)
        return result;
    const bool ev683 = fb_board.kind == FbKind::ev683;
    if (ev683)
        port_out_byte(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(fb_board.ev683.registers[1] | 0x80));
    write_register0(3);
    // The request is written just after a frame start, and two more starts must pass before it is
    // withdrawn. The registers are put back even after a timeout; this writes the kept value, not
    // a live setting made by fb_set_live.
    result = fb_wait_frame_at(port);
    if (result == 0)
        result = fb_wait_frame_at(port);
    port_out_byte(port, kept_register0());
    if (ev683)
        port_out_byte(static_cast<std::uint16_t>(port + 1), fb_board.ev683.registers[1]);
    return result;
}

void fb_adjust(int hue, int saturation, int contrast, int offset, int gain)
{
    if (!is_ev())
        return;
    // The decoder's lines are bits of one register: EV680 register 1 (select
    // bit 2, clock 3, data 4), EV683 register 4 (select 1, clock 2, data 3).
    const bool ev680 = fb_board.kind == FbKind::ev680;
    const std::uint16_t port = static_cast<std::uint16_t>(fb_port() + (ev680 ? 1 : 4));
    const std::uint8_t select = ev680 ? 0x04 : 0x02;
    const std::uint8_t clock = ev680 ? 0x08 : 0x04;
    const std::uint8_t data = ev680 ? 0x10 : 0x08;
    const std::uint8_t kept = ev680 ? fb_board.ev680.register1 : fb_board.ev683.registers[4];
    // The register's other bits are resent unchanged with every step, while select stays low until
    // all the bits are out.
    const auto idle = static_cast<std::uint8_t>(kept & ~(select | clock | data));

    // The order sent differs from the parameters: the fourth value is a fixed 0, and gain goes
    // before offset.
    const int values[6] = {hue, saturation, contrast, 0, gain, offset};
    for (int value : values) {
        // Six bits go out highest first, so 42 is sent as 1, 0, 1, 0, 1, 0; higher bits are lost,
        // and 64 would be sent as 0. Each bit is one write with clock high and data low, then one
        // with clock low and the data bit.
        for (int bit = 5; bit >= 0; --bit) {
            port_out_byte(port, static_cast<std::uint8_t>(idle | clock));
            pit_wait_microseconds(5);
            port_out_byte(port, static_cast<std::uint8_t>(idle | (((value >> bit) & 1) != 0 ? data : 0)));
            pit_wait_microseconds(5);
        }
    }
    port_out_byte(port, static_cast<std::uint8_t>(idle | select));
    pit_wait_microseconds(5);
}

// The EV683 has bits 2 to 4 of register 0 cleared at the port only. For the EV680 no port is
// written; its record returns to the variable's values, which drops the register changes made by
// fb_detect.
void fb_shutdown()
{
    if (fb_board.kind == FbKind::ev683)
        port_out_byte(fb_board.ev683.port, static_cast<std::uint8_t>(fb_board.ev683.registers[0] & ~0x1C));
    else if (fb_board.kind == FbKind::ev680)
        fb_board.ev680 = fb_board.ev680_from_variable;
}
