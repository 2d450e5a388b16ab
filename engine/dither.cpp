// Error diffusion. The error rows hold the three channels side by side and
// are padded by two cells on each side so that the filters write left and
// right of the picture without bounds checks; those cells are never read.
#include "engine/dither.h"

#include "engine/histogram.h"
#include "engine/mapping.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct WeightClass {
    int weight;
    int positions;
};

struct FilterShape {
    int divisor;
    int class_count;
    WeightClass classes[5];
};

// Weight classes in increasing order of weight, by filter.
constexpr FilterShape filter_shapes[7] = {
    {1, 0, {}},
    {32, 3, {{2, 2}, {4, 3}, {8, 2}}},                 // Burkes
    {16, 4, {{1, 1}, {3, 1}, {5, 1}, {7, 1}}},         // Floyd-Steinberg
    {42, 4, {{1, 2}, {2, 4}, {4, 4}, {8, 2}}},         // Stucki
    {32, 4, {{2, 4}, {3, 2}, {4, 2}, {5, 2}}},         // Sierra
    {48, 4, {{1, 2}, {3, 4}, {5, 4}, {7, 2}}},         // Jarvis, Judice and Ninke
    {8, 2, {{2, 1}, {3, 2}}},                          // Fast Filter
};

int sign(int v) { return v < 0 ? -1 : 1; }

ShareTable build_share_table(int filter)
{
    const FilterShape& shape = filter_shapes[filter];
    ShareTable table;
    const WeightClass& last = shape.classes[shape.class_count - 1];
    table.slot_count = shape.class_count - 1 + last.positions;
    int positions[8] = {};
    for (int c = 0; c + 1 < shape.class_count; ++c)
        positions[c] = shape.classes[c].positions;
    for (int slot = shape.class_count - 1; slot < table.slot_count; ++slot)
        positions[slot] = last.positions == 2 ? 1 : last.positions;
    int largest[8] = {};
    for (int e = -255; e <= 255; ++e) {
        std::int8_t* slots = table.entries[static_cast<std::size_t>(e + 255)].data();
        int r = e;
        int divisor = shape.divisor;
        int slot = 0;
        for (int c = 0; c + 1 < shape.class_count; ++c) {
            const WeightClass& cls = shape.classes[c];
            // Rounded away from zero, exactly.
            const int magnitude = (std::abs(r) * cls.weight + divisor - 1) / divisor;
            const int share = sign(r) * magnitude;
            slots[slot++] = static_cast<std::int8_t>(share);
            r -= cls.positions * share;
            divisor -= cls.positions * cls.weight;
        }
        if (last.positions == 2) {
            const int half = sign(r) * ((std::abs(r) + 1) / 2);
            slots[slot++] = static_cast<std::int8_t>(half);
            slots[slot++] = static_cast<std::int8_t>(r - half);
        } else {
            slots[slot++] = static_cast<std::int8_t>(r);
        }
        for (int k = 0; k < table.slot_count; ++k)
            largest[k] = std::max(largest[k], std::abs(static_cast<int>(slots[k])));
    }
    for (int k = 0; k < table.slot_count; ++k)
        table.reach += positions[k] * largest[k];
    return table;
}

// The errors of the three channels at one position of a row.
struct ErrorCell {
    std::int16_t red;
    std::int16_t green;
    std::int16_t blue;
    std::int16_t unused;
};

// An accumulator plus a share, held to -255...+255 when Clamp.
template <bool Clamp>
inline std::int16_t clamped_sum(std::int16_t cell, int share)
{
    const int sum = cell + share;
    if constexpr (Clamp)
        return static_cast<std::int16_t>(sum > 255 ? 255 : sum < -255 ? -255 : sum);
    return static_cast<std::int16_t>(sum);
}

// The shares of the three channels' errors, one slot row each.
struct Shares {
    const std::int8_t* red;
    const std::int8_t* green;
    const std::int8_t* blue;
};

template <bool Clamp>
inline void add(ErrorCell& cell, const Shares& s, int slot)
{
    cell.red = clamped_sum<Clamp>(cell.red, s.red[slot]);
    cell.green = clamped_sum<Clamp>(cell.green, s.green[slot]);
    cell.blue = clamped_sum<Clamp>(cell.blue, s.blue[slot]);
}

// The error rows: the current row and the one or two below.
using ErrorRows = ErrorCell* [3];

// The filters. The shares for the current row (slot `ahead` at x + 1 and,
// where the filter has it, slot `ahead_two` at x + 2) are carried from pixel
// to pixel in registers, in the same order of additions as in the row;
// `below` adds the slot shares at the positions of the rows below.
struct Burkes {
    static constexpr int rows = 2, ahead = 2, ahead_two = 1;
    template <bool Clamp>
    static void below(ErrorRows r, int x, const Shares& s)
    {
        add<Clamp>(r[1][x - 2], s, 0);
        add<Clamp>(r[1][x - 1], s, 1);
        add<Clamp>(r[1][x], s, 3);
        add<Clamp>(r[1][x + 1], s, 1);
        add<Clamp>(r[1][x + 2], s, 0);
    }
};

