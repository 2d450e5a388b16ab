// What the palette editor does to the palette, apart from the screen: the
// editor's state kept between openings, one step of a slider's channel, a
// drag on a slider's bar, the buttons' changes, the HSV table and its way
// back to RGB. Each change pushes the palette on the undo stack first; a
// refused change sounds the error tone and changes nothing.
#pragma once

#include "engine/fixed_palette.h"
#include "palette/palette_stack.h"

#include <array>
#include <cstdint>

enum ColorModel : std::int16_t { model_rgb = 0, model_cmy = 1, model_hsv = 2 };
constexpr std::int16_t focus_grid = 9;   // 10 ... 12: sliders 1 ... 3

struct EditorState {
    bool opened_before = false;
    std::int16_t entry_a = 0;
    std::int16_t entry_b = 15;
    std::int16_t moving_end = 0;     // 0: the grid keys move entry_a, 1: entry_b
    bool group_mode = false;         // the Group button: changes act on entry_a ... entry_b
    std::int16_t color_model = model_rgb;
    std::int16_t focus = focus_grid;
    std::int16_t window_place = 4;   // bottom-right, bottom-left, top-left, top-right, centre
    std::array<HsvColor, 256> hsv_table{};
    bool pixels_swapped = false;
};

// What the changes work on.
struct EditorPalette {
    Palette* palette = nullptr;
    const Palette* restore_palette = nullptr;
    PaletteStack* undo = nullptr;
    int colors = 256;                // N
    bool ega = false;                // steps of 85 and the four levels
    int range_first = 0;             // the reduction's range, snapped on the EGA display
    int range_last = 255;
    void (*error_tone)() = nullptr;
};

// The editor's state: set on the first opening, kept for the run.
EditorState& editor_state();

// hsv_table[entry] into the palette, channels as floor(x * 252 / 1000).
void hsv_to_rgb(EditorState& state, Palette& palette, int entry);
// hsv_table for entries first ... last from the palette.
void recompute_hsv(EditorState& state, const Palette& palette, int first, int last);

// The slider's bar (0 ... 63) and its number ("%-3d", or "N/A" for a
// grey's hue) for entry_a.
int slider_bar(const EditorState& state, const Palette& palette, int slider);
void slider_number(const EditorState& state, const Palette& palette, int slider, char text[8]);
// The entry drawn as the slider's bar: the first with the largest value of
// that channel of red, green, blue.
int slider_bar_color(const Palette& palette, int colors, int slider);

// One step of the slider's channel, raise or lower (keys and arrows). False
// when nothing changed.
bool step_channel(EditorState& state, const EditorPalette& target, int slider, bool raise);

// A drag on a bar: begin pushes the palette and keeps the values the drag
// starts from; each position p (0 ... 63) sets entry_a (and moves the group
// by the same difference).
struct DragStart {
    Palette palette{};
    std::array<HsvColor, 256> hsv{};
};
bool drag_begin(EditorState& state, const EditorPalette& target, DragStart& start);
void drag_to(EditorState& state, const EditorPalette& target, const DragStart& start, int slider, int position);

// The buttons but Swap and Exit. False when refused or nothing changed.
bool button_orig(EditorState& state, const EditorPalette& target);
bool button_copy(EditorState& state, const EditorPalette& target);
bool button_spread(EditorState& state, const EditorPalette& target);
bool button_negate(EditorState& state, const EditorPalette& target);
bool button_undo(EditorState& state, const EditorPalette& target);
bool button_greys(EditorState& state, const EditorPalette& target);
// The two colours of entry_a and entry_b exchanged (the pixels are the
// caller's).
void swap_colors(EditorState& state, const EditorPalette& target);

// Moves the moving end by the grid key's step, wrapping around 0 ... N - 1.
void move_end(EditorState& state, int colors, int by);
// RGB -> CMY -> HSV -> RGB; entering HSV computes the table.
void cycle_model(EditorState& state, const Palette& palette, int colors);
