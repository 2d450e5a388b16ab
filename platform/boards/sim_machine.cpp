// The bus of the simulated machine: routes port and memory accesses to the
// installed board and holds the adapter ROMs.
#include "platform/boards/pc_bus.h"
#include "platform/boards/sim_boards.h"
#include "platform/settings.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// The area is half-open: C0000h is the first ROM address and DFFFFh the last. A ROM placed so that
// it runs past the end is cut off there, because adapter_rom_read tests this range before it looks
// at the ROM list.
constexpr std::uint32_t rom_area_start = 0xC0000;
constexpr std::uint32_t rom_area_end = 0xE0000;
// Port writes kept in a board's record; a long run is never stopped by it.
constexpr std::size_t recorded_port_writes = 1 << 16;

// No contents are stored: adapter_rom_read makes up each byte from the start, a linear address,
// and the size.
struct Rom {
    std::uint32_t start = 0;
    std::uint32_t bytes = 0;
};

// powered tells a machine that is up with an empty slot from one that has not started; in both
// cases board is null.
struct Machine {
    bool powered = false;
    std::unique_ptr<SimBoard> board;
    std::vector<Rom> roms;
};

Machine machine_state;

// Splits a setting into upper-case items; a run of separators yields no empty item. "ev680
// 208,dc00" gives EV680, 208 and DC00. The parsers below compare against upper case only.
std::vector<std::string> setting_items(std::string_view text)
{
    std::vector<std::string> items;
    std::string item;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\t' || c == ';' || c == '\n' || c == '\r') {
            if (!item.empty())
                items.push_back(item);
            item.clear();
        } else {
            item += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (!item.empty())
        items.push_back(item);
    return items;
}

// Takes up to eight digits, which always fit 32 bits, and an optional final H, so C800 and C800H
// are the same. The text must already be upper case. After a false return, value may have been
// overwritten.
bool parse_hex(const std::string& text, std::uint32_t limit, std::uint32_t& value)
{
    std::string digits = text;
    if (!digits.empty() && digits.back() == 'H')
        digits.pop_back();
    if (digits.empty() || digits.size() > 8)
        return false;
    value = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10);
    }
    return value <= limit;
}

// NUVEK_OPTION_ROMS: "C800:16,D000:8", a segment in hexadecimal and a size in
// KiB for each ROM besides the VGA BIOS. An item that is not segment:KiB
// stops the program.
void add_option_roms(Machine& machine)
{
    auto text = setting_text("NUVEK_OPTION_ROMS");
    if (!text)
        return;
    for (const auto& item : setting_items(*text)) {
        auto colon = item.find(':');
        std::uint32_t segment = 0;
        int kib = 0;
        bool good = colon != std::string::npos && parse_hex(item.substr(0, colon), 0xFFFF, segment);
        if (good) {
            std::string size = item.substr(colon + 1);
            // At most three digits reach std::stoi, so it can neither throw nor overflow.
            good = !size.empty() && size.size() < 4 && size.find_first_not_of("0123456789") == std::string::npos;
            kib = good ? std::stoi(size) : 0;
            // The ROM header holds the length in one byte of 512-byte units: 127 KiB gives 254,
            // while 128 KiB would give 256 and wrap to 0.
            good = good && kib > 0 && kib <= 127;
        }
        if (!good)
            setting_refused("NUVEK_OPTION_ROMS", *text,
                            "give segment:KiB for each ROM, the segment in hexadecimal and 1 to 127 KiB (C800:16,D000:8)");
        // C800:16 becomes start C8000h and 16384 bytes.
        machine.roms.push_back(Rom{segment * 16, static_cast<std::uint32_t>(kib) * 1024});
    }
}

// What the program handed in; kept across power-ups.
struct HandedIn {
    SimPicture video;
    SimPicture kept_memory;
};

// Kept apart from machine_state because sim_machine_reset replaces that object whole.
HandedIn handed_in;

[[noreturn]] void refuse_board(const std::string& text)
{
    setting_refused("NUVEK_BOARD", text,
                    "give TARGA16, TARGA24, TARGA32, EV680 or EV683, then the port and the window segment in "
                    "hexadecimal (EV680 208 DC00)");
}

// Read once before main: a board or an option ROM that can't be read stops
// the program before it does anything.
bool check_settings()
{
    // A scratch machine takes the ROM list, so the check leaves machine_state unpowered and the
    // settings are read again at the real power-up.
    Machine unused;
    add_option_roms(unused);
    SimBoardConfig config;
    if (auto text = setting_text("NUVEK_BOARD"); text && !sim_parse_board_setting(*text, config))
        refuse_board(*text);
    return true;
}

[[maybe_unused]] const bool settings_checked_at_start = check_settings();

