// Palette refinement of Fine Colours: rounds of weighted k-means (Lloyd)
// over the fine histogram, started from the palette a method made. Each
// movable entry of the range goes to the rounded mean of the pixels nearest
// to it; an entry that no pixel is nearest to goes to the colour whose error
// it lowers most. A round is kept only when it lowers the squared error of
// the exact-nearest mapping.
#pragma once

#include "engine/color_types.h"
#include "engine/fine_histogram.h"

#include <cstdint>

constexpr int fine_out_of_memory = -2;

struct FineRules {
    // 8: entries hold 0 ... 255. 6: entries hold 0 ... 63, each shown as
    // four times its value (the VGA colour registers' scale).
    int entry_bits = 8;
    int max_rounds = 40;
    // Rounds end once one gains less than this share of the squared error.
    double min_gain = 1e-3;
    // Shifts of the least useful entries to where the error is largest,
    // each followed by at most shift_rounds Lloyd rounds and kept only when
    // it lowers the error.
    int max_shifts = 4;
    int shift_rounds = 10;
    // Entries of the range that colours may be nearest to but that keep
    // their colour (those a method made for the spot areas' colours).
    int pinned_first = 0;
    int pinned_count = 0;
};

// True for the methods that compute their palette; fixed and loaded palettes
// are never refined.
bool fine_refinable_method(ReductionMethod method);

// The squared error, summed over the pixels, of mapping each colour to its
// nearest entry of palette[first ... first + n - 1], less the pixels' spread
// within their bucket, which no palette changes. Comparable between palettes.
// INT64_MAX when memory is short.
std::int64_t fine_palette_error(const FineColors& colors, const Palette& palette, int first, int n, int entry_bits);

// Refines entries first ... first + n - 1 of palette (the others never
// move). Returns the rounds kept, or fine_out_of_memory.
[[nodiscard]] int fine_refine_palette(const FineColors& colors, Palette& palette, int first, int n,
                                      const FineRules& rules);
