// The EGA palette-register values of the first 16 entries.
#include "tools/quantizer/ega_codes.h"

// Cuts each 6-bit channel of the first 16 entries down to its top two bits and packs the three
// results into one byte. Red 42 becomes level 2 and sets only bit 2; red 63 becomes level 3 and
// sets bits 2 and 5.
std::array<std::uint8_t, 16> ega_palette_codes(const QuantizerPalette& palette)
{
    std::array<std::uint8_t, 16> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        int r = palette[i].red / 16, g = palette[i].green / 16, b = palette[i].blue / 16;
        codes[i] = static_cast<std::uint8_t>(((r & 1) << 5) | ((g & 1) << 4) | ((b & 1) << 3) | ((r >> 1) << 2)
                                             | ((g >> 1) << 1) | (b >> 1));
    }
    return codes;
}
