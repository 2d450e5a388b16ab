// The key table shared by the keyboard, the host event loop and the script:
// every key with its BIOS codes plain, with Shift, Ctrl, Alt, and for the
// keypad with NumLock. Internal to the devices.
#pragma once

#include <cstdint>
#include <span>

struct KeyTableEntry {
    const char* name;
    int host_scancode; // SDL_Scancode
    std::uint16_t plain;
    std::uint16_t shift;
    std::uint16_t ctrl;
    std::uint16_t alt;
    std::uint16_t numlock; // keypad keys with NumLock on (0 elsewhere)
};

std::span<const KeyTableEntry> key_table();

// Modifier flags for key_table_code.
constexpr int key_mod_shift = 1;
constexpr int key_mod_ctrl = 2;
constexpr int key_mod_alt = 4;
constexpr int key_mod_numlock = 8;
constexpr int key_mod_capslock = 16;

// The modifier flags of the host's modifier state (SDL_Keymod).
int key_modifiers_from_host(int host_modifiers);

// The code of a table entry under the modifiers; 0 when that combination
// gives no key (the BIOS ignores it). Alt wins over Ctrl over Shift; CapsLock
// turns Shift round for the letters only.
std::uint16_t key_table_code(const KeyTableEntry& entry, int modifiers);
const KeyTableEntry* key_table_by_scancode(int host_scancode);
