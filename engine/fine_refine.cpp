// Weighted k-means over the fine histogram.
#include "engine/fine_refine.h"

#include "engine/fine_workers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr int max_parts = 64;

// The error of a colour's pixels against the shown value q, less their
// squared values: count * |q|^2 - 2 q . sum.
inline std::int64_t colour_error(const FineColor& c, const RgbTriple& q)
{
    auto channel = [&](std::uint64_t sum, int v) {
        return std::int64_t{c.count} * v * v - 2 * std::int64_t{v} * static_cast<std::int64_t>(sum);
    };
    return channel(c.red, q.red) + channel(c.green, q.green) + channel(c.blue, q.blue);
}

inline std::uint8_t rounded_mean(std::uint64_t sum, std::uint64_t count, int shift, int max)
{
    const std::uint64_t unit = count << shift;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>((2 * sum + unit) / (2 * unit), static_cast<std::uint64_t>(max)));
}

struct Scale {
    int shift;
    int max;
    explicit Scale(int entry_bits) : shift(entry_bits == 6 ? 2 : 0), max(entry_bits == 6 ? 63 : 255) {}
    RgbTriple shown(const RgbTriple& e) const
    {
        return RgbTriple{static_cast<std::uint8_t>(e.red << shift), static_cast<std::uint8_t>(e.green << shift),
                         static_cast<std::uint8_t>(e.blue << shift)};
    }
    RgbTriple mean(std::uint64_t red, std::uint64_t green, std::uint64_t blue, std::uint64_t count) const
    {
        return RgbTriple{rounded_mean(red, count, shift, max), rounded_mean(green, count, shift, max),
                         rounded_mean(blue, count, shift, max)};
    }
};

struct EntrySums {
    std::uint64_t count, red, green, blue;
};

// The range's entries in order of their channel sum (the brightness axis,
// along which a photograph's colours spread most), for the nearest (and
// next nearest) entry of a colour's mean: the search starts at the entries
// whose sum is nearest and stops on each side once the sum's difference
// alone, squared and divided by 3 (never more than the squared distance),
// passes the best distance (the second best when that is asked for). Errors
// are compared exactly; of equal ones the lowest index wins.
class BrightnessOrder {
public:
    void build(const Palette& shown, int first, int n)
    {
        count_ = n;
        auto sum = [&](int e) {
            const RgbTriple& c = shown[static_cast<std::size_t>(e)];
            return c.red + c.green + c.blue;
        };
        for (int i = 0; i < n; ++i)
            index_[i] = first + i;
        std::stable_sort(index_, index_ + n, [&](int a, int b) { return sum(a) < sum(b); });
        for (int i = 0; i < n; ++i) {
            entry_[i] = shown[static_cast<std::size_t>(index_[i])];
            sum_[i] = sum(index_[i]);
        }
        int at = 0;
        for (int v = 0; v < 766; ++v) {
            while (at < n && sum_[at] < v)
                ++at;
            start_[v] = at;
        }
    }

    struct Found {
        int best;
        std::int64_t best_error;
        std::int64_t second_error; // INT64_MAX with one entry, or when not asked for
    };

    template <bool Second>
    Found find(const FineColor& c) const
    {
        const double count = c.count;
        const double mean_sum = static_cast<double>(c.red + c.green + c.blue) / count;
        // colour_error + energy = count * squared distance to the mean.
        const double energy = (static_cast<double>(c.red) * static_cast<double>(c.red) +
                               static_cast<double>(c.green) * static_cast<double>(c.green) +
                               static_cast<double>(c.blue) * static_cast<double>(c.blue)) / count;
        const double margin = 1e-6 * (1 + energy / count);
        Found found{index_[0], INT64_MAX, INT64_MAX};
        double bound = 1e300; // three times the squared distance that ends the search
        auto consider = [&](int k) {
            const std::int64_t e = colour_error(c, entry_[k]);
            const int index = index_[k];
            if (e < found.best_error || (e == found.best_error && index < found.best)) {
                if constexpr (Second)
                    found.second_error = found.best_error;
                found.best_error = e;
                found.best = index;
            } else if (Second && e < found.second_error) {
                found.second_error = e;
            }
            const std::int64_t limit = Second ? found.second_error : found.best_error;
            if (limit != INT64_MAX)
                bound = 3 * ((static_cast<double>(limit) + energy) / count + margin);
        };
        const int middle = start_[std::clamp(static_cast<int>(std::lround(mean_sum)), 0, 765)];
        int up = middle, down = middle - 1;
        while (up < count_ || down >= 0) {
            if (up < count_) {
                const double d = sum_[up] - mean_sum;
                if (d * d > bound)
                    up = count_;
                else
                    consider(up++);
            }
            if (down >= 0) {
                const double d = mean_sum - sum_[down];
                if (d * d > bound)
                    down = -1;
                else
                    consider(down--);
            }
        }
        return found;
    }

private:
    int count_ = 0;
    int index_[256] = {};
    RgbTriple entry_[256] = {};
    int sum_[256] = {};
    int start_[766] = {};
};

