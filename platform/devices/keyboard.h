// The BIOS keyboard: a queue of key codes (scan code in the high byte, the
// character in the low byte) fed from the host's key presses or a script.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

using KeyCode = std::uint16_t;

// A key is waiting; nothing is removed. Also a poll point: host events are
// taken in, the screen is shown when it changed, and a program that asks in
// a tight loop is slowed down by short sleeps instead of burning a core.
[[nodiscard]] bool key_ready();
// Waits for the next key and removes it. In text mode, where no window is
// shown, the key is read from the terminal.
KeyCode read_key();
// True when no key can ever come: no window and the script (if any) has
// ended. A wait for a key then gets read_key's stand-in keys.
[[nodiscard]] bool key_input_ended();
// Drops every waiting key.
void key_flush();

// The key a request to close the window (the window manager's close button,
// a desktop's Alt-F4) arrives as: Alt-X, the Exit key of the programs.
constexpr KeyCode key_close_request = 0x2D00;

// The code of a key by the name the menus give it ("Alt-L", "Ctrl-X",
// "Shift-Tab", "F3", "Enter", "Esc", "A", "5", ...), from the one key table.
std::optional<KeyCode> key_code_by_name(std::string_view name);
// The code that typing the character gives (plain or with Shift).
std::optional<KeyCode> key_code_for_character(char character);

// Puts a key into the queue as the BIOS would (a full queue drops it).
void key_push(KeyCode code);
