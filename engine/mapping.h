// Nearest palette colours, the conversion table from colour key to palette
// index, and the two straight mappings of the picture into palette_image.
#pragma once

#include "engine/color_engine.h"

#include <cstdint>

// The entry among palette[first ... first + n - 1] nearest to (r, g, b), as
// an index relative to first: the sum over the channels of the squared
// difference divided by 8 (rounded down, channel by channel); of equally
// near entries the lowest index wins. n must be at least 1.
int nearest_color(const Palette& palette, int red, int green, int blue, int first, int n);

// The same search over a palette range that stays as it is for a whole pass,
// with the entries ordered by red: it starts at the entries whose red is
// nearest and stops on each side once the red difference alone is further
// than the best entry found. Gives exactly nearest_color's answer.
class NearestSearch {
public:
    NearestSearch(const Palette& palette, int first, int n);
    int find(int red, int green, int blue) const;

private:
    struct Entry {
        std::uint8_t red, green, blue;
        std::uint8_t index;   // relative to first
    };
    Entry entries_[256];
    int count_ = 0;
    // For each red value, the first entry (in red order) whose red is at
    // least that value.
    std::uint16_t start_[256];
};

// The cell of every histogram colour gets its palette index. 0, or
// engine_io_error when a colour record cannot be read back.
int build_conversion_table(ColorEngine& engine);
// Writes palette_image from the filled table. 0, -2 or a row read's code.
[[nodiscard]] int map_by_table(ColorEngine& engine);
// As map_by_table, filling the table the first time a key is met.
[[nodiscard]] int map_lazily(ColorEngine& engine);

// Shows "%d%% complete" after rows 0, 42, 84, ...; the percentage is taken
// in 32 bits so that tall pictures do not overflow it.
class RowProgress {
public:
    RowProgress(const ColorEngine& engine, int height) : engine_(engine), height_(height) {}
    void row_done(int row);

private:
    const ColorEngine& engine_;
    int height_;
    int countdown_ = 0;
};
