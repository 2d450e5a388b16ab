// Weighted k-means over the fine histogram.
#include "engine/fine_refine.h"

#include "engine/fine_nearest.h"
#include "engine/fine_workers.h"

#include <algorithm>
#include <climits>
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

// Nearest entries of every colour and the error of that mapping.
class Assigner {
public:
    Assigner(const FineColors& colors, int first, int n, Scale scale)
        : colors_(colors), first_(first), n_(n), scale_(scale)
    {
    }

    [[nodiscard]] bool assign(const Palette& palette, std::uint8_t* assignment, std::int64_t& error)
    {
        Palette shown{};
        for (int e = first_; e < first_ + n_; ++e)
            shown[static_cast<std::size_t>(e)] = scale_.shown(palette[static_cast<std::size_t>(e)]);
        if (!nearest_.start(shown, first_, n_))
            return false;
        nearest_.prepare(colors_);
        std::int64_t part_error[max_parts] = {};
        fine_parallel(colors_.size, 4096, [&](int part, std::int64_t begin, std::int64_t end) {
            std::int64_t sum = 0;
            for (std::int64_t i = begin; i < end; ++i) {
                const FineColor& c = colors_.list[static_cast<std::size_t>(i)];
                const FineNearest::Candidates candidates = nearest_.candidates(c.bucket);
                int best = first_;
                std::int64_t best_error = INT64_MAX;
                auto consider = [&](int index) {
                    const std::int64_t d = colour_error(c, shown[static_cast<std::size_t>(index)]);
                    if (d < best_error) {
                        best_error = d;
                        best = index;
                    }
                };
                if (candidates.count == 0)
                    for (int e = first_; e < first_ + n_; ++e)
                        consider(e);
                else
                    for (int k = 0; k < candidates.count; ++k)
                        consider(candidates.indices[k]);
                assignment[i] = static_cast<std::uint8_t>(best);
                sum += best_error;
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
    FineNearest nearest_;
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
    std::unique_ptr<EntrySums[]> parts(new (std::nothrow) EntrySums[256 * max_parts]);
    std::unique_ptr<int[]> order(new (std::nothrow) int[size]);
    std::unique_ptr<std::int64_t[]> gains(new (std::nothrow) std::int64_t[size]);
    if (!assignment || !trial || !parts || !order || !gains)
        return fine_out_of_memory;
    Assigner assigner(colors, first, n, scale);
    std::int64_t error = 0;
    if (!assigner.assign(palette, assignment.get(), error))
        return fine_out_of_memory;

    // An entry that no colour is nearest to goes where it lowers the error
    // most: to the rounded mean of the colour that gains most by it, the
    // next empty entry to the colour that gains next most.
    auto place_empty = [&](const EntrySums* total, Palette& next) {
        int empty = 0;
        for (int e = first; e < first + n; ++e)
            empty += movable(e) && total[e].count == 0;
        if (empty == 0)
            return;
        int candidates = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const FineColor& c = colors.list[i];
            const RgbTriple own = scale.shown(scale.mean(c.red, c.green, c.blue, c.count));
            const RgbTriple at = scale.shown(palette[assignment[i]]);
            const std::int64_t gain = colour_error(c, at) - colour_error(c, own);
            if (gain > 0) {
                gains[i] = gain;
                order[static_cast<std::size_t>(candidates++)] = static_cast<int>(i);
            }
        }
        const int wanted = std::min(empty, candidates);
        std::partial_sort(order.get(), order.get() + wanted, order.get() + candidates, [&](int a, int b) {
            const std::int64_t ga = gains[static_cast<std::size_t>(a)], gb = gains[static_cast<std::size_t>(b)];
            return ga != gb ? ga > gb : a < b;
        });
        int taken = 0;
        for (int e = first; e < first + n && taken < wanted; ++e) {
            if (!movable(e) || total[e].count != 0)
                continue;
            const FineColor& c = colors.list[static_cast<std::size_t>(order[static_cast<std::size_t>(taken++)])];
            next[static_cast<std::size_t>(e)] = scale.mean(c.red, c.green, c.blue, c.count);
        }
    };
    // Tries a palette; keeps it when it lowers the error.
    auto try_palette = [&](const Palette& next, bool& kept) {
        kept = false;
        std::int64_t next_error = 0;
        if (!assigner.assign(next, trial.get(), next_error))
            return false;
        if (next_error < error) {
            palette = next;
            error = next_error;
            std::swap(assignment, trial);
            kept = true;
        }
        return true;
    };

    EntrySums total[256];
    int kept_rounds = 0;
    for (int round = 0; round < rules.max_rounds; ++round) {
        gather(colors, assignment.get(), parts.get(), total);
        Palette next = palette;
        for (int e = first; e < first + n; ++e)
            if (movable(e) && total[e].count != 0)
                next[static_cast<std::size_t>(e)] = scale.mean(total[e].red, total[e].green, total[e].blue, total[e].count);
        place_empty(total, next);
        if (next == palette)
            break;
        bool kept = false;
        if (!try_palette(next, kept))
            return fine_out_of_memory;
        if (!kept)
            break;
        ++kept_rounds;
    }
    // A last round that only fills entries still empty.
    gather(colors, assignment.get(), parts.get(), total);
    Palette next = palette;
    place_empty(total, next);
    if (next != palette) {
        bool kept = false;
        if (!try_palette(next, kept))
            return fine_out_of_memory;
        kept_rounds += kept;
    }
    return kept_rounds;
}
