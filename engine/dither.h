// Error-diffusion dithering: each pixel takes its nearest palette colour and
// the error of each channel is spread over the pixels not yet visited by one
// of six filters, through tables of integer shares (no multiplication or
// division per pixel).
#pragma once

#include "engine/color_engine.h"

#include <array>
#include <cstdint>

constexpr int share_slots_max = 5;

// For each error e = -255 ... 255 (at index e + 255) the share of each slot;
// the shares over all positions of the filter add up to e.
struct ShareTable {
    int slot_count = 0;
    // The most one accumulator can receive: over every position of the
    // filter, the largest share its slot takes for any error. At 255 or less
    // an accumulator that starts at 0 never passes +-255, so the clamp after
    // each addition never acts and the dither may leave it out.
    int reach = 0;
    std::array<std::array<std::int8_t, 8>, 511> entries{};
    const std::int8_t* shares(int error) const { return entries[static_cast<std::size_t>(error + 255)].data(); }
};

// The table of a filter (1 ... 6), built once by the share rule.
const ShareTable& share_table(int filter);

// Whether dither_image clamps after every addition with this table: only
// where an accumulator could pass +-255.
bool dither_needs_clamp(const ShareTable& table);

// Maps the picture into palette_image with the filter chosen by `dither`.
// 0, -2 or the code of a failed row read.
[[nodiscard]] int dither_image(ColorEngine& engine);
// The same, clamping after every addition whatever the filter's reach: the
// plain form that the tests hold the fast one against.
[[nodiscard]] int dither_image_clamping(ColorEngine& engine);