struct FloydSteinberg {
    static constexpr int rows = 2, ahead = 3, ahead_two = -1;
    template <bool Clamp>
    static void below(ErrorRows r, int x, const Shares& s)
    {
        add<Clamp>(r[1][x - 1], s, 1);
        add<Clamp>(r[1][x], s, 2);
        add<Clamp>(r[1][x + 1], s, 0);
    }
};

struct Stucki {
    static constexpr int rows = 3, ahead = 3, ahead_two = 2;
    template <bool Clamp>
    static void below(ErrorRows r, int x, const Shares& s)
    {
        add<Clamp>(r[1][x - 2], s, 1);
        add<Clamp>(r[1][x - 1], s, 2);
        add<Clamp>(r[1][x], s, 4);
        add<Clamp>(r[1][x + 1], s, 2);
        add<Clamp>(r[1][x + 2], s, 1);
        add<Clamp>(r[2][x - 2], s, 0);
        add<Clamp>(r[2][x - 1], s, 1);
        add<Clamp>(r[2][x], s, 2);
        add<Clamp>(r[2][x + 1], s, 1);
        add<Clamp>(r[2][x + 2], s, 0);
    }
};

struct Sierra {
    static constexpr int rows = 3, ahead = 3, ahead_two = 1;
    template <bool Clamp>
    static void below(ErrorRows r, int x, const Shares& s)
    {
        add<Clamp>(r[1][x - 2], s, 0);
        add<Clamp>(r[1][x - 1], s, 2);
        add<Clamp>(r[1][x], s, 4);
        add<Clamp>(r[1][x + 1], s, 2);
        add<Clamp>(r[1][x + 2], s, 0);
        add<Clamp>(r[2][x - 1], s, 0);
        add<Clamp>(r[2][x], s, 1);
        add<Clamp>(r[2][x + 1], s, 0);
    }
};

// Jarvis, Judice and Ninke place their weight classes as Stucki does; only
// the share tables differ.
using Jarvis = Stucki;

struct FastFilter {
    static constexpr int rows = 2, ahead = 1, ahead_two = -1;
    template <bool Clamp>
    static void below(ErrorRows r, int x, const Shares& s)
    {
        add<Clamp>(r[1][x], s, 2);
        add<Clamp>(r[1][x + 1], s, 0);
    }
};

constexpr int row_pad = 2;

// `count` error rows of width + 4 cells, all zero at the start.
struct ErrorRowSet {
    std::unique_ptr<ErrorCell[]> cells;
    ErrorRows rows{};
    int count = 0;
    std::size_t stride = 0;

    bool allocate(int row_count, int width)
    {
        count = row_count;
        stride = static_cast<std::size_t>(width) + 2 * row_pad;
        cells.reset(new (std::nothrow) ErrorCell[stride * static_cast<std::size_t>(row_count)]());
        if (!cells)
            return false;
        for (int i = 0; i < 3; ++i)
            rows[i] = i < row_count ? cells.get() + stride * static_cast<std::size_t>(i) + row_pad : nullptr;
        return true;
    }
    // Row 0 takes row 1's values, row 1 row 2's, and the last row is cleared.
    void move_up()
    {
        ErrorCell* done = rows[0];
        for (int i = 0; i + 1 < count; ++i)
            rows[i] = rows[i + 1];
        rows[count - 1] = done;
        std::memset(static_cast<void*>(done - row_pad), 0, stride * sizeof(ErrorCell));
    }
};

constexpr std::uint32_t not_chosen = 0xFFFFFFFF;

