// Host key (SDL scancode) to BIOS key code: one table, every key in one place.
#include "platform/devices/key_table.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <array>

namespace {

// Packs a BIOS key code: scan code in the high byte, character in the low one, so A with 'a' is
// 0x1E61. The character must fit eight bits or it would spill into the scan code. A character of 0
// marks a key that types nothing, such as F1 at 0x3B00.
constexpr std::uint16_t code(int scan, int character) { return static_cast<std::uint16_t>((scan << 8) | character); }

// Letters: scan code, plain lower case, Shift upper case, Ctrl the control
// character, Alt the scan code alone.
constexpr KeyTableEntry letter(const char* name, int host, int scan, char lower)
{
    // The arithmetic holds for 'a' to 'z' only. For C it gives 0x2E63 plain, 0x2E43 with Shift
    // ('c' - 32 is 'C'), 0x2E03 with Ctrl (third letter) and 0x2E00 with Alt. The closing 0 says
    // that NumLock has no effect on the key.
    return {name, host, code(scan, lower), code(scan, lower - 32), code(scan, lower - 'a' + 1), code(scan, 0), 0};
}

// The order of the rows matters, because searches take the first match. The main keys stand before
// the keypad, so looking up the character '7' gives 0x0837 and not the keypad's 0x4737, and '-'
// and Enter likewise come from the main block. A whole code of 0 means the combination gives no
// key, as for Ctrl-1; that differs from Ctrl-2, whose 0x0300 is a real key with character 0. Names
// are matched without regard to case, so two rows must not differ in case alone. The array takes
// its size from the list.
constexpr std::array entries = {
    letter("A", SDL_SCANCODE_A, 0x1E, 'a'), letter("B", SDL_SCANCODE_B, 0x30, 'b'),
    letter("C", SDL_SCANCODE_C, 0x2E, 'c'), letter("D", SDL_SCANCODE_D, 0x20, 'd'),
    letter("E", SDL_SCANCODE_E, 0x12, 'e'), letter("F", SDL_SCANCODE_F, 0x21, 'f'),
    letter("G", SDL_SCANCODE_G, 0x22, 'g'), letter("H", SDL_SCANCODE_H, 0x23, 'h'),
    letter("I", SDL_SCANCODE_I, 0x17, 'i'), letter("J", SDL_SCANCODE_J, 0x24, 'j'),
    letter("K", SDL_SCANCODE_K, 0x25, 'k'), letter("L", SDL_SCANCODE_L, 0x26, 'l'),
    letter("M", SDL_SCANCODE_M, 0x32, 'm'), letter("N", SDL_SCANCODE_N, 0x31, 'n'),
    letter("O", SDL_SCANCODE_O, 0x18, 'o'), letter("P", SDL_SCANCODE_P, 0x19, 'p'),
    letter("Q", SDL_SCANCODE_Q, 0x10, 'q'), letter("R", SDL_SCANCODE_R, 0x13, 'r'),
    letter("S", SDL_SCANCODE_S, 0x1F, 's'), letter("T", SDL_SCANCODE_T, 0x14, 't'),
    letter("U", SDL_SCANCODE_U, 0x16, 'u'), letter("V", SDL_SCANCODE_V, 0x2F, 'v'),
    letter("W", SDL_SCANCODE_W, 0x11, 'w'), letter("X", SDL_SCANCODE_X, 0x2D, 'x'),
    letter("Y", SDL_SCANCODE_Y, 0x15, 'y'), letter("Z", SDL_SCANCODE_Z, 0x2C, 'z'),
    //            name      host                  plain          shift          ctrl           alt         numlock
    KeyTableEntry{"1", SDL_SCANCODE_1, code(0x02, '1'), code(0x02, '!'), 0, code(0x78, 0), 0},
    KeyTableEntry{"2", SDL_SCANCODE_2, code(0x03, '2'), code(0x03, '@'), code(0x03, 0), code(0x79, 0), 0},
    KeyTableEntry{"3", SDL_SCANCODE_3, code(0x04, '3'), code(0x04, '#'), 0, code(0x7A, 0), 0},
    KeyTableEntry{"4", SDL_SCANCODE_4, code(0x05, '4'), code(0x05, '$'), 0, code(0x7B, 0), 0},
    KeyTableEntry{"5", SDL_SCANCODE_5, code(0x06, '5'), code(0x06, '%'), 0, code(0x7C, 0), 0},
    KeyTableEntry{"6", SDL_SCANCODE_6, code(0x07, '6'), code(0x07, '^'), code(0x07, 0x1E), code(0x7D, 0), 0},
    KeyTableEntry{"7", SDL_SCANCODE_7, code(0x08, '7'), code(0x08, '&'), 0, code(0x7E, 0), 0},
    KeyTableEntry{"8", SDL_SCANCODE_8, code(0x09, '8'), code(0x09, '*'), 0, code(0x7F, 0), 0},
    KeyTableEntry{"9", SDL_SCANCODE_9, code(0x0A, '9'), code(0x0A, '('), 0, code(0x80, 0), 0},
    KeyTableEntry{"0", SDL_SCANCODE_0, code(0x0B, '0'), code(0x0B, ')'), 0, code(0x81, 0), 0},
    KeyTableEntry{"-", SDL_SCANCODE_MINUS, code(0x0C, '-'), code(0x0C, '_'), code(0x0C, 0x1F), code(0x82, 0), 0},
    KeyTableEntry{"=", SDL_SCANCODE_EQUALS, code(0x0D, '='), code(0x0D, '+'), 0, code(0x83, 0), 0},
    KeyTableEntry{"[", SDL_SCANCODE_LEFTBRACKET, code(0x1A, '['), code(0x1A, '{'), code(0x1A, 0x1B), code(0x1A, 0), 0},
    KeyTableEntry{"]", SDL_SCANCODE_RIGHTBRACKET, code(0x1B, ']'), code(0x1B, '}'), code(0x1B, 0x1D), code(0x1B, 0), 0},
    KeyTableEntry{";", SDL_SCANCODE_SEMICOLON, code(0x27, ';'), code(0x27, ':'), 0, code(0x27, 0), 0},
    KeyTableEntry{"'", SDL_SCANCODE_APOSTROPHE, code(0x28, '\''), code(0x28, '"'), 0, code(0x28, 0), 0},
    KeyTableEntry{"`", SDL_SCANCODE_GRAVE, code(0x29, '`'), code(0x29, '~'), 0, code(0x29, 0), 0},
    KeyTableEntry{"\\", SDL_SCANCODE_BACKSLASH, code(0x2B, '\\'), code(0x2B, '|'), code(0x2B, 0x1C), code(0x2B, 0), 0},
    KeyTableEntry{",", SDL_SCANCODE_COMMA, code(0x33, ','), code(0x33, '<'), 0, code(0x33, 0), 0},
    KeyTableEntry{".", SDL_SCANCODE_PERIOD, code(0x34, '.'), code(0x34, '>'), 0, code(0x34, 0), 0},
    KeyTableEntry{"/", SDL_SCANCODE_SLASH, code(0x35, '/'), code(0x35, '?'), 0, code(0x35, 0), 0},
    KeyTableEntry{"Space", SDL_SCANCODE_SPACE, code(0x39, ' '), code(0x39, ' '), code(0x39, ' '), code(0x39, ' '), 0},
    KeyTableEntry{"Esc", SDL_SCANCODE_ESCAPE, code(0x01, 0x1B), code(0x01, 0x1B), code(0x01, 0x1B), code(0x01, 0), 0},
    KeyTableEntry{"Backspace", SDL_SCANCODE_BACKSPACE, code(0x0E, 0x08), code(0x0E, 0x08), code(0x0E, 0x7F), code(0x0E, 0), 0},
    KeyTableEntry{"Tab", SDL_SCANCODE_TAB, code(0x0F, 0x09), code(0x0F, 0), code(0x94, 0), code(0xA5, 0), 0},
    KeyTableEntry{"Enter", SDL_SCANCODE_RETURN, code(0x1C, 0x0D), code(0x1C, 0x0D), code(0x1C, 0x0A), code(0x1C, 0), 0},
    KeyTableEntry{"F1", SDL_SCANCODE_F1, code(0x3B, 0), code(0x54, 0), code(0x5E, 0), code(0x68, 0), 0},
    KeyTableEntry{"F2", SDL_SCANCODE_F2, code(0x3C, 0), code(0x55, 0), code(0x5F, 0), code(0x69, 0), 0},
    KeyTableEntry{"F3", SDL_SCANCODE_F3, code(0x3D, 0), code(0x56, 0), code(0x60, 0), code(0x6A, 0), 0},
    KeyTableEntry{"F4", SDL_SCANCODE_F4, code(0x3E, 0), code(0x57, 0), code(0x61, 0), code(0x6B, 0), 0},
    KeyTableEntry{"F5", SDL_SCANCODE_F5, code(0x3F, 0), code(0x58, 0), code(0x62, 0), code(0x6C, 0), 0},
    KeyTableEntry{"F6", SDL_SCANCODE_F6, code(0x40, 0), code(0x59, 0), code(0x63, 0), code(0x6D, 0), 0},
    KeyTableEntry{"F7", SDL_SCANCODE_F7, code(0x41, 0), code(0x5A, 0), code(0x64, 0), code(0x6E, 0), 0},
    KeyTableEntry{"F8", SDL_SCANCODE_F8, code(0x42, 0), code(0x5B, 0), code(0x65, 0), code(0x6F, 0), 0},
    KeyTableEntry{"F9", SDL_SCANCODE_F9, code(0x43, 0), code(0x5C, 0), code(0x66, 0), code(0x70, 0), 0},
    KeyTableEntry{"F10", SDL_SCANCODE_F10, code(0x44, 0), code(0x5D, 0), code(0x67, 0), code(0x71, 0), 0},
    KeyTableEntry{"F11", SDL_SCANCODE_F11, code(0x85, 0), code(0x87, 0), code(0x89, 0), code(0x8B, 0), 0},
    KeyTableEntry{"F12", SDL_SCANCODE_F12, code(0x86, 0), code(0x88, 0), code(0x8A, 0), code(0x8C, 0), 0},
    // The grey cursor block reports as the keypad keys with NumLock off.
    KeyTableEntry{"Home", SDL_SCANCODE_HOME, code(0x47, 0), code(0x47, 0), code(0x77, 0), code(0x97, 0), 0},
    KeyTableEntry{"Up", SDL_SCANCODE_UP, code(0x48, 0), code(0x48, 0), code(0x8D, 0), code(0x98, 0), 0},
    KeyTableEntry{"PgUp", SDL_SCANCODE_PAGEUP, code(0x49, 0), code(0x49, 0), code(0x84, 0), code(0x99, 0), 0},
    KeyTableEntry{"Left", SDL_SCANCODE_LEFT, code(0x4B, 0), code(0x4B, 0), code(0x73, 0), code(0x9B, 0), 0},
    KeyTableEntry{"Right", SDL_SCANCODE_RIGHT, code(0x4D, 0), code(0x4D, 0), code(0x74, 0), code(0x9D, 0), 0},
    KeyTableEntry{"End", SDL_SCANCODE_END, code(0x4F, 0), code(0x4F, 0), code(0x75, 0), code(0x9F, 0), 0},
    KeyTableEntry{"Down", SDL_SCANCODE_DOWN, code(0x50, 0), code(0x50, 0), code(0x91, 0), code(0xA0, 0), 0},
    KeyTableEntry{"PgDn", SDL_SCANCODE_PAGEDOWN, code(0x51, 0), code(0x51, 0), code(0x76, 0), code(0xA1, 0), 0},
    KeyTableEntry{"Ins", SDL_SCANCODE_INSERT, code(0x52, 0), code(0x52, 0), code(0x92, 0), code(0xA2, 0), 0},
    KeyTableEntry{"Del", SDL_SCANCODE_DELETE, code(0x53, 0), code(0x53, 0), code(0x93, 0), code(0xA3, 0), 0},
    // Keypad: navigation codes with NumLock off (or Shift), digits with it on.
    KeyTableEntry{"Keypad-7", SDL_SCANCODE_KP_7, code(0x47, 0), code(0x47, '7'), code(0x77, 0), 0, code(0x47, '7')},
    KeyTableEntry{"Keypad-8", SDL_SCANCODE_KP_8, code(0x48, 0), code(0x48, '8'), code(0x8D, 0), 0, code(0x48, '8')},
    KeyTableEntry{"Keypad-9", SDL_SCANCODE_KP_9, code(0x49, 0), code(0x49, '9'), code(0x84, 0), 0, code(0x49, '9')},
    KeyTableEntry{"Keypad-4", SDL_SCANCODE_KP_4, code(0x4B, 0), code(0x4B, '4'), code(0x73, 0), 0, code(0x4B, '4')},
    KeyTableEntry{"Keypad-5", SDL_SCANCODE_KP_5, code(0x4C, 0), code(0x4C, '5'), code(0x8F, 0), 0, code(0x4C, '5')},
    KeyTableEntry{"Keypad-6", SDL_SCANCODE_KP_6, code(0x4D, 0), code(0x4D, '6'), code(0x74, 0), 0, code(0x4D, '6')},
    KeyTableEntry{"Keypad-1", SDL_SCANCODE_KP_1, code(0x4F, 0), code(0x4F, '1'), code(0x75, 0), 0, code(0x4F, '1')},
    KeyTableEntry{"Keypad-2", SDL_SCANCODE_KP_2, code(0x50, 0), code(0x50, '2'), code(0x91, 0), 0, code(0x50, '2')},
    KeyTableEntry{"Keypad-3", SDL_SCANCODE_KP_3, code(0x51, 0), code(0x51, '3'), code(0x76, 0), 0, code(0x51, '3')},
    KeyTableEntry{"Keypad-0", SDL_SCANCODE_KP_0, code(0x52, 0), code(0x52, '0'), code(0x92, 0), 0, code(0x52, '0')},
    KeyTableEntry{"Keypad-.", SDL_SCANCODE_KP_PERIOD, code(0x53, 0), code(0x53, '.'), code(0x93, 0), 0, code(0x53, '.')},
    KeyTableEntry{"Keypad-/", SDL_SCANCODE_KP_DIVIDE, code(0x35, '/'), code(0x35, '/'), code(0x95, 0), code(0xA4, 0), 0},
    KeyTableEntry{"Keypad-*", SDL_SCANCODE_KP_MULTIPLY, code(0x37, '*'), code(0x37, '*'), code(0x96, 0), code(0x37, 0), 0},
    KeyTableEntry{"Keypad--", SDL_SCANCODE_KP_MINUS, code(0x4A, '-'), code(0x4A, '-'), code(0x8E, 0), code(0x4A, 0), 0},
    KeyTableEntry{"Keypad-+", SDL_SCANCODE_KP_PLUS, code(0x4E, '+'), code(0x4E, '+'), code(0x90, 0), code(0x4E, 0), 0},
    KeyTableEntry{"Keypad-Enter", SDL_SCANCODE_KP_ENTER, code(0x1C, 0x0D), code(0x1C, 0x0D), code(0x1C, 0x0A), code(0xA6, 0), 0},
};

} // namespace

