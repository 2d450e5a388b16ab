// Palette programming: the DAC for 256 colours and the VGA's planar modes,
// the EGA palette registers for the EGA's 16-colour mode (id 3).
#include "graphics/gfx_internal.h"
#include "platform/devices/video.h"

#include <algorithm>

namespace {

constexpr int ega_adapter_id = 3;

// rgbRGB: bits 2, 1, 0 the high bits of red, green, blue; bits 5, 4, 3 the
// next ones.
std::uint8_t ega_code(const RgbTriple& colour)
{
    return static_cast<std::uint8_t>(((colour.red >> 7) & 1) << 2 | ((colour.green >> 7) & 1) << 1 |
                                     ((colour.blue >> 7) & 1) | ((colour.red >> 6) & 1) << 5 |
                                     ((colour.green >> 6) & 1) << 4 | ((colour.blue >> 6) & 1) << 3);
}

void load_dac(const Palette& palette, int first, int last)
{
    std::uint8_t dac6[768];
    palette_to_dac6(palette, dac6);
    video_set_dac(first, last - first + 1, dac6 + first * 3);
}

void load_identity_attributes()
{
    std::uint8_t values[17];
    for (int i = 0; i < 16; ++i)
        values[i] = static_cast<std::uint8_t>(i);
    values[16] = 0;
    video_set_palette_registers(values);
}

void load_ega_registers(const Palette& palette)
{
    std::uint8_t values[17];
    for (int i = 0; i < 16; ++i)
        values[i] = ega_code(palette[static_cast<std::size_t>(i)]);
    values[16] = 0;
    video_set_palette_registers(values);
}

} // namespace

void palette_to_dac6(const Palette& palette, std::uint8_t dac6[768])
{
    for (std::size_t i = 0; i < 256; ++i) {
        dac6[i * 3] = static_cast<std::uint8_t>(palette[i].red >> 2);
        dac6[i * 3 + 1] = static_cast<std::uint8_t>(palette[i].green >> 2);
        dac6[i * 3 + 2] = static_cast<std::uint8_t>(palette[i].blue >> 2);
    }
}

void dac6_to_palette(const std::uint8_t dac6[768], Palette& palette)
{
    // Values above 63 are not 6-bit colours; their low six bits are what a
    // colour register would keep.
    for (std::size_t i = 0; i < 256; ++i)
        palette[i] = RgbTriple{static_cast<std::uint8_t>((dac6[i * 3] & 0x3F) * 4),
                               static_cast<std::uint8_t>((dac6[i * 3 + 1] & 0x3F) * 4),
                               static_cast<std::uint8_t>((dac6[i * 3 + 2] & 0x3F) * 4)};
}

void ega_registers_to_palette(const std::uint8_t registers[16], Palette& palette)
{
    for (std::size_t i = 0; i < 16; ++i) {
        const int v = registers[i];
        auto level = [v](int primary, int secondary) {
            return static_cast<std::uint8_t>((2 * ((v >> primary) & 1) + ((v >> secondary) & 1)) * 85);
        };
        palette[i] = RgbTriple{level(2, 5), level(1, 4), level(0, 3)};
    }
}

void gfx_set_palette(const Palette& palette)
{
    // Only 16 entries matter in the 2- and 16-colour modes.
    gfx_set_palette_range(palette, 0, gfx_current().colours == 256 ? 255 : 15);
}

void gfx_set_palette_range(const Palette& palette, int first, int last)
{
    const GfxDriver& d = gfx_current();
    first = std::clamp(first, 0, 255);
    last = std::clamp(last, 0, 255);
    if (d.colours == 256) {
        if (first <= last)
            load_dac(palette, first, last);
        return;
    }
    if (d.adapter_id == ega_adapter_id) {
        load_ega_registers(palette); // a range is loaded as the whole table
        return;
    }
    if (first <= last)
        load_dac(palette, first, last);
    load_identity_attributes();
}

void gfx_get_palette(Palette& palette)
{
    const GfxDriver& d = gfx_current();
    if (d.adapter_id == ega_adapter_id) {
        std::uint8_t values[17];
        video_get_palette_registers(values);
        ega_registers_to_palette(values, palette);
        return;
    }
    std::uint8_t dac6[768];
    video_get_dac(0, 256, dac6);
    dac6_to_palette(dac6, palette);
}