// Nearest entries of every colour and the error of that mapping.
class Assigner {
public:
    Assigner(const FineColors& colors, int first, int n, Scale scale)
        : colors_(colors), first_(first), n_(n), scale_(scale)
    {
    }

    // second (optional): each colour's error at its next nearest entry.
    [[nodiscard]] bool assign(const Palette& palette, std::uint8_t* assignment, std::int64_t& error,
                              std::int64_t* second = nullptr)
    {
        Palette shown{};
        for (int e = first_; e < first_ + n_; ++e)
            shown[static_cast<std::size_t>(e)] = scale_.shown(palette[static_cast<std::size_t>(e)]);
        order_.build(shown, first_, n_);
        std::int64_t part_error[max_parts] = {};
        fine_parallel(colors_.size, 4096, [&](int part, std::int64_t begin, std::int64_t end) {
            std::int64_t sum = 0;
            for (std::int64_t i = begin; i < end; ++i) {
                const FineColor& c = colors_.list[static_cast<std::size_t>(i)];
                if (second) {
                    const BrightnessOrder::Found found = order_.find<true>(c);
                    assignment[i] = static_cast<std::uint8_t>(found.best);
                    second[i] = found.second_error == INT64_MAX ? found.best_error : found.second_error;
                    sum += found.best_error;
                } else {
                    const BrightnessOrder::Found found = order_.find<false>(c);
                    assignment[i] = static_cast<std::uint8_t>(found.best);
                    sum += found.best_error;
                }
            }
            part_error[part] = sum;
        });
        error = 0;
        for (std::int64_t e : part_error)
            error += e;
        return true;
    }

private:
    const FineColors& colors_;
    int first_;
    int n_;
    Scale scale_;
    BrightnessOrder order_;
};

// Per entry, the pixels assigned to it and their sums.
void gather(const FineColors& colors, const std::uint8_t* assignment, EntrySums* parts, EntrySums* total)
{
    const int used = fine_parallel(colors.size, 8192, [&](int part, std::int64_t begin, std::int64_t end) {
        EntrySums* sums = parts + 256 * part;
        std::fill_n(sums, 256, EntrySums{});
        for (std::int64_t i = begin; i < end; ++i) {
            const FineColor& c = colors.list[static_cast<std::size_t>(i)];
            EntrySums& s = sums[assignment[i]];
            s.count += c.count;
            s.red += c.red;
            s.green += c.green;
            s.blue += c.blue;
        }
    });
    std::fill_n(total, 256, EntrySums{});
    for (int part = 0; part < used; ++part)
        for (int e = 0; e < 256; ++e) {
            const EntrySums& s = parts[256 * part + e];
            total[e].count += s.count;
            total[e].red += s.red;
            total[e].green += s.green;
            total[e].blue += s.blue;
        }
}

} // namespace

bool fine_refinable_method(ReductionMethod method)
{
    return method == ReductionMethod::popularity || method == ReductionMethod::median_cut
        || method == ReductionMethod::biased_median_cut;
}

std::int64_t fine_palette_error(const FineColors& colors, const Palette& palette, int first, int n, int entry_bits)
{
    first = std::clamp(first, 0, 255);
    n = std::clamp(n, 1, 256 - first);
    std::unique_ptr<std::uint8_t[]> assignment(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(std::max(colors.size, 1))]);
    Assigner assigner(colors, first, n, Scale(entry_bits));
    std::int64_t error = 0;
    if (!assignment || !assigner.assign(palette, assignment.get(), error))
        return INT64_MAX;
    return error;
}

namespace {

// Per entry, what its colours would add to the error if it were gone (each
// colour then going to its next nearest entry, whose error is in second).
void removal_costs(const FineColors& colors, const Palette& shown, const std::uint8_t* assignment,
                   const std::int64_t* second, std::int64_t* cost)
{
    std::fill_n(cost, 256, std::int64_t{0});
    for (int i = 0; i < colors.size; ++i) {
        const FineColor& c = colors.list[static_cast<std::size_t>(i)];
        cost[assignment[i]] += second[i] - colour_error(c, shown[assignment[i]]);
    }
}

} // namespace

