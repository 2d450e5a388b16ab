// Ctrl-C and Ctrl-Break: the keys that would stop a program. In the window
// they arrive as ordinary key codes; from the terminal they arrive as the
// interrupt signal, which is ignored while the keys are disabled.
#pragma once

// Keeps the previous handling and ignores the interrupt signal.
void break_keys_disable();
// Puts the previous handling back.
void break_keys_restore();
