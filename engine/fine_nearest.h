// The exact nearest palette entry of an 8-bit colour: the entry of the range
// with the smallest sum of squared channel differences, the lowest index of
// equally near ones. The colour cube is cut into the 4 x 4 x 4 cells of the
// fine histogram's buckets; for each cell met, the entries that can be the
// nearest of some colour in it are listed once (those whose nearest point of
// the cell is no further than the best entry's furthest point), so that a
// colour is compared with a few entries only, with the same answer as a
// search of the whole range.
#pragma once

#include "engine/color_types.h"
#include "engine/fine_histogram.h"

#include <cstdint>
#include <memory>

class FineNearest {
public:
    // shown: the entries' colours on the 8-bit scale, the range first ...
    // first + n - 1 (n >= 1). False when memory is short.
    [[nodiscard]] bool start(const Palette& shown, int first, int n);
    // Lists the cells of these buckets, spread over the cores.
    void prepare(const std::uint32_t* buckets, int count);
    void prepare(const FineColors& colors);
    bool prepared(std::uint32_t bucket) const { return cells_[bucket].count != 0; }
    void prepare_one(std::uint32_t bucket);

    // The index (absolute) of the entry nearest to the colour. find() reads
    // only (several threads may call it) and searches the whole range in a
    // cell not yet listed; find_listing() lists the cell first.
    int find(int red, int green, int blue) const;
    int find_listing(int red, int green, int blue);

    // The entries that can be nearest for a colour of this bucket's cell,
    // in index order: count entries at *indices; count 0 means the whole
    // range (more candidates than a cell keeps). The cell must be listed.
    struct Candidates {
        const std::uint8_t* indices;
        int count;
    };
    Candidates candidates(std::uint32_t bucket) const;

    int first() const { return first_; }
    int size() const { return n_; }
    const RgbTriple& entry(int index) const { return shown_[static_cast<std::size_t>(index)]; }

private:
    static constexpr int cell_room = 15;
    static constexpr std::uint8_t whole_range = 0xFF;
    struct Cell {
        std::uint8_t count; // 0 not listed, whole_range, or 1 ... cell_room
        std::uint8_t index[cell_room];
    };
    int search(const Cell& cell, int red, int green, int blue) const;

    Palette shown_{};
    int first_ = 0;
    int n_ = 0;
    std::unique_ptr<Cell[]> cells_;
};
