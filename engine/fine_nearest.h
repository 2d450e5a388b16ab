// The exact nearest palette entry of an 8-bit colour: the entry of the range
// with the smallest sum of squared channel differences, the lowest index of
// equally near ones. The colour cube is cut into the 4 x 4 x 4 cells of the
// fine histogram's buckets; for each cell met, the entries that can be the
// nearest of some colour in it are found once (those whose nearest point of
// the cell is no further than the best entry's furthest point), and from
// them the answer of each of the cell's 64 colours, so that a colour is then
// one lookup, with the same answer as a search of the whole range.
#pragma once

#include "engine/color_types.h"
#include "engine/fine_histogram.h"

#include <cstdint>
#include <memory>
#include <vector>

class FineNearest {
public:
    // shown: the entries' colours on the 8-bit scale, the range first ...
    // first + n - 1 (n >= 1). False when memory is short.
    [[nodiscard]] bool start(const Palette& shown, int first, int n);
    // Answers the cells of these buckets, spread over the cores. False when
    // memory is short.
    [[nodiscard]] bool prepare(const std::uint32_t* buckets, int count);

    // The index (absolute) of the entry nearest to the colour. find() reads
    // only (several threads may call it) and searches the whole range in a
    // cell not yet answered; find_listing() answers the cell first (and
    // searches the whole range only when memory is short).
    int find(int red, int green, int blue) const;
    int find_listing(int red, int green, int blue);

private:
    static constexpr int block_cells = 4096; // answer tables per block
    static constexpr std::uint32_t not_answered = 0;
    void answer(std::uint32_t bucket, std::uint8_t* table) const;
    [[nodiscard]] bool reserve(int tables); // room for that many more tables
    std::uint8_t* table(std::uint32_t id) const { return blocks_[id >> 12].get() + 64 * (id & (block_cells - 1)); }
    int search(int red, int green, int blue) const;

    Palette shown_{};
    int first_ = 0;
    int n_ = 0;
    // Per cell: 0, or 1 + the number of its table of 64 answers.
    std::unique_ptr<std::uint32_t[]> cells_;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::uint32_t tables_ = 0; // tables handed out
};
