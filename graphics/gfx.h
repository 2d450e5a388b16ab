// The display driver: one record of routines and mode parameters for each of
// the 27 adapter modes. Every pixel the programs draw goes through its slots;
// the slots clip to the display, so nothing is ever written outside it.
#pragma once

#include "engine/color_types.h"

#include <cstdint>

using GfxCoord = std::int16_t;

struct GfxDriver {
    void (*clear_screen)(GfxCoord colour) = nullptr;
    void (*put_pixel)(GfxCoord row, GfxCoord column, GfxCoord colour) = nullptr;
    GfxCoord (*get_pixel)(GfxCoord row, GfxCoord column) = nullptr;
    void (*fill_span)(GfxCoord row, GfxCoord column, GfxCoord count, GfxCoord colour) = nullptr;
    void (*write_span)(GfxCoord row, GfxCoord column, GfxCoord count, const std::uint8_t* source) = nullptr;
    void (*read_span)(GfxCoord row, GfxCoord column, GfxCoord count, std::uint8_t* destination) = nullptr;
    void (*vertical_line)(GfxCoord row, GfxCoord column, GfxCoord count, GfxCoord colour) = nullptr;
    void (*draw_line)(GfxCoord row0, GfxCoord column0, GfxCoord row1, GfxCoord column1, GfxCoord colour) = nullptr;
    void (*frame_rect)(GfxCoord row, GfxCoord column, GfxCoord height, GfxCoord width, GfxCoord colour) = nullptr;
    void (*fill_rect)(GfxCoord row, GfxCoord column, GfxCoord height, GfxCoord width, GfxCoord colour) = nullptr;
    void (*set_mode)() = nullptr;
    void (*bank_fill_span)(GfxCoord row, GfxCoord column, GfxCoord count, GfxCoord colour) = nullptr;
    void (*bank_write_span)(GfxCoord row, GfxCoord column, GfxCoord count, const std::uint8_t* source) = nullptr;
    void (*bank_read_span)(GfxCoord row, GfxCoord column, GfxCoord count, std::uint8_t* destination) = nullptr;
    void (*save_span)(GfxCoord row, GfxCoord column, GfxCoord count, std::uint8_t* destination) = nullptr;
    void (*restore_span)(GfxCoord row, GfxCoord column, GfxCoord count, const std::uint8_t* source) = nullptr;
    GfxCoord (*span_save_bytes)(GfxCoord column, GfxCoord count) = nullptr;

    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t colours = 0;
    std::int16_t bytes_per_line = 0;
    std::int16_t bits_per_pixel = 0;
    std::int16_t planes = 0;
    std::int32_t bank_size = 0;
    std::int16_t mode_number = 0;
    std::int16_t adapter_id = 0;
};

constexpr int gfx_adapter_count = 27;

// Makes the driver of the adapter id (1 to 27) the library's current driver.
// Draws nothing. -1 for any other id, and nothing changes then.
[[nodiscard]] int gfx_select_driver(int adapter_id);
// The library's current driver: the one record of the mode in use, which
// every layer above reads (none selected: all sizes 0, no slots).
const GfxDriver& gfx_driver();
void gfx_set_mode();
// The 80 x 25 text mode: the window goes, and what the program prints goes
// to the terminal.
void gfx_text_mode();

// Palettes are 256 triples of 8-bit components; 2- and 16-colour modes use
// the first 16.
void gfx_get_palette(Palette& palette);
void gfx_set_palette(const Palette& palette);
void gfx_set_palette_range(const Palette& palette, int first, int last);

// 8-bit components to the 6-bit values of the colour registers and back.
void palette_to_dac6(const Palette& palette, std::uint8_t dac6[768]);
void dac6_to_palette(const std::uint8_t dac6[768], Palette& palette);
// 16 EGA palette-register values (rgbRGB) to the first 16 triples.
void ega_registers_to_palette(const std::uint8_t registers[16], Palette& palette);
