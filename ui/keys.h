// The key codes the windows interpret themselves (scan code high, character
// low, as the BIOS keyboard service reports them).
#pragma once

#include "platform/devices/keyboard.h"

constexpr KeyCode key_esc = 0x011B;
constexpr KeyCode key_enter = 0x1C0D;
constexpr KeyCode key_space = 0x3920;
constexpr KeyCode key_tab = 0x0F09;
constexpr KeyCode key_shift_tab = 0x0F00;
constexpr KeyCode key_home = 0x4700;
constexpr KeyCode key_up = 0x4800;
constexpr KeyCode key_left = 0x4B00;
constexpr KeyCode key_right = 0x4D00;
constexpr KeyCode key_page_up = 0x4900;
constexpr KeyCode key_end = 0x4F00;
constexpr KeyCode key_down = 0x5000;
constexpr KeyCode key_page_down = 0x5100;