// Builds ROMs and board from the settings as they are now. The VGA BIOS goes first in the list,
// and since the first match wins on reads, an option ROM that overlaps C0000h to C7FFFh is hidden
// there.
void power_up(Machine& machine)
{
    // Set before the early return below, so that a machine without a board also counts as powered
    // and is not built again on each access.
    machine.powered = true;
    machine.board.reset();
    machine.roms.assign(1, Rom{rom_area_start, 32768});  // the VGA BIOS
    add_option_roms(machine);
    auto text = setting_text("NUVEK_BOARD");
    if (!text)
        return;
    SimBoardConfig config;
    if (!sim_parse_board_setting(*text, config))
        refuse_board(*text);
    machine.board = make_sim_board(config, PictureSource::still(handed_in.video));
    // Comes after the board is made, since the kept picture replaces what its memory held at
    // power-up.
    if (!handed_in.kept_memory.empty())
        machine.board->fill_memory(PictureSource::still(handed_in.kept_memory));
}

// Bus accesses reach the machine through here, which is what makes the first one power it up.
Machine& machine()
{
    if (!machine_state.powered)
        power_up(machine_state);
    return machine_state;
}

// The board and the offset into its window for an address, if it decodes it.
SimBoard* board_at(std::uint16_t segment, std::uint32_t offset, std::uint32_t& window_offset)
{
    SimBoard* board = machine().board.get();
    if (board == nullptr)
        return nullptr;
    // Addresses wrap at 1 MiB, as with 20 address lines: FFFF:0010 gives 100000h, which becomes 0.
    std::uint32_t address = (static_cast<std::uint32_t>(segment) * 16 + offset) & 0xFFFFF;
    std::uint32_t start = static_cast<std::uint32_t>(board->record().config.window_segment) * 16;
    // The lower bound is tested first because the subtraction is unsigned. With the window at
    // DC00, address DC010h passes and gives offset 10h.
    if (address < start || address - start >= board->window_bytes())
        return nullptr;
    window_offset = address - start;
    return board;
}

SimBoard* board_port(std::uint16_t port, std::uint16_t& offset)
{
    SimBoard* board = machine().board.get();
    if (board == nullptr)
        return nullptr;
    // A port below the first one wraps to a large offset: 200h with a first port of 208h gives
    // FFF8h. decodes_port has to turn such values down.
    offset = static_cast<std::uint16_t>(port - board->record().config.port);
    return board->decodes_port(offset) ? board : nullptr;
}

} // namespace

// Works on a local result and copies it out only on success, so config is unchanged when the text
// is refused. Port and window are optional and start from the defaults of the kind.
bool sim_parse_board_setting(std::string_view text, SimBoardConfig& config)
{
    auto items = setting_items(text);
    if (items.empty())
        return false;
    SimBoardConfig result;
    const std::string& kind = items[0];
    if (kind == "TARGA16" || kind == "TARGA24" || kind == "TARGA32") {
        result.kind = kind == "TARGA16" ? SimBoardKind::targa16 : kind == "TARGA24" ? SimBoardKind::targa24 : SimBoardKind::targa32;
        result.port = 0x240;
        result.window_segment = 0xD000;
    } else if (kind == "EV680") {
        result.kind = SimBoardKind::ev680;
        result.port = 0x208;
        result.window_segment = 0xDC00;
    } else if (kind == "EV683") {
        result.kind = SimBoardKind::ev683;
        result.port = 0x210;
        result.window_segment = 0xDC00;
    } else {
        return false;
    }
    int numbers = 0;
    for (std::size_t i = 1; i < items.size(); ++i) {
        std::uint32_t value = 0;
        // The EV683 words are tested before the numbers because 625 is also valid hexadecimal. For
        // the other kinds 625 is a port; for an EV683, port 625h has to be written 625H.
        if (result.kind == SimBoardKind::ev683 && items[i] == "WIDE") {
            result.wide_memory = true;
        } else if (result.kind == SimBoardKind::ev683 && items[i] == "625") {
            result.lines_625 = true;
        } else if (numbers < 2 && parse_hex(items[i], 0xFFFF, value)) {
            (numbers == 0 ? result.port : result.window_segment) = static_cast<std::uint16_t>(value);
            // The first number is the port, the second the window segment; a third is refused.
            ++numbers;
        } else {
            return false;
        }
    }
    config = result;
    return true;
}

// Destroys the board, so record pointers obtained from sim_board or sim_board_at_end are invalid
// afterwards.
void sim_machine_reset() { machine_state = Machine{}; }

void sim_set_video_picture(SimPicture picture)
{
    // The picture is read only in power_up, hence the reset; the present board's memory and record
    // are lost with it.
    handed_in.video = std::move(picture);
    sim_machine_reset();
}

void sim_set_kept_memory(SimPicture memory)
{
    handed_in.kept_memory = std::move(memory);
    sim_machine_reset();
}

