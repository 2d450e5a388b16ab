// The ways out of nuvek: the normal exit, Exit with its question, the fatal
// stops, and the shutdown they share.
#pragma once

// Shutdown, text mode, the banner and "Have a pleasant day.", status 0.
[[noreturn]] void exit_program();
// The Exit command: asks whether a changed image is to be saved first.
void confirm_exit();
// A screen area could not be saved: shutdown, text mode, the banner and
// "Fatal Error: Out of storage space. (code)", status 1.
[[noreturn]] void on_storage_exhausted(int code);
// Prints the memory message with the code and ends with status 1.
[[noreturn]] void memory_stop(int code);
// Codes the program passes to on_storage_exhausted.
constexpr int storage_about_window = 1;
constexpr int storage_status_window = 3;

// Start-up tells when the window library is up: from then on every exit
// runs the shutdown and returns to text mode first.
void lifecycle_ui_started();
// The shutdown every exit after start-up shares: palette stacks, window
// library, image stores, board, break keys. Runs once.
void shut_down();