// A view of the constant table itself, valid for the whole run, in the row order that searches
// depend on.
std::span<const KeyTableEntry> key_table() { return entries; }

// Translates the host's bits into the flags of this table, so that the code choosing a key need
// not know SDL's values. Host modifiers without a flag here, such as the GUI keys, are dropped.
int key_modifiers_from_host(int host_modifiers)
{
    int modifiers = 0;
    // The SDL masks for Shift, Ctrl and Alt each hold a left and a right bit, so either key is
    // enough. Left Shift with NumLock on comes out as 1 + 8 = 9.
    if (host_modifiers & KMOD_SHIFT)
        modifiers |= key_mod_shift;
    if (host_modifiers & KMOD_CTRL)
        modifiers |= key_mod_ctrl;
    if (host_modifiers & KMOD_ALT)
        modifiers |= key_mod_alt;
    // For NumLock and CapsLock the host reports whether the lock is on, not whether the key is
    // held down.
    if (host_modifiers & KMOD_NUM)
        modifiers |= key_mod_numlock;
    if (host_modifiers & KMOD_CAPS)
        modifiers |= key_mod_capslock;
    return modifiers;
}

// Picks one column of the row. The tests run from the strongest modifier to the weakest and each
// returns at once, so moving one changes which code a combination gives.
std::uint16_t key_table_code(const KeyTableEntry& entry, int modifiers)
{
    // Returned even when it is 0, with no falling back to another column: Alt with Keypad-7 gives
    // no key rather than Home. With Ctrl held as well, F1 still gives its Alt code 0x6800.
    if (modifiers & key_mod_alt)
        return entry.alt;
    // Shift and both locks no longer count from here, so Ctrl-C is 0x2E03 whether CapsLock is on
    // or not. A 0 again means no key.
    if (modifiers & key_mod_ctrl)
        return entry.ctrl;
    // Only keypad rows that change with NumLock have a code in this column. Keypad-7 gives 0x4737
    // here, while Keypad-+ has 0 and goes on to the ordinary Shift choice.
    if (entry.numlock != 0 && (modifiers & key_mod_numlock) && !(modifiers & key_mod_shift))
        return entry.numlock;
    // Needed because the shift column of these rows holds the digit, which is right only with
    // NumLock off. With both on, Keypad-7 must give 0x4700, the navigation code.
    if (entry.numlock != 0 && (modifiers & key_mod_numlock) && (modifiers & key_mod_shift))
        return entry.plain; // Shift undoes NumLock
    // Letters are told from other keys by their plain character, so the table needs no separate
    // mark for them. Function and cursor keys have 0 here and can't be taken for letters.
    const int character = entry.plain & 0xFF;
    bool shifted = (modifiers & key_mod_shift) != 0;
    // CapsLock and Shift cancel out. On A, CapsLock alone gives 0x1E41, and with Shift it gives
    // 0x1E61 again. The 1 key stays 0x0231 under CapsLock, as '1' is outside the range.
    if ((modifiers & key_mod_capslock) && character >= 'a' && character <= 'z')
        shifted = !shifted;
    return shifted ? entry.shift : entry.plain;
}

// Searches the rows in turn for the SDL scancode, which names a key by its place on the keyboard
// and not by what the host's layout prints on it. The pointer leads into the constant table: it
// stays valid and must not be freed.
const KeyTableEntry* key_table_by_scancode(int host_scancode)
{
    for (const KeyTableEntry& entry : entries)
        if (entry.host_scancode == host_scancode)
            return &entry;
    // Keys without a row end here, among them Shift, Ctrl and the lock keys themselves, so callers
    // must test for null before asking for a code.
    return nullptr;
}
