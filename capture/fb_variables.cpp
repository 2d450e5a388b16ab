// The board variables: TARGASET (model), TARGA (switches), EV680 and EV683
// (items of a letter and, for most, a number).
#include "capture/fb_board.h"

#include <cctype>
#include <string>

namespace {

std::string capitals(std::string_view text)
{
    // Works on a copy, since the view's text belongs to the caller. The parsers rely on capitals:
    // their letter cases and the hexadecimal digits A to F have no small forms.
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

bool is_separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the number after an item's letter (blanks may come between them).
// Values are kept below a limit so that a long run of digits can't wrap.
class ItemReader {
public:
    explicit ItemReader(std::string text) : text_(std::move(text)) {}
    bool at_end() const { return at_ >= text_.size(); }
    // Has no bounds check; call it only after at_end() has returned false.
    char next() { return text_[at_++]; }
    // Returns false when no digit follows, with value unchanged but the blanks already passed. The
    // character that stopped it stays unread and becomes the next item's letter.
    bool decimal(long& value)
    {
        skip_blanks();
        if (at_end() || !std::isdigit(static_cast<unsigned char>(text_[at_])))
            return false;
        value = 0;
        while (!at_end() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            value = value * 10 + (text_[at_++] - '0');
            // Clamping at each digit keeps the next step small: at most 0x100000 * 10 + 9, which
            // fits a 32-bit long. The limit lies above 63, 486 and 0xFFFF, so a clamped number
            // still fails the callers' range checks.
            if (value > too_large)
                value = too_large;
        }
        return true;
    }
    // Takes the longest run of digits, so an item letter from A to F directly after the number is
    // read as part of it: "AD000E" gives D000E, while "AD000 E" gives D000 and then item E.
    bool hexadecimal(long& value)
    {
        skip_blanks();
        auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
        if (at_end() || digit(text_[at_]) < 0)
            return false;
        value = 0;
        while (!at_end() && digit(text_[at_]) >= 0) {
            value = value * 16 + digit(text_[at_++]);
            if (value > too_large)
                value = too_large;
        }
        return true;
    }

private:
    static constexpr long too_large = 0x100000;
    void skip_blanks()
    {
        // Only spaces and tabs are passed; a comma or line end between letter and number means
        // that the number is missing.
        while (!at_end() && (text_[at_] == ' ' || text_[at_] == '\t'))
            ++at_;
    }
    std::string text_;
    std::size_t at_ = 0;
};

// H, S, C, O, G: a value outside 0 to 63 leaves the setting as it was.
int* adjustment(FbAdjustments& adjust, char letter)
{
    // The null result tells the parsers that the letter is not an adjustment, and they go on to
    // their own switch.
    switch (letter) {
    case 'H': return &adjust.hue;
    case 'S': return &adjust.saturation;
    case 'C': return &adjust.contrast;
    case 'O': return &adjust.offset;
    case 'G': return &adjust.gain;
    default: return nullptr;
    }
}

void set_bits(std::uint8_t& reg, std::uint8_t bits, bool on)
{
    reg = static_cast<std::uint8_t>(on ? reg | bits : reg & ~bits);
}

} // namespace

bool fb_parse_targaset(std::string_view text, FbTarga& targa)
{
    // Only the first capital T counts, and the digit must follow it directly. On false the
    // structure is unchanged.
    auto t = text.find('T');
    if (t == std::string_view::npos || t + 1 >= text.size())
        return false;
    switch (text[t + 1]) {
    // The row values belong together: 2^5 rows of 1024 bytes and, for the other models, 2^4 rows
    // of 2048 bytes both make 32768 bytes.
    case '1': targa.model = 16; targa.rows_per_bank_bits = 5; targa.row_bytes = 1024; targa.bank_mask = 15; return true;
    case '2': targa.model = 24; break;
    case '3': targa.model = 32; break;
    default: return false;
    }
    targa.rows_per_bank_bits = 4;
    targa.row_bytes = 2048;
    targa.bank_mask = 31;
    return true;
}

void fb_parse_targa_switches(std::string_view text, FbTarga& targa)
{
    // A digit counts wherever it stands in the text, and repeats make no difference. A digit that
    // is absent counts as 0, so an empty text gives segment 0x8000 and port base 0x200.
    auto on = [&](char digit) { return text.find(digit) != std::string_view::npos ? 1 : 0; };
    // Digits 2 and 4 give 4 + 1 = 5, so the segment is 0xD000; all three give 0xF000, which still
    // fits 16 bits.
    targa.window_segment = static_cast<std::uint16_t>(0x8000 + 0x1000 * (4 * on('2') + 2 * on('3') + on('4')));
    // Digits 6 and 7 give 4 + 2 = 6, so the base is 0x260.
    targa.io_base = static_cast<std::uint16_t>(0x200 + 0x10 * (8 * on('5') + 4 * on('6') + 2 * on('7') + on('8')));
}

// Stops at the first bad item, but keeps what earlier items have stored: "H20 Q" sets the hue to
// 20 and then returns false.
bool fb_parse_ev680(std::string_view text, FbEv680& ev680)
{
    ItemReader items(capitals(text));
    while (!items.at_end()) {
        char letter = items.next();
        long value = 0;
        // Separators must be passed here, since the switch below rejects unknown characters.
        if (is_separator(letter))
            continue;
        if (int* setting = adjustment(ev680.adjust, letter)) {
            // A missing number is an error, but one above 63 is only ignored, so "H70" goes on to
            // the next item.
            if (!items.decimal(value))
                return false;
            if (value <= 63)
                *setting = static_cast<int>(value);
            continue;
        }
        switch (letter) {
        case 'A':
        case 'P':
            if (!items.hexadecimal(value) || value > 0xFFFF)
                return false;
            (letter == 'A' ? ev680.window_segment : ev680.port) = static_cast<std::uint16_t>(value);
            break;
        case 'E': set_bits(ev680.register0, 0x40, true); break;
        case 'M': set_bits(ev680.register0, 0x40, false); break;
        case 'N': set_bits(ev680.register1, 0x40, true); break;
        case 'R': set_bits(ev680.register1, 0x40, false); break;
        case 'T': set_bits(ev680.register1, 0x80, true); break;
        default: return false;
        }
    }
    return true;
}

// Unlike fb_parse_ev680 this reports no errors: an item with a missing or out-of-range number is
// dropped and reading goes on.
void fb_parse_ev683(std::string_view text, FbEv683& ev683)
{
    ItemReader items(capitals(text));
    std::uint8_t* reg = ev683.registers;
    while (!items.at_end()) {
        char letter = items.next();
        long value = 0;
        if (int* setting = adjustment(ev683.adjust, letter)) {
            if (items.decimal(value) && value <= 63)
                *setting = static_cast<int>(value);
            continue;
        }
        switch (letter) {
        case 'A':
        case 'P':
            if (items.hexadecimal(value) && value <= 0xFFFF)
                (letter == 'A' ? ev683.window_segment : ev683.port) = static_cast<std::uint16_t>(value);
            break;
        case 'B':
            if (items.decimal(value)) {
                ev683.pixel_bytes = value == 32 ? 4 : 2;
                // Replaces only the two low bits and keeps the rest of the register: B16 stores 2
                // and B11 stores 3, both with 2-byte pixels, while B32 stores 0 with 4-byte
                // pixels.
                reg[3] = static_cast<std::uint8_t>((reg[3] & ~3) | (value == 11 ? 3 : value == 16 ? 2 : 0));
            }
            break;
        case 'V':
            if (items.decimal(value) && value >= 400 && value <= 486) {
                // The stored count is 3 above the number given: V486 gives 489.
                ev683.v_lines = static_cast<int>(value) + 3;
                ev683.v_given = true;
            }
            break;
        case 'M': case 'R': case 'T': case 'W': case 'U':
            // switches: 0 or 1; any other value changes nothing
            if (!items.decimal(value) || value > 1)
                break;
            if (letter == 'M') {
                // M and R work inverted: 0 sets the bit and 1 clears it.
                set_bits(reg[4], 0x40, value == 0);
            } else if (letter == 'R') {
                set_bits(reg[4], 0x01, value == 0);
                ev683.r_given = true;
            } else if (letter == 'T') {
                // T and W each keep a pair of bits in two registers in step.
                set_bits(reg[1], 0x10, value == 1);
                set_bits(reg[3], 0x20, value == 1);
            } else if (letter == 'W') {
                set_bits(reg[3], 0x10, value == 1);
                set_bits(reg[1], 0x20, value == 1);
            } else if (value == 1) {
                // This bit is shared with W, so the order of the items matters: a later W0 clears
                // it again.
                set_bits(reg[1], 0x20, true);
                set_bits(reg[3], 0x08, true);
                ev683.u_given = true;
            } else {
                set_bits(reg[3], 0x08, false);
            }
            break;
        default:
            break;  // letters the board does not know are skipped
        }
    }
}
