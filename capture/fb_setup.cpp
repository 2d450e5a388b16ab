// Finding and setting up the board: the variables, the ROM and EMS checks,
// the memory tests and the register loads of the TARGA, EV680 and EV683.
#include "capture/fb_board.h"
#include "capture/fb_ports.h"

#include "platform/boards/pc_bus.h"
#include "platform/ems.h"
#include "platform/pit_timer.h"
#include "platform/settings.h"

#include <algorithm>

namespace {

void out(std::uint16_t port, int offset, int value)
{
    port_out_byte(static_cast<std::uint16_t>(port + offset), static_cast<std::uint8_t>(value));
}

std::uint8_t in(std::uint16_t port, int offset) { return port_in_byte(static_cast<std::uint16_t>(port + offset)); }

// ---- TARGA ----

constexpr std::uint16_t targa_video_values[21] = {0x055, 0x155, 0x014, 0x105, 0x160, 0x001, 0x000,
                                                   0x1FF, 0x055, 0x055, 0x014, 0x105, 0x014, 0x016,
                                                   0x000, 0x1FF, 0x000, 0x000, 0x000, 0x003, 0x000};

void targa_control(FbTarga& targa, int which, std::uint8_t value)
{
    targa.control[which] = value;
    out(targa.io_base, 0xC00 + which, value);
}

// A video register: its index while control bit 6 is clear, then its low
// eight bits with bit 8 in control bit 7 and bit 6 set.
void targa_video_register(FbTarga& targa, int index, std::uint16_t value)
{
    targa_control(targa, 0, static_cast<std::uint8_t>(targa.control[0] & ~0x40));
    out(targa.io_base, 0x401, index);
    targa_control(targa, 0, static_cast<std::uint8_t>((targa.control[0] & ~0x80) | ((value >> 1) & 0x80) | 0x40));
    out(targa.io_base, 0x401, value & 0xFF);
    targa.video[index] = value;
}

void targa_setup(FbTarga& targa)
{
    const std::uint16_t base = targa.io_base;
    out(base, 0x402, 0x90);
    out(base, 0x400, 0x20);
    for (int index = 0; index < 21; ++index)
        targa_video_register(targa, index, targa_video_values[index]);
    (void)in(base, 0x800);
    out(base, 0x800, 0);
    out(base, 0x801, 0);
    targa_control(targa, 0, 0);
    targa_control(targa, 1, 0);
    for (int offset = 0; offset < 4; ++offset)
        out(base, offset, 0);
}

// ---- EV680 ----

bool ev680_memory_test(const FbEv680& ev)
{
    const std::uint16_t port = ev.port;
    const std::uint16_t segment = ev.window_segment;
    out(port, 0, 0x38);
    out(port, 1, 0x24);
    (void)window_read16(segment, 2048);
    const std::uint16_t kept = window_read16(segment, 0);
    bool found = true;
    for (unsigned value = 0x8000; value != 0 && found; value >>= 1) {
        out(port, 4, 0xFF);
        out(port, 5, 0xFF);
        window_write16(segment, 0, 0xFFFF);
        out(port, 4, ~value & 0xFF);
        out(port, 5, (~value >> 8) & 0xFF);
        window_write16(segment, 0, 0);
        found = window_read16(segment, 0) == value;
    }
    // The mask is opened again first, or the kept word would come back
    // without the bit tested last.
    out(port, 4, 0xFF);
    out(port, 5, 0xFF);
    window_write16(segment, 0, kept);
    return found;
}

// ---- EV683 ----

bool ev683_memory_test(FbEv683& ev)
{
    const std::uint16_t port = ev.port;
    const std::uint16_t segment = ev.window_segment;
    out(port, 0, 0x40);
    (void)window_read32(segment, 8192);
    std::uint8_t kept[4];
    for (int lane = 0; lane < 4; ++lane)
        kept[lane] = window_read8(segment, static_cast<std::uint32_t>(lane));
    // Each byte lane, each of its bits: 32 steps.
    bool found = true;
    for (int lane = 0; lane < 4 && found; ++lane) {
        for (unsigned value = 0x80; value != 0 && found; value >>= 1) {
            out(port, 12 + lane, 0xFF);
            window_write8(segment, static_cast<std::uint32_t>(lane), 0xFF);
            out(port, 12 + lane, ~value & 0xFF);
            window_write8(segment, static_cast<std::uint32_t>(lane), 0);
            found = window_read8(segment, static_cast<std::uint32_t>(lane)) == value;
        }
    }
    for (int lane = 0; lane < 4; ++lane) {
        out(port, 12 + lane, 0xFF);
        window_write8(segment, static_cast<std::uint32_t>(lane), kept[lane]);
    }
    if (!found)
        return false;

    // The wide-memory patterns go over a pixel of the frame the board holds:
    // it is put back as the first test's bytes are.
    ev.wide_memory = true;
    out(port, 3, 0x10);
    const std::uint32_t kept_wide = window_read32(segment, 2048);
    for (std::uint32_t value : {0x00000000u, 0xFFFFFFFFu, 0xAAAAAAAAu, 0x55555555u}) {
        window_write32(segment, 2048, value);
        if (window_read32(segment, 2048) != value)
            ev.wide_memory = false;
    }
    window_write32(segment, 2048, kept_wide);
    out(port, 3, 0);
    return true;
}

// The scan line the board is at: port 1 (read until two reads agree) times
// four, plus bit 1 of port 0. -1 when the reads never settle.
int ev683_line(std::uint16_t port)
{
    for (int tries = 0; tries < 1000; ++tries) {
        std::uint8_t first = in(port, 1);
        if (in(port, 1) == first)
            return first * 4 + ((in(port, 0) >> 1) & 1);
    }
    return -1;
}

// Counts the lines of a frame: waits for the counter to leave the first
// lines, then takes the largest value until it is back at the start of a
// frame. A program that loses the processor for a few milliseconds can miss
// a frame's last lines, so the count goes on over at least 90 ms (two frames
// of the slower video standard) and until one whole frame was watched with
// no read more than a millisecond (about 16 lines) after the one before; it
// ends at the first frame start after that, or after 500 ms. False when the
// counter never moves as a running board's does.
bool ev683_count_lines(FbEv683& ev)
{
    PitStopwatch stopwatch;
    auto expired = [&] { return stopwatch.passed_microseconds(fb_wait_limit_microseconds); };
    int line = ev683_line(ev.port);
    while (line <= 0) {
        if (expired())
            return false;
        line = ev683_line(ev.port);
    }
    while (line < 2) {
        if (expired())
            return false;
        line = ev683_line(ev.port);
    }
    PitStopwatch counting;
    const std::uint64_t longest_gap = pit_counts_for_microseconds(1000);
    int largest = line;
    bool frame_clean = false; // the frame being watched was seen from its start, no read of it late
    bool whole_frame_seen = false;
    std::uint64_t last_read = counting.elapsed();
    for (;;) {
        largest = std::max(largest, line);
        const int previous = line;
        line = ev683_line(ev.port);
        const std::uint64_t counted = counting.elapsed();
        const bool late = counted - last_read > longest_gap;
        last_read = counted;
        if (line <= 1 && previous > 1) {
            whole_frame_seen = whole_frame_seen || (frame_clean && !late);
            frame_clean = true;
        } else if (late) {
            frame_clean = false;
        }
        if ((line <= 1 && whole_frame_seen && counted >= pit_counts_for_microseconds(90000))
            || counted >= pit_counts_for_microseconds(fb_wait_limit_microseconds))
            break;
    }
    ev.lines_625 = largest > 580;
    return true;
}

void set_bits(std::uint8_t& reg, int bits, bool on)
{
    reg = static_cast<std::uint8_t>(on ? reg | bits : reg & ~bits);
}

// Settles registers 1 and 3 for the memory and the lines found, and works
// out the board's own width and line count.
void ev683_settle_mode(FbEv683& ev)
{
    std::uint8_t& r1 = ev.registers[1];
    std::uint8_t& r3 = ev.registers[3];
    if (!ev.wide_memory || !ev.lines_625) {
        set_bits(r1, 0x10, false);
        set_bits(r3, 0x20, false);
    }
    if ((r3 & 0x30) == 0x30)
        set_bits(r3, 0x10, false);
    if ((r1 & 0x20) != 0 && (r3 & 0x0B) == 0 && !ev.wide_memory)
        set_bits(r1, 0x20, false);
    if ((r3 & 0x30) == 0 && ev.wide_memory)
        set_bits(r3, 0x10, true);
    ev.width = 512;
    if ((r1 & 0x20) != 0 && (r3 & 0x08) == 0)
        ev.width = ev.lines_625 ? 768 : 646;
    ev.line_count = (r1 & 0x10) != 0 ? 578 : 512;
}

// Step 5 of the set-up: the mode, written in step with the frames, then the
// remaining registers and the adjustments.
int ev683_load_mode(FbEv683& ev)
{
    ev683_settle_mode(ev);
    const std::uint16_t port = ev.port;
    int result = fb_wait_frame_at(port);
    out(port, 0, ev.registers[0] | 0x20);
    if (result == 0)
        result = fb_wait_frame_at(port);
    for (int reg = 0; reg < 5; ++reg)
        out(port, reg, ev.registers[reg]);
    out(port, 8, 0);
    out(port, 9, 0);
    for (int lane = 12; lane < 16; ++lane)
        out(port, lane, 0xFF);
    fb_adjust(ev.adjust.hue, ev.adjust.saturation, ev.adjust.contrast, ev.adjust.offset, ev.adjust.gain);
    return result;
}

// A lookup table of 256 entries of two words, loaded after a frame start
// while register 3 bit 6 and register 4 bit 5 map the tables into the window.
int ev683_load_table(const FbEv683& ev, int table, const std::uint8_t (&bytes)[1024])
{
    int result = fb_wait_frame_at(ev.port);
    out(ev.port, 3, ev.registers[3] | 0x40);
    out(ev.port, 4, ev.registers[4] | 0x20);
    window_write_block(ev.window_segment, static_cast<std::uint32_t>(table & 7) * 1024, bytes, sizeof bytes);
    out(ev.port, 3, ev.registers[3]);
    out(ev.port, 4, ev.registers[4]);
    return result;
}

int ev683_identity_table(const FbEv683& ev)
{
    std::uint8_t bytes[1024];
    for (int entry = 0; entry < 256; ++entry) {
        const auto word = static_cast<std::uint16_t>(entry * 257);
        for (int half = 0; half < 2; ++half) {
            bytes[entry * 4 + half * 2] = static_cast<std::uint8_t>(word);
            bytes[entry * 4 + half * 2 + 1] = static_cast<std::uint8_t>(word >> 8);
        }
    }
    return ev683_load_table(ev, 0, bytes);
}

// The wide mode: refused for pixels of more than 2 bytes without wide memory.
bool ev683_wide_mode(FbEv683& ev)
{
    if (ev.pixel_bytes > 2 && !ev.wide_memory)
        return false;
    set_bits(ev.registers[1], 0x20, true);
    set_bits(ev.registers[3], 0x10, true);
    set_bits(ev.registers[3], 0x08, false);
    (void)ev683_load_mode(ev);
    return true;
}

void wait_frames(int count)
{
    for (int i = 0; i < count; ++i)
        if (fb_wait_frame() != 0)
            return;
}

} // namespace

