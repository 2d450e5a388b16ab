// Exact nearest entries through per-cell candidate lists.
#include "engine/fine_nearest.h"

#include "engine/fine_workers.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

inline int square(int v) { return v * v; }

// Of the 8-bit values lo ... lo + 3, the squared distance to v of the
// nearest and of the furthest.
inline int near_square(int v, int lo) { return v < lo ? square(lo - v) : v > lo + 3 ? square(v - lo - 3) : 0; }
inline int far_square(int v, int lo) { return std::max(square(v - lo), square(v - lo - 3)); }

} // namespace

bool FineNearest::start(const Palette& shown, int first, int n)
{
    shown_ = shown;
    first_ = std::clamp(first, 0, 255);
    n_ = std::clamp(n, 1, 256 - first_);
    if (!cells_)
        cells_.reset(new (std::nothrow) Cell[fine_bucket_count]);
    if (!cells_)
        return false;
    for (int b = 0; b < fine_bucket_count; ++b)
        cells_[static_cast<std::size_t>(b)].count = 0;
    return true;
}

void FineNearest::prepare_one(std::uint32_t bucket)
{
    const RgbTriple base = fine_bucket_base(bucket);
    int far[256];
    int best_far = INT_MAX;
    for (int i = 0; i < n_; ++i) {
        const RgbTriple& e = shown_[static_cast<std::size_t>(first_ + i)];
        far[i] = far_square(e.red, base.red) + far_square(e.green, base.green) + far_square(e.blue, base.blue);
        best_far = std::min(best_far, far[i]);
    }
    Cell& cell = cells_[bucket];
    int count = 0;
    for (int i = 0; i < n_; ++i) {
        const RgbTriple& e = shown_[static_cast<std::size_t>(first_ + i)];
        const int near = near_square(e.red, base.red) + near_square(e.green, base.green) + near_square(e.blue, base.blue);
        if (near > best_far)
            continue;
        if (count == cell_room) {
            cell.count = whole_range;
            return;
        }
        cell.index[count++] = static_cast<std::uint8_t>(first_ + i);
    }
    cell.count = static_cast<std::uint8_t>(count);
}

void FineNearest::prepare(const std::uint32_t* buckets, int count)
{
    fine_parallel(count, 2048, [&](int, std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i)
            prepare_one(buckets[i]);
    });
}

void FineNearest::prepare(const FineColors& colors)
{
    fine_parallel(colors.size, 2048, [&](int, std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i)
            prepare_one(colors.list[static_cast<std::size_t>(i)].bucket);
    });
}

int FineNearest::search(const Cell& cell, int red, int green, int blue) const
{
    if (cell.count == 1)
        return cell.index[0];
    int best = first_;
    int best_distance = INT_MAX;
    auto consider = [&](int index) {
        const RgbTriple& e = shown_[static_cast<std::size_t>(index)];
        const int d = square(red - e.red) + square(green - e.green) + square(blue - e.blue);
        if (d < best_distance) {
            best_distance = d;
            best = index;
        }
    };
    if (cell.count == whole_range || cell.count == 0) {
        for (int i = first_; i < first_ + n_; ++i)
            consider(i);
    } else {
        for (int k = 0; k < cell.count; ++k)
            consider(cell.index[k]);
    }
    return best;
}

int FineNearest::find(int red, int green, int blue) const
{
    const std::uint32_t bucket = fine_bucket(static_cast<unsigned>(red), static_cast<unsigned>(green),
                                             static_cast<unsigned>(blue));
    return search(cells_[bucket], red, green, blue);
}

int FineNearest::find_listing(int red, int green, int blue)
{
    const std::uint32_t bucket = fine_bucket(static_cast<unsigned>(red), static_cast<unsigned>(green),
                                             static_cast<unsigned>(blue));
    if (cells_[bucket].count == 0)
        prepare_one(bucket);
    return search(cells_[bucket], red, green, blue);
}

FineNearest::Candidates FineNearest::candidates(std::uint32_t bucket) const
{
    const Cell& cell = cells_[bucket];
    if (cell.count == whole_range || cell.count == 0)
        return Candidates{nullptr, 0};
    return Candidates{cell.index, cell.count};
}
