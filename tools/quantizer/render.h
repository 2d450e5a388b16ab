// Rendering the picture row by row from the top: the straight map through
// the mapping table, or the KessaDither error diffusion onto 8 entries.
#pragma once

#include "tools/quantizer/quantizer.h"
#include "tools/quantizer/row_sink.h"
#include "tools/quantizer/targa_input.h"

struct RenderPlan {
    int columns = 0; // pixels computed of each row
    int rows = 0;    // rows rendered from the top
    bool dither = false;
    // The dither searches entries first ... first + entries - 1 and writes
    // the entry's index.
    int dither_first = kessa_first_entry;
    int dither_entries = kessa_entries;
    // Without dither: each pixel's own 8-bit colour to the exact nearest of
    // entries 0 ... exact_entries - 1 (shown at four times their values),
    // instead of its key's entry in the table.
    bool exact = false;
    int exact_entries = 256;
};

// 0, -3 on a failed read, -6 without memory, or the sink's code.
[[nodiscard]] int render_picture(const QuantizerInput& input, const ColorTable& table, const QuantizerPalette& palette,
                                 const RenderPlan& plan, RowSink& sink);

// The KessaDither of one row of 6-bit colours, carrying the Burkes errors
// from row to row. Exposed for tests.
class KessaDitherRows {
public:
    // false when the error rows cannot be had
    [[nodiscard]] bool start(int columns, const QuantizerPalette& palette, int first, int entries);
    // red, green, blue: the 6-bit values of the row's pixels
    void dither_row(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                    std::uint8_t* indices);

private:
    static constexpr int pad = 2; // cells left of x = 0 that take the dropped shares
    int columns_ = 0;
    const QuantizerPalette* palette_ = nullptr;
    int first_ = 0;
    int entries_ = 0;
    // The nearest entry of each 6-bit colour met so far (FFh: not searched
    // yet), so that the search runs once per colour, with the same result.
    std::unique_ptr<std::uint8_t[]> nearest_;
    std::unique_ptr<std::int16_t[]> current_[3];
    std::unique_ptr<std::int16_t[]> below_[3];
};