bool fb_rom_conflict(std::uint16_t window_segment, std::uint32_t window_bytes)
{
    const std::uint32_t window_start = static_cast<std::uint32_t>(window_segment) * 16;
    const std::uint32_t window_end = window_start + window_bytes;
    int step = 0;
    while (step < 256) {
        const std::uint32_t address = 0xC0000 + static_cast<std::uint32_t>(step) * 512;
        if (adapter_rom_read(address) == 0x55 && adapter_rom_read(address + 1) == 0xAA) {
            const int units = adapter_rom_read(address + 2);
            const std::uint32_t rom_end = address + static_cast<std::uint32_t>(units) * 512;
            if (address < window_end && window_start < rom_end)
                return true;
            // A ROM that gives no length still moves the walk on.
            step += std::max(units, 1);
        } else {
            ++step;
        }
    }
    return false;
}

bool fb_ems_conflict(std::uint16_t window_segment, std::uint32_t window_paragraphs)
{
    if (!ems_present())
        return false;
    const std::uint32_t frame = ems_frame_segment();
    return window_segment < frame + 4096 && frame < window_segment + window_paragraphs;
}

int fb_setup_ev680()
{
    FbEv680 ev;
    if (auto text = setting_text("EV680"); text && !fb_parse_ev680(*text, ev))
        return fb_setup_bad_string;
    fb_board.ev680 = ev;
    fb_board.ev680_from_variable = ev;
    if (fb_rom_conflict(ev.window_segment, 16384))
        return fb_setup_rom_conflict;
    if (fb_ems_conflict(ev.window_segment, 1024))
        return fb_setup_ems_conflict;
    if (!ev680_memory_test(ev))
        return fb_setup_no_memory;
    out(ev.port, 0, ev.register0);
    out(ev.port, 1, ev.register1);
    out(ev.port, 2, 0);
    out(ev.port, 3, 0);
    out(ev.port, 4, 0xFF);
    out(ev.port, 5, 0xFF);
    fb_board.kind = FbKind::ev680;
    fb_board.pixel_format = fb_format_16;
    fb_board.pixel_bytes = 2;
    fb_board.width = 512;
    fb_board.height = 486;
    fb_adjust(ev.adjust.hue, ev.adjust.saturation, ev.adjust.contrast, ev.adjust.offset, ev.adjust.gain);
    return fb_setup_done;
}

