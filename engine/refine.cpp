// Palette refinement by weighted k-means over the picture's colours.
#include "engine/refine.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

namespace {

// 6-bit entries are multiplied by 4 to compare them with 8-bit colours; other depths are used as
// they are.
int entry_shift(int entry_bits) { return entry_bits == 6 ? 2 : 0; }
int entry_max(int entry_bits) { return entry_bits == 6 ? 63 : 255; }

// The error of one colour against an output value q (8-bit) per channel:
// count * q^2 - 2 * q * sum, summed over the channels.
std::int64_t color_error(const RefineColor& color, int red, int green, int blue)
{
    auto channel = [&](std::uint64_t sum, int q) {
        // The sum of the squared pixel values is left out, as it is the same for every q. The
        // result can be negative, and only differences matter: one pixel of 100 gives -9900 for q
        // = 90 and -10000 for q = 100, exactly the true gap of 100.
        return std::int64_t{color.count} * q * q - 2 * std::int64_t{q} * static_cast<std::int64_t>(sum);
    };
    return channel(color.red, red) + channel(color.green, green) + channel(color.blue, blue);
}

std::int64_t entry_error(const RefineColor& color, const RgbTriple& entry, int shift)
{
    return color_error(color, entry.red << shift, entry.green << shift, entry.blue << shift);
}

// The colour's own mean at the entries' scale, rounded to the nearest value.
std::uint8_t scaled_mean(std::uint64_t sum, std::uint64_t count, int shift, int max)
{
    const std::uint64_t unit = count << shift;
    // Adding half the divisor rounds to nearest. The cap is needed at the top: one pixel of 255 at
    // 6 bits gives (510 + 4) / 8 = 64, which is cut to 63. count must not be 0.
    return static_cast<std::uint8_t>(std::min<std::uint64_t>((2 * sum + unit) / (2 * unit), static_cast<std::uint64_t>(max)));
}

RgbTriple mean_entry(std::uint64_t red, std::uint64_t green, std::uint64_t blue, std::uint64_t count, int shift,
                     int max)
{
    return RgbTriple{scaled_mean(red, count, shift, max), scaled_mean(green, count, shift, max),
                     scaled_mean(blue, count, shift, max)};
}

// Writes indexes into the whole palette, not relative to first. On a tie the lower index stays,
// because only a smaller error replaces it.
void assign_nearest(const Palette& palette, const RefineColor* colors, int size, int first, int n, int shift,
                    std::uint8_t* assignment)
{
    for (int i = 0; i < size; ++i) {
        const RefineColor& color = colors[i];
        std::int64_t best = INT64_MAX;
        int best_index = first;
        for (int e = first; e < first + n; ++e) {
            const std::int64_t d = entry_error(color, palette[static_cast<std::size_t>(e)], shift);
            if (d < best) {
                best = d;
                best_index = e;
            }
        }
        assignment[i] = static_cast<std::uint8_t>(best_index);
    }
}

} // namespace

bool RefineSums::allocate()
{
    // The trailing parentheses zero the cells, on which add_row depends since it only adds. It
    // must not be called before this has returned true.
    cells_.reset(new (std::nothrow) RefineColor[color_key_count]());
    return cells_ != nullptr;
}

void RefineSums::add_row(const std::uint8_t* pixels, int pixel_bytes, int width)
{
    // Rows come in the TARGA layout: a little-endian 15-bit word, or blue,
    // green, red and a skipped fourth byte.
    for (int x = 0; x < width; ++x, pixels += pixel_bytes) {
        RgbTriple value;
        ColorKey key;
        if (pixel_bytes == 2) {
            // The mask drops the top bit of the word, which is not part of the colour and would
            // lead past the cells.
            key = static_cast<ColorKey>((pixels[0] | (pixels[1] << 8)) & 0x7FFF);
            value = key_color(key);
        } else {
            value = RgbTriple{pixels[2], pixels[1], pixels[0]};
            key = make_key(value.red, value.green, value.blue);
        }
        // The key only picks the cell; the sums take the 8-bit values, so a mean of deeper pixels
        // can lie between the 5-bit steps.
        RefineColor& cell = cells_[key];
        ++cell.count;
        cell.red += value.red;
        cell.green += value.green;
        cell.blue += value.blue;
    }
}