const SimBoardRecord* sim_board_at_end()
{
    // Reads machine_state directly, since machine() would power it up.
    return machine_state.powered && machine_state.board != nullptr ? &machine_state.board->record() : nullptr;
}

SimBoardRecord* sim_board()
{
    SimBoard* board = machine().board.get();
    return board != nullptr ? &board->record() : nullptr;
}

std::int64_t sim_current_frame()
{
    SimBoard* board = machine().board.get();
    return board != nullptr ? board->current_frame() : 0;
}

std::uint8_t port_in_byte(std::uint16_t port)
{
    std::uint16_t offset = 0;
    SimBoard* board = board_port(port, offset);
    // A port that no board decodes reads as FFh.
    return board != nullptr ? board->port_in(offset) : 0xFF;
}

void port_out_byte(std::uint16_t port, std::uint8_t value)
{
    std::uint16_t offset = 0;
    SimBoard* board = board_port(port, offset);
    if (board == nullptr)
        return;
    // Only decoded writes are recorded, and before the board acts on them. Once the record is
    // full, writes still reach the board.
    auto& writes = board->record().port_writes;
    if (writes.size() < recorded_port_writes)
        writes.emplace_back(offset, value);
    board->port_out(offset, value);
}

// The board's window is asked first, so it covers a ROM at the same address.
std::uint8_t window_read8(std::uint16_t segment, std::uint32_t offset)
{
    std::uint32_t window_offset = 0;
    SimBoard* board = board_at(segment, offset, window_offset);
    if (board != nullptr)
        return board->memory_read(window_offset);
    return adapter_rom_read((static_cast<std::uint32_t>(segment) * 16 + offset) & 0xFFFFF);
}

// Writes outside the board's window are dropped, including those to ROM addresses.
void window_write8(std::uint16_t segment, std::uint32_t offset, std::uint8_t value)
{
    std::uint32_t window_offset = 0;
    if (SimBoard* board = board_at(segment, offset, window_offset))
        board->memory_write(window_offset, value);
}

// Low byte first: 34h followed by 12h reads as 1234h. Each byte is decoded by itself, so a word
// may straddle the end of the window.
std::uint16_t window_read16(std::uint16_t segment, std::uint32_t offset)
{
    std::uint16_t low = window_read8(segment, offset);
    std::uint16_t high = window_read8(segment, offset + 1);
    return static_cast<std::uint16_t>(low | (high << 8));
}

void window_write16(std::uint16_t segment, std::uint32_t offset, std::uint16_t value)
{
    window_write8(segment, offset, static_cast<std::uint8_t>(value));
    window_write8(segment, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

std::uint32_t window_read32(std::uint16_t segment, std::uint32_t offset)
{
    std::uint32_t low = window_read16(segment, offset);
    std::uint32_t high = window_read16(segment, offset + 2);
    return low | (high << 16);
}

void window_write32(std::uint16_t segment, std::uint32_t offset, std::uint32_t value)
{
    window_write16(segment, offset, static_cast<std::uint16_t>(value));
    window_write16(segment, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// The offset is 32 bits wide and does not wrap at 64 KiB, so a block can run on past its segment.
void window_read_block(std::uint16_t segment, std::uint32_t offset, std::uint8_t* destination, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = window_read8(segment, offset + static_cast<std::uint32_t>(i));
}

void window_write_block(std::uint16_t segment, std::uint32_t offset, const std::uint8_t* source, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        window_write8(segment, offset + static_cast<std::uint32_t>(i), source[i]);
}

void window_fill(std::uint16_t segment, std::uint32_t offset, std::uint8_t value, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        window_write8(segment, offset + static_cast<std::uint32_t>(i), value);
}

// Expects a linear address. Addresses outside the area or in no ROM read as FFh; the unused bytes
// within a ROM read as 0.
std::uint8_t adapter_rom_read(std::uint32_t address)
{
    if (address < rom_area_start || address >= rom_area_end)
        return 0xFF;
    for (const Rom& rom : machine().roms) {
        if (address < rom.start || address - rom.start >= rom.bytes)
            continue;
        std::uint32_t at = address - rom.start;
        // The ROM header: 55h AAh and the length in 512-byte units; a name
        // after it, as adapter ROMs carry one.
        static const char name[] = "NUVEK simulated adapter ROM";
        if (at == 0)
            return 0x55;
        if (at == 1)
            return 0xAA;
        // The 32 KiB VGA BIOS gives 32768 / 512 = 64.
        if (at == 2)
            return static_cast<std::uint8_t>(rom.bytes / 512);
        // The name starts at 1Eh; sizeof counts its closing zero, which the - 1 leaves out.
        if (at >= 0x1E && at - 0x1E < sizeof name - 1)
            return static_cast<std::uint8_t>(name[at - 0x1E]);
        return 0;
    }
    return 0xFF;
}