int fb_setup_ev683()
{
    FbEv683 ev;
    if (auto text = setting_text("EV683"))
        fb_parse_ev683(*text, ev);
    if (fb_rom_conflict(ev.window_segment, 32768))
        return fb_setup_rom_conflict;
    if (fb_ems_conflict(ev.window_segment, 1024))
        return fb_setup_ems_conflict;
    if (!ev683_memory_test(ev) || !ev683_count_lines(ev))
        return fb_setup_no_memory;
    fb_board.ev683 = ev;
    fb_board.kind = FbKind::ev683;
    fb_board.pixel_format = fb_format_32;
    fb_board.pixel_bytes = 4;
    fb_board.width = 512;
    fb_board.height = 486;
    FbEv683& board = fb_board.ev683;
    if (ev683_load_mode(board) != 0 || ev683_identity_table(board) != 0) {
        fb_board.kind = FbKind::none;
        return fb_setup_no_memory;
    }
    if (board.u_given && board.v_lines > 0)
        board.line_count = board.v_lines;
    return fb_setup_done;
}

int fb_detect()
{
    fb_board = FbBoard{};
    const auto targaset = setting_text("TARGASET");
    if (!targaset) {
        if (setting_text("EV680")) {
            if (fb_setup_ev680() != fb_setup_done) {
                fb_board.kind = FbKind::none;
                return fb_ev_variable_bad;
            }
            FbEv680& ev = fb_board.ev680;
            ev.register0 = static_cast<std::uint8_t>(ev.register0 | 0x40);
            ev.register1 = static_cast<std::uint8_t>(ev.register1 & ~0x80);
            out(ev.port, 0, ev.register0);
            out(ev.port, 1, ev.register1);
            wait_frames(4);
            return 0;
        }
        if (setting_text("EV683")) {
            if (fb_setup_ev683() != fb_setup_done) {
                fb_board.kind = FbKind::none;
                return fb_ev_variable_bad;
            }
            FbEv683& ev = fb_board.ev683;
            ev.registers[4] = static_cast<std::uint8_t>(ev.registers[4] | 0x40);
            out(ev.port, 4, ev.registers[4]);
            wait_frames(4);
            if (ev683_wide_mode(ev))
                fb_board.width = 646;
            return 0;
        }
        return fb_no_board;
    }

    FbTarga& targa = fb_board.targa;
    const auto switches = setting_text("TARGA");
    if (!fb_parse_targaset(*targaset, targa) || !switches)
        return fb_targa_variables_bad;
    fb_parse_targa_switches(*switches, targa);
    fb_board.kind = FbKind::targa;
    fb_board.pixel_format = targa.model == 16 ? fb_format_16 : targa.model == 24 ? fb_format_24 : fb_format_32;
    fb_board.pixel_bytes = targa.model == 16 ? 2 : 4;
    fb_board.width = 512;
    fb_board.height = 480;
    targa_setup(targa);
    return 0;
}