bool RefineSums::list(std::unique_ptr<RefineColor[]>& colors, int& size) const
{
    size = 0;
    // The first walk only counts, so that the array can be made to measure before the second walk
    // fills it.
    for (int key = 0; key < color_key_count; ++key)
        size += cells_[static_cast<std::size_t>(key)].count != 0;
    // At least one element is requested, so a picture without colours yields a valid array with
    // size 0 and null means only a failed allocation.
    colors.reset(new (std::nothrow) RefineColor[static_cast<std::size_t>(std::max(size, 1))]);
    if (!colors)
        return false;
    int at = 0;
    for (int key = 0; key < color_key_count; ++key) {
        const RefineColor& cell = cells_[static_cast<std::size_t>(key)];
        if (cell.count == 0)
            continue;
        colors[static_cast<std::size_t>(at)] = cell;
        // The cell's position is its key; add_row does not store it, so it is filled in here. The
        // list comes out in ascending key order.
        colors[static_cast<std::size_t>(at)].key = static_cast<ColorKey>(key);
        ++at;
    }
    return true;
}

bool refinable_method(ReductionMethod method)
{
    return method == ReductionMethod::popularity || method == ReductionMethod::median_cut
        || method == ReductionMethod::biased_median_cut;
}

// The total leaves out the same constant as color_error, so two results are comparable only for
// the same list of colours.
std::int64_t refine_error(const Palette& palette, const RefineColor* colors, int size, const std::uint8_t* assignment,
                          int entry_bits)
{
    const int shift = entry_shift(entry_bits);
    std::int64_t error = 0;
    for (int i = 0; i < size; ++i)
        error += entry_error(colors[i], palette[assignment[i]], shift);
    return error;
}

