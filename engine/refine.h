// Palette refinement: rounds of weighted k-means (Lloyd) over the picture's
// colours at full 8-bit precision, started from a method's palette. Each
// entry of the range moves to the mean of the pixels mapped to it; an entry
// that gets no pixels takes the colour with the largest error. A round is
// kept only when it lowers the error of the mapping the caller will write.
#pragma once

#include "engine/color_types.h"

#include <cstdint>
#include <functional>
#include <memory>

constexpr int refine_out_of_memory = -2;

// One colour key of the picture with the count of its pixels and the sums of
// their 8-bit channels, so that means come from the pixels, not the key.
struct RefineColor {
    ColorKey key = 0;
    std::uint32_t count = 0;
    std::uint64_t red = 0;
    std::uint64_t green = 0;
    std::uint64_t blue = 0;
};

// The per-key sums, gathered row by row (in the histogram pass or a pass of
// their own), then listed as the picture's distinct colours in key order.
class RefineSums {
public:
    [[nodiscard]] bool allocate();
    // Adds a row of TARGA pixels (2, 3 or 4 bytes each).
    void add_row(const std::uint8_t* pixels, int pixel_bytes, int width);
    // The keys that occur; false when memory is short.
    [[nodiscard]] bool list(std::unique_ptr<RefineColor[]>& colors, int& size) const;

private:
    std::unique_ptr<RefineColor[]> cells_;
};

struct RefineRules {
    int max_rounds = 8;
    // 8: entries 0 ... 255 as written. 6: entries 0 ... 63 on the display's
    // scale, each shown as four times its value.
    int entry_bits = 8;
    // Gives each colour the palette index (absolute) the output will map it
    // to. Empty: the range entry nearest to the colour's mean.
    std::function<void(const Palette& palette, const RefineColor* colors, int size, std::uint8_t* assignment)>
        assign;
};

// True for the methods that compute their palette; fixed and loaded palettes
// are never refined.
bool refinable_method(ReductionMethod method);

// The squared error, summed over the pixels, of mapping the colours by
// assignment, less the part no palette changes (the pixels' own spread
// within each key): comparable between palettes, not a PSNR by itself.
std::int64_t refine_error(const Palette& palette, const RefineColor* colors, int size, const std::uint8_t* assignment,
                          int entry_bits);

// Refines entries first ... first + n - 1 of palette; the others never move.
// Stops when no entry moved more than one step, when a round would not lower
// the error, or after max_rounds. Returns the rounds kept, or -2.
[[nodiscard]] int refine_palette(const RefineColor* colors, int size, ReductionMethod method, Palette& palette,
                                 int first, int n, const RefineRules& rules);
