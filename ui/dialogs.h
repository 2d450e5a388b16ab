// Message windows and choice dialogs: modal windows with a title, lines of
// text and either a row of push buttons (Yes/No/Cancel, Proceed/Cancel, OK)
// or a column of radio choices. Each is centred unless placed, saves the
// screen under itself, answers keys and clicks until it is answered and puts
// the screen back before returning.
#pragma once

#include "ui/window_colors.h"

#include <cstdint>
#include <string>

// What kind of window a WindowSpec opens.
enum WindowKind : std::int16_t {
    window_yes_no_cancel = 0,
    window_proceed_cancel = 1,
    window_ok = 2,
    window_load_selector = 3, // the file selector; any other value saves
    window_save_selector = 4,
};

// Filled by the caller for every window.
struct WindowSpec {
    std::int16_t kind = window_ok;
    std::int16_t top = -1;  // pixel row of the window; -1 centres it
    std::int16_t left = -1; // pixel column; -1 centres it
    WindowColors colors;
    std::string title; // empty: the title band stays empty
};

// Lines of text: pointers to NUL-terminated lines, ended by a null pointer.
using TextLines = const char* const*;

// One radio choice; an array of them is ended by one with a null text. The
// dialog takes the letter from text[hot_index], not from `letter`.
struct Choice {
    const char* text = nullptr;
    std::int16_t letter = 0;
    std::int16_t hot_index = 0;
};

// The codes the storage-exhausted handler gets from the windows.
constexpr int ui_storage_message_window = 9;
constexpr int ui_storage_file_selector = 10;

// The answer of a message window. Yes/No/Cancel: 1 Yes, 0 No, -1 Cancel (or
// Esc or the right button); Proceed/Cancel: 1 Proceed, -1 Cancel; OK: 1.
std::int16_t ui_message_box(const WindowSpec& spec, TextLines lines);

// The index of the choice taken. `current` is marked first and comes back
// unchanged when the dialog is cancelled (Esc or the right button).
std::int16_t ui_choose(const WindowSpec& spec, TextLines lines, const Choice* choices, int current);