inline int clamp_channel(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The accumulated error of one channel at x and, for filters that reach two
// pixels ahead, at x + 1.
struct Carry {
    std::int16_t current;
    std::int16_t next;
};

template <class Filter, bool Clamp>
inline void carry_on(Carry& carry, const ErrorCell* row0, int x, const std::int8_t* shares,
                     std::int16_t ErrorCell::*channel)
{
    if constexpr (Filter::ahead_two >= 0) {
        carry.current = clamped_sum<Clamp>(carry.next, shares[Filter::ahead]);
        carry.next = clamped_sum<Clamp>(row0[x + 2].*channel, shares[Filter::ahead_two]);
    } else {
        carry.current = clamped_sum<Clamp>(row0[x + 1].*channel, shares[Filter::ahead]);
    }
}

template <class Filter, bool Clamp>
int dither_rows(ColorEngine& engine, const ShareTable& table)
{
    RowSource& source = *engine.source;
    const int width = source.width();
    const int height = source.height();
    const auto row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(source.pixel_bytes());
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[row_bytes]);
    std::unique_ptr<ColorKey[]> keys(new (std::nothrow) ColorKey[static_cast<std::size_t>(width)]);
    ErrorRowSet errors;
    // Per key, the index found for it and that entry's colour in one word
    // (index, red, green, blue from the low byte up), so that the pixel's
    // error follows from one lookup; all ones until the key is met.
    std::unique_ptr<std::uint32_t[]> chosen_of_key(new (std::nothrow) std::uint32_t[color_key_count]);
    if (!pixels || !keys || !chosen_of_key || !errors.allocate(Filter::rows, width) || !engine.palette_image ||
        !engine.palette_image->row_buffer)
        return engine_out_of_memory;
    std::fill_n(chosen_of_key.get(), color_key_count, not_chosen);

    const int first = engine.options->begin_location;
    const int n = engine.options->target_size;
    const Palette& palette = *engine.palette;
    ColorCell* cells = engine.table.cells.get();
    VmStore& image = *engine.palette_image;
    RowProgress progress(engine, height);
    const NearestSearch search(palette, first, n);
    for (int y = 0; y < height; ++y) {
        const int rc = read_key_row(engine, y, pixels.get(), keys.get());
        if (rc < 0)
            return rc;
        std::uint8_t* out = image.row_buffer;
        const ErrorCell* row0 = errors.rows[0];
        Carry red{row0[0].red, row0[1].red};
        Carry green{row0[0].green, row0[1].green};
        Carry blue{row0[0].blue, row0[1].blue};
        for (int x = 0; x < width; ++x) {
            const ColorKey key = keys[x];
            const int v_red = clamp_channel(static_cast<int>(key_red(key) << 3) + red.current);
            const int v_green = clamp_channel(static_cast<int>(key_green(key) << 3) + green.current);
            const int v_blue = clamp_channel(static_cast<int>(key_blue(key) << 3) + blue.current);
            const int reached = ((v_red >> 3) << 10) | ((v_green >> 3) << 5) | (v_blue >> 3);
            std::uint32_t chosen = chosen_of_key[static_cast<std::size_t>(reached)];
            // All ones is also entry 255 holding white; the table tells them apart.
            if (chosen == not_chosen && cells[reached] == color_table_unset) [[unlikely]] {
                // The first pixel to reach a key decides its index for the run.
                const int index = search.find(v_red, v_green, v_blue) + first;
                cells[reached] = static_cast<ColorCell>(index);
                const RgbTriple& colour = palette[static_cast<std::size_t>(index)];
                chosen = static_cast<std::uint32_t>(index) | (std::uint32_t{colour.red} << 8) |
                         (std::uint32_t{colour.green} << 16) | (std::uint32_t{colour.blue} << 24);
                chosen_of_key[static_cast<std::size_t>(reached)] = chosen;
            }
            out[x] = static_cast<std::uint8_t>(chosen);
            const Shares shares{table.shares(v_red - static_cast<int>((chosen >> 8) & 0xFF)),
                                table.shares(v_green - static_cast<int>((chosen >> 16) & 0xFF)),
                                table.shares(v_blue - static_cast<int>(chosen >> 24))};
            Filter::template below<Clamp>(errors.rows, x, shares);
            carry_on<Filter, Clamp>(red, row0, x, shares.red, &ErrorCell::red);
            carry_on<Filter, Clamp>(green, row0, x, shares.green, &ErrorCell::green);
            carry_on<Filter, Clamp>(blue, row0, x, shares.blue, &ErrorCell::blue);
        }
        if (vm_put_row(image, y) != 0)
            return engine_io_error;
        errors.move_up();
        progress.row_done(y);
    }
    return 0;
}

} // namespace

const ShareTable& share_table(int filter)
{
    static const std::array<ShareTable, 7> tables = [] {
        std::array<ShareTable, 7> built{};
        for (int f = 1; f < 7; ++f)
            built[static_cast<std::size_t>(f)] = build_share_table(f);
        return built;
    }();
    return tables[static_cast<std::size_t>(std::clamp(filter, 1, 6))];
}

bool dither_needs_clamp(const ShareTable& table) { return table.reach > 255; }

namespace {

template <class Filter>
int dither_with(ColorEngine& engine, const ShareTable& table, bool always_clamp)
{
    if (always_clamp || dither_needs_clamp(table))
        return dither_rows<Filter, true>(engine, table);
    return dither_rows<Filter, false>(engine, table);
}

int dither_filtered(ColorEngine& engine, bool always_clamp)
{
    engine.table.fill(color_table_unset);
    const int filter = engine.options->dither;
    const ShareTable& table = share_table(filter);
    switch (static_cast<DitherFilter>(filter)) {
    case DitherFilter::burkes: return dither_with<Burkes>(engine, table, always_clamp);
    case DitherFilter::floyd_steinberg: return dither_with<FloydSteinberg>(engine, table, always_clamp);
    case DitherFilter::stucki: return dither_with<Stucki>(engine, table, always_clamp);
    case DitherFilter::sierra: return dither_with<Sierra>(engine, table, always_clamp);
    case DitherFilter::jarvis: return dither_with<Jarvis>(engine, table, always_clamp);
    case DitherFilter::fast_filter: return dither_with<FastFilter>(engine, table, always_clamp);
    default: return map_lazily(engine);
    }
}

} // namespace

int dither_image(ColorEngine& engine) { return dither_filtered(engine, false); }

int dither_image_clamping(ColorEngine& engine) { return dither_filtered(engine, true); }
