// The palette sorted by brightness.
#include "tools/quantizer/palette_sort.h"

#include <algorithm>

// Reorders the first entries by brightness and leaves the rest in place. Entries change their
// numbers, so a mapping table built earlier no longer fits the palette.
void sort_palette_by_brightness(QuantizerPalette& palette, int colours)
{
    auto end = palette.begin() + std::clamp(colours, 0, 256);
    std::stable_sort(palette.begin(), end, [](const RgbTriple& a, const RgbTriple& b) {
        return brightness(a.red, a.green, a.blue) < brightness(b.red, b.green, b.blue);
    });
}