int fine_refine_palette(const FineColors& colors, Palette& palette, int first, int n, const FineRules& rules)
{
    first = std::clamp(first, 0, 256);
    n = std::clamp(n, 0, 256 - first);
    if (n == 0 || colors.size == 0)
        return 0;
    const Scale scale(rules.entry_bits);
    auto movable = [&](int e) { return e < rules.pinned_first || e >= rules.pinned_first + rules.pinned_count; };
    const auto size = static_cast<std::size_t>(colors.size);
    std::unique_ptr<std::uint8_t[]> assignment(new (std::nothrow) std::uint8_t[size]);
    std::unique_ptr<std::uint8_t[]> trial(new (std::nothrow) std::uint8_t[size]);
    std::unique_ptr<std::uint8_t[]> kept_assignment(new (std::nothrow) std::uint8_t[size]);
    std::unique_ptr<EntrySums[]> parts(new (std::nothrow) EntrySums[256 * max_parts]);
    std::unique_ptr<int[]> order(new (std::nothrow) int[size]);
    std::unique_ptr<std::int64_t[]> gains(new (std::nothrow) std::int64_t[size]);
    std::unique_ptr<std::int64_t[]> second(new (std::nothrow) std::int64_t[size]);
    if (!assignment || !trial || !kept_assignment || !parts || !order || !gains || !second)
        return fine_out_of_memory;
    Assigner assigner(colors, first, n, scale);
    std::int64_t error = 0;
    if (!assigner.assign(palette, assignment.get(), error))
        return fine_out_of_memory;
    int movable_count = 0;
    for (int e = first; e < first + n; ++e)
        movable_count += movable(e);
    // The error plus this is the squared error itself (less the pixels'
    // spread within their buckets), the scale for a gain worth a round.
    double energy = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const FineColor& c = colors.list[i];
        energy += (static_cast<double>(c.red) * static_cast<double>(c.red) +
                   static_cast<double>(c.green) * static_cast<double>(c.green) +
                   static_cast<double>(c.blue) * static_cast<double>(c.blue)) / c.count;
    }
    auto small_gain = [&](std::int64_t gain) {
        return static_cast<double>(gain) < rules.min_gain * (static_cast<double>(error) + energy);
    };

    // The colours that gain most by an entry at their own mean, at most
    // `wanted` of them, no two in neighbouring buckets; base[i] is the error
    // colour i has now.
    auto best_places = [&](int wanted, const std::int64_t* base) {
        int candidates = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const FineColor& c = colors.list[i];
            const RgbTriple own = scale.shown(scale.mean(c.red, c.green, c.blue, c.count));
            const std::int64_t gain =
                (base ? base[i] : colour_error(c, scale.shown(palette[assignment[i]]))) - colour_error(c, own);
            if (gain > 0) {
                gains[i] = gain;
                order[static_cast<std::size_t>(candidates++)] = static_cast<int>(i);
            }
        }
        std::sort(order.get(), order.get() + candidates, [&](int a, int b) {
            const std::int64_t ga = gains[static_cast<std::size_t>(a)], gb = gains[static_cast<std::size_t>(b)];
            return ga != gb ? ga > gb : a < b;
        });
        int chosen = 0;
        for (int k = 0; k < candidates && chosen < wanted; ++k) {
            const std::uint32_t bucket = colors.list[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])].bucket;
            bool near = false;
            for (int j = 0; j < chosen && !near; ++j) {
                const std::uint32_t other = colors.list[static_cast<std::size_t>(order[static_cast<std::size_t>(j)])].bucket;
                auto apart = [&](int shift) {
                    return std::abs(static_cast<int>((bucket >> shift) & 63) - static_cast<int>((other >> shift) & 63));
                };
                near = apart(12) <= 1 && apart(6) <= 1 && apart(0) <= 1;
            }
            if (!near)
                order[static_cast<std::size_t>(chosen++)] = order[static_cast<std::size_t>(k)];
        }
        return chosen;
    };
    auto colour_mean = [&](int i) {
        const FineColor& c = colors.list[static_cast<std::size_t>(i)];
        return scale.mean(c.red, c.green, c.blue, c.count);
    };
    // An entry that no colour is nearest to goes where it lowers the error
    // most: to the rounded mean of the colour that gains most by it, the
    // next empty entry to the colour that gains next most.
    auto place_empty = [&](const EntrySums* total, Palette& next) {
        int empty = 0;
        for (int e = first; e < first + n; ++e)
            empty += movable(e) && total[e].count == 0;
        if (empty == 0)
            return;
        const int chosen = best_places(empty, nullptr);
        int taken = 0;
        for (int e = first; e < first + n && taken < chosen; ++e)
            if (movable(e) && total[e].count == 0)
                next[static_cast<std::size_t>(e)] = colour_mean(order[static_cast<std::size_t>(taken++)]);
    };
    // Tries a palette; keeps it when it lowers the error (or always).
    auto try_palette = [&](const Palette& next, bool always, bool& kept) {
        kept = false;
        std::int64_t next_error = 0;
        if (!assigner.assign(next, trial.get(), next_error))
            return false;
        if (always || next_error < error) {
            palette = next;
            error = next_error;
            std::swap(assignment, trial);
            kept = true;
        }
        return true;
    };

    EntrySums total[256];
    int kept_rounds = 0;
    // Lloyd rounds: each movable entry to the mean of its colours. Stops when
    // nothing moves, a round would not lower the error, or the rounds'
    // gains have become too small to matter.
    auto lloyd = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            gather(colors, assignment.get(), parts.get(), total);
            Palette next = palette;
            for (int e = first; e < first + n; ++e)
                if (movable(e) && total[e].count != 0)
                    next[static_cast<std::size_t>(e)] =
                        scale.mean(total[e].red, total[e].green, total[e].blue, total[e].count);
            place_empty(total, next);
            if (next == palette)
                break;
            const std::int64_t before = error;
            bool kept = false;
            if (!try_palette(next, false, kept))
                return false;
            if (!kept)
                break;
            ++kept_rounds;
            if (small_gain(before - error))
                break;
        }
        return true;
    };
    if (!lloyd(rules.max_rounds))
        return fine_out_of_memory;

    // Shifts: the entries whose colours the others would serve almost as
    // well move to where the error is largest, and Lloyd rounds follow; a
    // shift is kept only when the error ends lower.
    int wanted = std::max(1, movable_count / 8);
    for (int shift = 0; shift < rules.max_shifts && wanted > 0 && movable_count > 1; ++shift) {
        Palette shown{};
        for (int e = first; e < first + n; ++e)
            shown[static_cast<std::size_t>(e)] = scale.shown(palette[static_cast<std::size_t>(e)]);
        std::int64_t cost[256];
        std::int64_t now = 0;
        if (!assigner.assign(palette, assignment.get(), now, second.get()))
            return fine_out_of_memory;
        removal_costs(colors, shown, assignment.get(), second.get(), cost);
        int entries[256];
        int count = 0;
        for (int e = first; e < first + n; ++e)
            if (movable(e))
                entries[count++] = e;
        std::sort(entries, entries + count, [&](int a, int b) { return cost[a] != cost[b] ? cost[a] < cost[b] : a < b; });
        const int moving = std::min(wanted, count);
        bool removed[256] = {};
        for (int k = 0; k < moving; ++k)
            removed[entries[k]] = true;
        // Without the moving entries their colours fall to the next nearest.
        std::unique_ptr<std::int64_t[]> base_error(new (std::nothrow) std::int64_t[size]);
        if (!base_error)
            return fine_out_of_memory;
        for (std::size_t i = 0; i < size; ++i)
            base_error[i] = removed[assignment[i]] ? second[i] : colour_error(colors.list[i], shown[assignment[i]]);
        const int chosen = best_places(moving, base_error.get());
        if (chosen == 0)
            break;
        const Palette kept_palette = palette;
        const std::int64_t kept_error = error;
        std::copy(assignment.get(), assignment.get() + size, kept_assignment.get());
        Palette next = palette;
        for (int k = 0; k < chosen; ++k)
            next[static_cast<std::size_t>(entries[k])] = colour_mean(order[static_cast<std::size_t>(k)]);
        bool kept = false;
        if (!try_palette(next, true, kept) || !lloyd(rules.shift_rounds))
            return fine_out_of_memory;
        if (error < kept_error) {
            ++kept_rounds;
            continue;
        }
        palette = kept_palette;
        error = kept_error;
        std::copy(kept_assignment.get(), kept_assignment.get() + size, assignment.get());
        wanted /= 2;
    }

    // A last round that only fills entries still empty.
    gather(colors, assignment.get(), parts.get(), total);
    Palette next = palette;
    place_empty(total, next);
    if (next != palette) {
        bool kept = false;
        if (!try_palette(next, false, kept))
            return fine_out_of_memory;
        kept_rounds += kept;
    }
    return kept_rounds;
}
