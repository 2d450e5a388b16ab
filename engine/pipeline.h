// The reduction: histogram, palette, sorting and mapping or dithering of the
// picture into palette_image and the palette, in a fixed order of steps.
#pragma once

#include "engine/color_engine.h"

// preview: the Preview Image load (fixed grey palette, lazy mapping, no
// histogram). Returns 0, or the failing step's code after reporting it to the
// status sink, releasing palette_image and closing the status window.
[[nodiscard]] int reduce_image(ColorEngine& engine, bool preview);
