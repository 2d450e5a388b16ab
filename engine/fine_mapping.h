// The two mappings of Fine Colours into palette_image: each pixel's own
// 8-bit colour to its exact nearest entry of the range, straight or through
// the six error-diffusion filters with their share tables, the filters
// spreading the error of the 8-bit values.
#pragma once

#include "engine/color_engine.h"
#include "engine/fine_nearest.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Straight mapping, spread over the cores. 0, -2 or a row read's code.
[[nodiscard]] int fine_map_image(ColorEngine& engine);
// Error diffusion with the filter chosen by `dither` (1 ... 6).
[[nodiscard]] int fine_dither_image(ColorEngine& engine);

// What both mappings work with: a buffer for one source row, room for
// `colors` 8-bit colours and the nearest-entry search over the range.
struct FineMappingBuffers {
    std::unique_ptr<std::uint8_t[]> pixels;
    std::unique_ptr<RgbTriple[]> colors;
    FineNearest nearest;
};
// Sets them up for the engine's source and palette; false when
// palette_image or memory for any of them is missing.
[[nodiscard]] bool fine_mapping_buffers(ColorEngine& engine, std::size_t colors, FineMappingBuffers& buffers);
