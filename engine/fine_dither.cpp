// Error diffusion of the 8-bit values. The error rows hold the three
// channels side by side, padded by two cells on each side so that the
// filters write left and right of the picture without bounds checks; those
// cells are never read.
#include "engine/fine_mapping.h"

#include "engine/dither.h"
#include "engine/fine_histogram.h"
#include "engine/fine_nearest.h"
#include "engine/mapping.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// One place a filter puts a share: rows below, columns right, share slot.
struct Spread {
    int dy;
    int dx;
    int slot;
};

// The rows count includes the row being mapped, so a filter reaching one row down has 2. Entry 0
// of the table below holds no places and only lets a filter number index it directly.
struct FilterSpread {
    int rows;
    int count;
    Spread places[12];
};

// The positions of each filter and the slot of its share table that each
// takes, as the share tables are laid out.
constexpr FilterSpread filter_spreads[7] = {
    {1, 0, {}},
    {2, 7, {{0, 1, 2}, {0, 2, 1}, {1, -2, 0}, {1, -1, 1}, {1, 0, 3}, {1, 1, 1}, {1, 2, 0}}},
    {2, 4, {{0, 1, 3}, {1, -1, 1}, {1, 0, 2}, {1, 1, 0}}},
    {3, 12, {{0, 1, 3}, {0, 2, 2}, {1, -2, 1}, {1, -1, 2}, {1, 0, 4}, {1, 1, 2}, {1, 2, 1},
             {2, -2, 0}, {2, -1, 1}, {2, 0, 2}, {2, 1, 1}, {2, 2, 0}}},
    {3, 10, {{0, 1, 3}, {0, 2, 1}, {1, -2, 0}, {1, -1, 2}, {1, 0, 4}, {1, 1, 2}, {1, 2, 0},
             {2, -1, 0}, {2, 0, 1}, {2, 1, 0}}},
    {3, 12, {{0, 1, 3}, {0, 2, 2}, {1, -2, 1}, {1, -1, 2}, {1, 0, 4}, {1, 1, 2}, {1, 2, 1},
             {2, -2, 0}, {2, -1, 1}, {2, 0, 2}, {2, 1, 1}, {2, 2, 0}}},
    {2, 3, {{0, 1, 1}, {1, 0, 2}, {1, 1, 0}}},
};

// Equals the largest sideways step in filter_spreads; a filter reaching further needs a larger
// pad, or its writes at the picture's edges leave the row.
constexpr int pad = 2;

inline int clamp_channel(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline std::int16_t clamp_error(int v) { return static_cast<std::int16_t>(v > 255 ? 255 : v < -255 ? -255 : v); }

// The filter number is a template argument, so the row count and the places are compile-time
// constants in the pixel loop.
template <int Filter>
int dither_rows(ColorEngine& engine)
{
    constexpr FilterSpread spread = filter_spreads[Filter];
    const ShareTable& table = share_table(Filter);
    RowSource& source = *engine.source;
    const int width = source.width();
    const int height = source.height();
    FineMappingBuffers buffers;
    if (!fine_mapping_buffers(engine, static_cast<std::size_t>(width), buffers))
        return engine_out_of_memory;
    const auto stride = static_cast<std::size_t>(width + 2 * pad) * 3;
    // The trailing parentheses zero the cells, so the first row starts without any error.
    std::unique_ptr<std::int16_t[]> cells(new (std::nothrow) std::int16_t[stride * spread.rows]());
    if (!cells)
        return engine_out_of_memory;
    std::uint8_t* const pixels = buffers.pixels.get();
    RgbTriple* const colors = buffers.colors.get();
    FineNearest& nearest = buffers.nearest;
    // Each pointer stands at column 0, six values into its row, so x - 2 at x = 0 lands on the
    // row's first value. With a two-row filter the third pointer stays null and no place refers to
    // it.
    std::int16_t* errors[3] = {};
    for (int r = 0; r < spread.rows; ++r)
        errors[r] = cells.get() + stride * static_cast<std::size_t>(r) + 3 * pad;
    const Palette& palette = *engine.palette;
    const int threshold = engine.options->black_threshold;
    VmStore& image = *engine.palette_image;
    RowProgress progress(engine, height);
    for (int y = 0; y < height; ++y) {
        const int rc = source.read_source_row(y, pixels);
        if (rc < 0)
            return rc;
        fine_row_colors(pixels, source.pixel_bytes(), width, threshold, colors);
        std::uint8_t* out = image.row_buffer;
        for (int x = 0; x < width; ++x) {
            std::int16_t* here = errors[0] + 3 * x;
            // The error is measured from the clamped value, so what exceeds the range is dropped:
            // red 250 with error 20 becomes 255, and against a chosen 240 it passes on 15, not 30.
            const int v[3] = {clamp_channel(colors[static_cast<std::size_t>(x)].red + here[0]),
                              clamp_channel(colors[static_cast<std::size_t>(x)].green + here[1]),
                              clamp_channel(colors[static_cast<std::size_t>(x)].blue + here[2])};
            // A pixel's value is known only once its left neighbours have spread their errors, so
            // buckets cannot be listed ahead and are answered as they turn up, on one thread.
            const int index = nearest.find_listing(v[0], v[1], v[2]);
            out[x] = static_cast<std::uint8_t>(index);
            const RgbTriple& chosen = palette[static_cast<std::size_t>(index)];
            // Both operands lie in 0 ... 255, which keeps the difference within the 511 entries of
            // the table.
            const std::int8_t* shares[3] = {table.shares(v[0] - chosen.red), table.shares(v[1] - chosen.green),
                                             table.shares(v[2] - chosen.blue)};
            // Places in the current row lie to the right only, so a pixel already mapped is never
            // changed.
            for (int p = 0; p < spread.count; ++p) {
                const Spread& place = spread.places[p];
                std::int16_t* cell = errors[place.dy] + 3 * (x + place.dx);
                for (int c = 0; c < 3; ++c)
                    cell[c] = clamp_error(cell[c] + shares[c][place.slot]);
            }
        }
        if (vm_put_row(image, y) != 0)
            return engine_io_error;
        // Row 0 takes row 1's values, row 1 row 2's, the last row is cleared.
        std::int16_t* done = errors[0];
        // Only the pointers move; the finished row's storage becomes the new last row.
        for (int r = 0; r + 1 < spread.rows; ++r)
            errors[r] = errors[r + 1];
        errors[spread.rows - 1] = done;
        // Starts at the padding and covers the whole stride. Errors left here would be added to
        // those of a later row.
        std::fill_n(done - 3 * pad, stride, std::int16_t{0});
        progress.row_done(y);
    }
    return 0;
}

} // namespace

// The number passed on selects both the places and the share table, so the two must keep the same
// order. A dither value outside the six cases gives the straight mapping.
int fine_dither_image(ColorEngine& engine)
{
    switch (static_cast<DitherFilter>(engine.options->dither)) {
    case DitherFilter::burkes: return dither_rows<1>(engine);
    case DitherFilter::floyd_steinberg: return dither_rows<2>(engine);
    case DitherFilter::stucki: return dither_rows<3>(engine);
    case DitherFilter::sierra: return dither_rows<4>(engine);
    case DitherFilter::jarvis: return dither_rows<5>(engine);
    case DitherFilter::fast_filter: return dither_rows<6>(engine);
    default: return fine_map_image(engine);
    }
}
