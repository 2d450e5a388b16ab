// Exact nearest entries through per-cell answer tables.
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
// The furthest of four neighbouring values is always one of the ends. For v = 10 and lo = 4 the
// values are 4 ... 7, so the near square is 9 and the far one 36.
inline int far_square(int v, int lo) { return std::max(square(v - lo), square(v - lo - 3)); }

} // namespace

bool FineNearest::start(const Palette& shown, int first, int n)
{
    shown_ = shown;
    first_ = std::clamp(first, 0, 255);
    // Holds the range to at least one entry and within the 256: first 250 with n 16 leaves 6
    // entries.
    n_ = std::clamp(n, 1, 256 - first_);
    if (!cells_)
        cells_.reset(new (std::nothrow) std::uint32_t[fine_bucket_count]);
    if (!cells_)
        return false;
    // Tables answer for one palette and range only, so every cell is reset. Blocks already
    // allocated stay and are filled again from table 0.
    std::fill_n(cells_.get(), fine_bucket_count, not_answered);
    tables_ = 0;
    return true;
}

bool FineNearest::reserve(int tables)
{
    // Rounds up to whole blocks, counting the tables already handed out. Nothing is handed out
    // here, so a failure leaves the cells and tables_ untouched.
    const std::size_t wanted = (tables_ + static_cast<std::uint32_t>(tables) + block_cells - 1) / block_cells;
    try {
        while (blocks_.size() < wanted) {
            blocks_.emplace_back(new (std::nothrow) std::uint8_t[64 * block_cells]);
            if (!blocks_.back()) {
                // Removes the null entry, so that every block in the list can be written to.
                blocks_.pop_back();
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Fills the 64 answers of a bucket, first discarding entries that cannot be nearest to any of its
// colours.
void FineNearest::answer(std::uint32_t bucket, std::uint8_t* out) const
{
    const RgbTriple base = fine_bucket_base(bucket);
    int far[256];
    int best_far = INT_MAX;
    for (int i = 0; i < n_; ++i) {
        const RgbTriple& e = shown_[static_cast<std::size_t>(first_ + i)];
        far[i] = far_square(e.red, base.red) + far_square(e.green, base.green) + far_square(e.blue, base.blue);
        // Some entry lies within best_far of every colour in the bucket, so one whose nearest
        // distance is larger can never win. For the bucket at black, entry (0, 0, 0) has a far sum
        // of 27; (10, 0, 0) is at least 49 away and drops out, while (8, 0, 0) with 25 stays.
        best_far = std::min(best_far, far[i]);
    }
    // The candidates in index order, so that a tie keeps the lower index.
    int candidates[256];
    int count = 0;
    for (int i = 0; i < n_; ++i) {
        const RgbTriple& e = shown_[static_cast<std::size_t>(first_ + i)];
        // Equality must pass to keep ties. The entry that set best_far always passes too, so
        // candidates[0] exists.
        if (near_square(e.red, base.red) + near_square(e.green, base.green) + near_square(e.blue, base.blue) <= best_far)
            candidates[count++] = first_ + i;
    }
    for (int c = 0; c < 64; ++c) {
        // The offset holds two bits a channel, red highest: 27 is red + 1, green + 2, blue + 3.
        // The lookup in find must use the same layout.
        const int red = base.red + (c >> 4), green = base.green + ((c >> 2) & 3), blue = base.blue + (c & 3);
        int best = candidates[0];
        int best_distance = INT_MAX;
        for (int k = 0; k < count; ++k) {
            const RgbTriple& e = shown_[static_cast<std::size_t>(candidates[k])];
            const int d = square(red - e.red) + square(green - e.green) + square(blue - e.blue);
            if (d < best_distance) {
                best_distance = d;
                best = candidates[k];
            }
        }
        out[c] = static_cast<std::uint8_t>(best);
    }
}

bool FineNearest::prepare(const std::uint32_t* buckets, int count)
{
    // Tables are handed out here, in order; the answers are filled on every core.
    int fresh = 0;
    // Counted first so that memory is secured before any cell changes. A bucket listed twice is
    // counted twice but gets one table, which merely reserves too much.
    for (int i = 0; i < count; ++i)
        fresh += cells_[buckets[i]] == not_answered;
    if (!reserve(fresh))
        return false;
    std::unique_ptr<std::uint32_t[]> todo(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(std::max(fresh, 1))]);
    if (!todo)
        return false;
    int listed = 0;
    for (int i = 0; i < count; ++i) {
        std::uint32_t& cell = cells_[buckets[i]];
        if (cell != not_answered)
            continue;
        // Table numbers start at 1, hence the - 1 wherever a table is fetched. The cell is marked
        // before its answers exist, so find must not run until prepare has returned.
        cell = ++tables_;
        todo[static_cast<std::size_t>(listed++)] = buckets[i];
    }
    // Each listed bucket has a table of its own and the cells are only read here, so the workers
    // do not meet.
    fine_parallel(listed, 1024, [&](int, std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i) {
            const std::uint32_t bucket = todo[static_cast<std::size_t>(i)];
            answer(bucket, table(cells_[bucket] - 1));
        }
    });
    return true;
}

// Goes through the whole range and keeps the lowest index on a tie, as the tables do, so both ways
// give the same entry.
int FineNearest::search(int red, int green, int blue) const
{
    int best = first_;
    int best_distance = INT_MAX;
    for (int i = first_; i < first_ + n_; ++i) {
        const RgbTriple& e = shown_[static_cast<std::size_t>(i)];
        const int d = square(red - e.red) + square(green - e.green) + square(blue - e.blue);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

// Channels must be 0 ... 255. It changes nothing, and a bucket without a table is still answered
// exactly, only more slowly.
int FineNearest::find(int red, int green, int blue) const
{
    const std::uint32_t cell = cells_[fine_bucket(static_cast<unsigned>(red), static_cast<unsigned>(green),
                                                  static_cast<unsigned>(blue))];
    if (cell == not_answered)
        return search(red, green, blue);
    return table(cell - 1)[((red & 3) << 4) | ((green & 3) << 2) | (blue & 3)];
}

// Unlike find this may add a table, so it must not be called from several threads at once.
int FineNearest::find_listing(int red, int green, int blue)
{
    const std::uint32_t bucket = fine_bucket(static_cast<unsigned>(red), static_cast<unsigned>(green),
                                             static_cast<unsigned>(blue));
    if (cells_[bucket] == not_answered) {
        // Short memory costs time, not accuracy: the colour is searched directly and its bucket
        // stays unanswered, to be tried again next time.
        if (!reserve(1))
            return search(red, green, blue);
        cells_[bucket] = ++tables_;
        answer(bucket, table(tables_ - 1));
    }
    return find(red, green, blue);
}
