// Nearest colours and straight mapping. The search runs once per distinct
// key; the mapping loop is one table lookup per pixel.
#include "engine/mapping.h"

#include "engine/histogram.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>

namespace {

// (d * d) / 8 for d = -255 ... 255, at index d + 255.
constexpr std::array<std::uint16_t, 511> make_eighth_squares()
{
    std::array<std::uint16_t, 511> table{};
    // The largest entry is 255 * 255 / 8 = 8128, so it fits 16 bits, and three channels add up to
    // at most 24384.
    for (int d = -255; d <= 255; ++d)
        table[static_cast<std::size_t>(d + 255)] = static_cast<std::uint16_t>(d * d / 8);
    return table;
}
constexpr std::array<std::uint16_t, 511> eighth_squares = make_eighth_squares();

// Buffers of the mapping passes.
struct MapRows {
    // Handed to read_key_row, which fills it only when the source does not hold the row in place.
    std::unique_ptr<std::uint8_t[]> pixels;
    std::unique_ptr<ColorKey[]> keys;

    // False when either buffer could not be had; the nothrow form turns a failed allocation into a
    // null pointer that map_rows can report.
    bool allocate(const RowSource& source)
    {
        const auto width = static_cast<std::size_t>(source.width());
        pixels.reset(new (std::nothrow) std::uint8_t[width * static_cast<std::size_t>(source.pixel_bytes())]);
        keys.reset(new (std::nothrow) ColorKey[width]);
        return pixels && keys;
    }
};

// One row of keys through the conversion table, kept out of line as the
// histogram's count is (per row, apart from the pass that reads the rows).
[[gnu::noinline]] void map_keys(const ColorCell* cells, const ColorKey* keys, int width, std::uint8_t* out)
{
    // Keys have bit 15 clear, so they stay inside the table; the low byte of the cell is the
    // palette index.
    for (int x = 0; x < width; ++x)
        out[x] = static_cast<std::uint8_t>(cells[keys[x]] & 0xFF);
}

// Lazy resolves a key at its first pixel and needs the table filled with color_table_unset
// beforehand; the other form needs each key of the picture already replaced by its index.
template <bool Lazy>
int map_rows(ColorEngine& engine)
{
    RowSource& source = *engine.source;
    MapRows rows;
    if (!rows.allocate(source) || !engine.palette_image || !engine.palette_image->row_buffer)
        return engine_out_of_memory;
    const int width = source.width();
    const int height = source.height();
    const int first = engine.options->begin_location;
    const int n = engine.options->target_size;
    ColorCell* cells = engine.table.cells.get();
    VmStore& image = *engine.palette_image;
    RowProgress progress(engine, height);
    const NearestSearch search(*engine.palette, first, n);
    for (int y = 0; y < height; ++y) {
        const int rc = read_key_row(engine, y, rows.pixels.get(), rows.keys.get());
        if (rc < 0)
            return rc;
        const ColorKey* keys = rows.keys.get();
        // Each row is composed in the store's own row buffer, which vm_put_row then stores as row
        // y.
        std::uint8_t* out = image.row_buffer;
        if constexpr (Lazy) {
            for (int x = 0; x < width; ++x) {
                ColorCell& cell = cells[keys[x]];
                if (cell == color_table_unset) {
                    const RgbTriple colour = key_color(keys[x]);
                    // find counts from first, the pixels need the absolute index: with first = 16
                    // an answer of 3 is stored as 19. Later pixels of this key skip the search.
                    cell = static_cast<ColorCell>(search.find(colour.red, colour.green, colour.blue) + first);
                }
                out[x] = static_cast<std::uint8_t>(cell & 0xFF);
            }
        } else {
            map_keys(cells, keys, width, out);
        }
        if (vm_put_row(image, y) != 0)
            return engine_io_error;
        progress.row_done(y);
    }
    return 0;
}

} // namespace

void RowProgress::row_done(int row)
{
    // The count starts at 0, so row 0 reports; the 41 set below then lets rows 1 to 41 pass and
    // row 42 reports again.
    if (countdown_-- > 0)
        return;
    countdown_ = 41;
    char line[32];
    // Row 42 of 480 gives 4200 / 480 = 8 percent.
    const auto percent = static_cast<std::int32_t>(static_cast<std::int64_t>(row) * 100 / height_);
    std::snprintf(line, sizeof line, "%d%% complete", static_cast<int>(percent));
    engine_.progress(line);
}

