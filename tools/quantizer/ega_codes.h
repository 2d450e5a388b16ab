// The EGA palette-register values of the first 16 entries.
#pragma once

#include "tools/quantizer/quantizer_types.h"

#include <array>
#include <cstdint>

// The EGA palette-register value of each of the first 16 entries
// (2 bits per channel: the high bit of a level in bits 0-2, the low in 3-5).
std::array<std::uint8_t, 16> ega_palette_codes(const QuantizerPalette& palette);
