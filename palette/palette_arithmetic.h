// The arithmetic of the palette commands and the editor: a colour's channel
// by number, negation, brightness from a base palette and an offset,
// contrast from a base palette and a step.
#pragma once

#include "engine/color_types.h"

#include <cstdint>

// Channel c of a colour: 0 red, 1 green, 2 blue.
inline std::uint8_t& channel(RgbTriple& colour, int c) { return c == 0 ? colour.red : c == 1 ? colour.green : colour.blue; }
inline int channel(const RgbTriple& colour, int c) { return c == 0 ? colour.red : c == 1 ? colour.green : colour.blue; }

// Every channel c of entries first ... last becomes 255 - c.
void negate_entries(Palette& palette, int first, int last);
// Entries first ... last of the palette: base + offset, clamped to 0 ... 255.
void apply_brightness(Palette& palette, const Palette& base, int offset, int first, int last);
// The palette becomes the base, then each channel of entries first ... last
// is stretched (step > 0) or squeezed about its span by step.
void apply_contrast(Palette& palette, const Palette& base, int step, int first, int last);
