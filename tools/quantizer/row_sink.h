// Where nuvekq's rendered rows go: a PCX file or one of the screens. The
// main flow calls begin once the palette is made, put_row for each rendered
// row from the top, then finish; abandon on any error after begin.
#pragma once

#include "tools/quantizer/quantizer.h"
#include "tools/quantizer/quantizer_settings.h"

#include <array>
#include <cstdint>

struct OutputPicture {
    int width = 0;  // of the whole picture
    int height = 0;
    int colours = 0;
    int entries = 0; // palette entries the rows can index (the dither's fixed ones lie past colours)
    bool digital = false;
    const QuantizerPalette* palette = nullptr;    // 6-bit entries
    std::array<std::uint8_t, 16> ega_codes{};     // with digital
};

class RowSink {
public:
    virtual ~RowSink() = default;
    // How much of the picture the sink shows; the renderer computes no more.
    virtual ScreenGeometry limits() const = 0;
    [[nodiscard]] virtual int begin(const OutputPicture& picture) = 0;
    // indices holds min(limits().columns, width) palette indices of picture row `row`.
    [[nodiscard]] virtual int put_row(int row, const std::uint8_t* indices, int count) = 0;
    [[nodiscard]] virtual int finish() = 0;
    virtual void abandon() = 0;
};

// Plane `plane` of a row of indices: bit `plane` of each index, the first
// pixel in bit 7 of the first byte; bits beyond count are 0. out holds
// (count + 7) / 8 bytes.
void split_index_plane(const std::uint8_t* indices, int count, int plane, std::uint8_t* out);