// Each round moves every entry to the mean of its colours, reassigns the colours and keeps the new
// palette only if the total error falls. Returns the number of rounds kept, or
// refine_out_of_memory; in that case rounds kept earlier remain in the palette.
int refine_palette(const RefineColor* colors, int size, ReductionMethod method, Palette& palette, int first, int n,
                   const RefineRules& rules)
{
    first = std::clamp(first, 0, 256);
    // Clamped after first, so that the range ends at entry 256 at the latest; a negative n becomes
    // 0 and the call does nothing.
    n = std::clamp(n, 0, 256 - first);
    if (!refinable_method(method) || n == 0 || size == 0)
        return 0;
    const int shift = entry_shift(rules.entry_bits);
    const int max = entry_max(rules.entry_bits);
    std::unique_ptr<std::uint8_t[]> assignment(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    std::unique_ptr<std::uint8_t[]> trial(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    std::unique_ptr<int[]> by_error(new (std::nothrow) int[static_cast<std::size_t>(size)]);
    if (!assignment || !trial || !by_error)
        return refine_out_of_memory;
    // A caller's own assignment replaces the nearest search in all rounds. It has to write palette
    // indexes, because they select the sums and the entries below.
    auto assign = [&](const Palette& p, std::uint8_t* out) {
        if (rules.assign)
            rules.assign(p, colors, size, out);
        else
            assign_nearest(p, colors, size, first, n, shift, out);
    };

    assign(palette, assignment.get());
    std::int64_t error = refine_error(palette, colors, size, assignment.get(), rules.entry_bits);
    int kept = 0;
    for (int round = 0; round < rules.max_rounds; ++round) {
        struct Sum {
            std::uint64_t count = 0, red = 0, green = 0, blue = 0;
        };
        Sum sums[256];
        for (int i = 0; i < size; ++i) {
            Sum& s = sums[assignment[static_cast<std::size_t>(i)]];
            s.count += colors[i].count;
            s.red += colors[i].red;
            s.green += colors[i].green;
            s.blue += colors[i].blue;
        }
        // Starting from a copy keeps the entries outside the range, and those without colours, at
        // their old values.
        Palette next = palette;
        int empty = 0;
        for (int e = first; e < first + n; ++e) {
            const Sum& s = sums[e];
            if (s.count == 0) {
                ++empty;
                continue;
            }
            next[static_cast<std::size_t>(e)] = mean_entry(s.red, s.green, s.blue, s.count, shift, max);
        }
        if (empty > 0) {
            // The worst-served colours, worst first, each to one empty entry.
            auto own_error = [&](int i) {
                // Measures with the old palette, which the current assignment belongs to. The mean
                // is taken at 8 bits and the entry scaled up: a mean red of 100 against a 6-bit 24
                // differs by 100 - 96 = 4, and with 10 pixels adds 16 * 10 = 160.
                const RefineColor& c = colors[i];
                const RgbTriple mean = mean_entry(c.red, c.green, c.blue, c.count, 0, 255);
                const RgbTriple& at = palette[assignment[static_cast<std::size_t>(i)]];
                std::int64_t d = 0;
                for (int k : {mean.red - (at.red << shift), mean.green - (at.green << shift),
                              mean.blue - (at.blue << shift)})
                    d += std::int64_t{k} * k;
                return d * c.count;
            };
            std::unique_ptr<std::int64_t[]> errors(new (std::nothrow) std::int64_t[static_cast<std::size_t>(size)]);
            if (!errors)
                return refine_out_of_memory;
            for (int i = 0; i < size; ++i) {
                // The errors are worked out once in advance, as the sort compares the same colour
                // many times.
                by_error[static_cast<std::size_t>(i)] = i;
                errors[static_cast<std::size_t>(i)] = own_error(i);
            }
            // With fewer colours than empty entries, the surplus entries keep their old value.
            const int wanted = std::min(empty, size);
            std::partial_sort(by_error.get(), by_error.get() + wanted, by_error.get() + size, [&](int a, int b) {
                const auto ea = errors[static_cast<std::size_t>(a)], eb = errors[static_cast<std::size_t>(b)];
                // Equal errors are ordered by position, which gives the same choice on every run.
                return ea != eb ? ea > eb : a < b;
            });
            int taken = 0;
            for (int e = first; e < first + n && taken < wanted; ++e) {
                if (sums[e].count != 0)
                    continue;
                const RefineColor& c = colors[by_error[static_cast<std::size_t>(taken++)]];
                next[static_cast<std::size_t>(e)] = mean_entry(c.red, c.green, c.blue, c.count, shift, max);
            }
        }
        int moved = 0;
        for (int e = first; e < first + n; ++e) {
            const RgbTriple& a = palette[static_cast<std::size_t>(e)];
            const RgbTriple& b = next[static_cast<std::size_t>(e)];
            // The largest change of any channel, in the entries' own units, so one step at 6 bits
            // counts as 1.
            moved = std::max({moved, std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
        }
        // An unchanged palette would lead to the same assignment again, so there is nothing more
        // to gain.
        if (moved == 0)
            break;
        assign(next, trial.get());
        const std::int64_t next_error = refine_error(next, colors, size, trial.get(), rules.entry_bits);
        // The trial is dropped before anything is copied, so the caller's palette keeps the better
        // state. Rounding to whole entries, or a caller's assignment, can make a round no
        // improvement.
        if (next_error >= error)
            break;
        palette = next;
        error = next_error;
        // Palette, error and assignment have to change together, since the next round sums the
        // colours by this assignment.
        std::swap(assignment, trial);
        ++kept;
        // A step of 1 or less is still kept but ends the search.
        if (moved <= 1)
            break;
    }
    return kept;
}