int nearest_color(const Palette& palette, int red, int green, int blue, int first, int n)
{
    // Above any possible sum (24384), so the first entry is always taken.
    unsigned best_distance = 0xFFFF;
    int best = first;
    // Points at the entry for difference 0, so negative differences index backwards; channels must
    // lie in 0 ... 255.
    const std::uint16_t* squares = eighth_squares.data() + 255;
    for (int p = first; p < first + n; ++p) {
        const RgbTriple& entry = palette[static_cast<std::size_t>(p)];
        unsigned d = squares[red - entry.red];
        // The sum can only grow, so an entry that has reached the best distance is dropped early.
        // Equality drops it too, which keeps the lowest index on a tie.
        if (d >= best_distance)
            continue;
        d += squares[green - entry.green];
        if (d >= best_distance)
            continue;
        d += squares[blue - entry.blue];
        if (d >= best_distance)
            continue;
        best_distance = d;
        best = p;
    }
    return best - first;
}

// Copies the range, so later palette changes do not reach the search. n may be at most 256, the
// size of entries_.
NearestSearch::NearestSearch(const Palette& palette, int first, int n) : count_(n)
{
    for (int i = 0; i < n; ++i) {
        const RgbTriple& colour = palette[static_cast<std::size_t>(first + i)];
        entries_[i] = Entry{colour.red, colour.green, colour.blue, static_cast<std::uint8_t>(i)};
    }
    std::stable_sort(entries_, entries_ + n, [](const Entry& a, const Entry& b) { return a.red < b.red; });
    int at = 0;
    // One forward walk fills the table, as at never moves back. Reds 10, 10, 40 give 0 for values
    // up to 10, 2 for 11 to 40 and 3, which is n, above that.
    for (int red = 0; red < 256; ++red) {
        while (at < n && entries_[at].red < red)
            ++at;
        start_[red] = static_cast<std::uint16_t>(at);
    }
}

int NearestSearch::find(int red, int green, int blue) const
{
    const std::uint16_t* squares = eighth_squares.data() + 255;
    unsigned best_distance = 0xFFFF;
    int best = 0;
    // A tie goes to the lower index, as in the search in index order; a side
    // is done once its red difference alone is more than the best distance.
    auto consider = [&](const Entry& entry) {
        const unsigned d = squares[red - entry.red] + squares[green - entry.green] + squares[blue - entry.blue];
        if (d < best_distance || (d == best_distance && entry.index < best)) {
            best_distance = d;
            best = entry.index;
        }
    };
    const int middle = start_[red];
    // The red term never shrinks further out, so the first entry beyond the best distance ends
    // this side. Equality goes on, since such an entry may still tie with a lower index: at best
    // distance 0, red differences up to 2 (4 / 8 = 0) are still looked at.
    for (int up = middle; up < count_ && squares[entries_[up].red - red] <= best_distance; ++up)
        consider(entries_[up]);
    // Starts with the best distance already found upwards; when red exceeds every entry's, middle
    // is count_ and only this side runs.
    for (int down = middle - 1; down >= 0 && squares[red - entries_[down].red] <= best_distance; --down)
        consider(entries_[down]);
    return best;
}

// Overwrites the histogram counts in the table, so count_colors must have made the records from
// them first.
int build_conversion_table(ColorEngine& engine)
{
    const int first = engine.options->begin_location;
    const int n = engine.options->target_size;
    const std::int32_t records = engine.records_live ? engine.color_count : 0;
    const NearestSearch search(*engine.palette, first, n);
    // Compared after the loop, so only read failures of this pass count.
    const std::int32_t failed_before = engine.color_records.failed_transfers;
    for (std::int32_t i = 0; i < records; ++i) {
        const ColorRecord record = engine.record(i);
        engine.table.cell(record.key) = static_cast<ColorCell>(search.find(record.red, record.green, record.blue) + first);
    }
    // A record that could not be read back leaves its colour's cell without
    // an entry: the mapping would show whatever the cell held.
    return records > 0 && engine.color_records.failed_transfers != failed_before ? engine_io_error : 0;
}

// Needs build_conversion_table to have run on this picture.
int map_by_table(ColorEngine& engine) { return map_rows<false>(engine); }

int map_lazily(ColorEngine& engine)
{
    // Replaces whatever the cells held, so that each key is searched once, at most 32768 searches
    // however large the picture.
    engine.table.fill(color_table_unset);
    return map_rows<true>(engine);
}
