// Palettes that do not depend on the picture, the standard 16 display
// colours, snapping to the four EGA levels, palette sorting and the
// fixed-point colour-model conversion the sort shares with the palette editor.
#pragma once

#include "engine/color_engine.h"

#include <array>
#include <cstdint>

struct HsvColor {
    std::int32_t hue = 0;        // thousandths of a degree; 400000 for greys
    std::int32_t saturation = 0; // thousandths of a percent
    std::int32_t value = 0;      // thousandths of a percent
    friend bool operator==(const HsvColor&, const HsvColor&) = default;
};
constexpr std::int32_t hsv_grey_hue = 400000;

extern const std::array<RgbTriple, 16> standard_16;

// Writes the palette of methods 3 to 6 at its fixed entries; other methods
// write nothing. display_colors picks the preview ramp. 0.
int fixed_palette(Palette& palette, int method, int display_colors);
int fixed_palette(ColorEngine& engine, int method);
// Entries 0-15 become the standard 16 colours.
void fill_standard_16(Palette& palette);
// On a 16-colour display with digital_color set, each channel of the filled
// range drops to 0, 85, 170 or 255.
void snap_digital(ColorEngine& engine);
// Shows "Sorting palette..." and orders the filled range by sort_mode.
void sort_palette(ColorEngine& engine);
HsvColor rgb_to_hsv(int red, int green, int blue);
