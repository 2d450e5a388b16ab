// The fine histogram.
#include "engine/fine_histogram.h"

#include <algorithm>
#include <new>

RgbTriple fine_pixel_color(const std::uint8_t* pixel, int pixel_bytes, int black_threshold)
{
    RgbTriple color;
    ColorKey key;
    if (pixel_bytes == 2) {
        // The low byte comes first, and the mask drops the top bit, leaving 5 bits a channel.
        key = static_cast<ColorKey>((pixel[0] | (pixel[1] << 8)) & 0x7FFF);
        // Repeating the top bits at the bottom reaches both ends of the range: 0 stays 0, 16 gives
        // 128 + 4 = 132 and 31 gives 248 + 7 = 255.
        auto spread = [](unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
        color = RgbTriple{spread(key_red(key)), spread(key_green(key)), spread(key_blue(key))};
    } else {
        // The bytes lie in the order blue, green, red; a fourth byte is not read.
        color = RgbTriple{pixel[2], pixel[1], pixel[0]};
        key = make_key(color.red, color.green, color.blue);
    }
    if (black_threshold >= 1) {
        // The threshold is compared with 5-bit channels, and all three must be within it. With 2,
        // a key of (2, 1, 0) turns black while (3, 0, 0) keeps its full colour. From 31 on, every
        // pixel is black.
        const unsigned t = static_cast<unsigned>(std::min(black_threshold, 31));
        if (key_red(key) <= t && key_green(key) <= t && key_blue(key) <= t)
            color = RgbTriple{};
    }
    return color;
}

void fine_row_colors(const std::uint8_t* pixels, int pixel_bytes, int width, int black_threshold, RgbTriple* colors)
{
    // Without 16-bit pixels or a threshold no key is needed; this shorter loop gives the same
    // colours as the general one.
    if (pixel_bytes != 2 && black_threshold < 1) {
        for (int x = 0; x < width; ++x, pixels += pixel_bytes)
            colors[x] = RgbTriple{pixels[2], pixels[1], pixels[0]};
        return;
    }
    for (int x = 0; x < width; ++x, pixels += pixel_bytes)
        colors[x] = fine_pixel_color(pixels, pixel_bytes, black_threshold);
}

// Arrays that already exist are kept, so a repeated call only empties them, and one after a
// failure asks only for what is lacking. The new arrays hold no defined values until clear has
// run.
bool FineHistogram::allocate()
{
    if (!cells_)
        cells_.reset(new (std::nothrow) Cell[fine_bucket_count]);
    if (!exact_)
        exact_.reset(new (std::nothrow) std::uint64_t[exact_slots]);
    if (!cells_ || !exact_)
        return false;
    clear();
    return true;
}

// Both arrays must exist. This is also the only way back to exact counting after an overflow.
void FineHistogram::clear()
{
    std::fill_n(cells_.get(), fine_bucket_count, Cell{});
    std::fill_n(exact_.get(), exact_slots, std::uint64_t{0});
    exact_size_ = 0;
    exact_overflow_ = false;
    pixels_ = 0;
}

void FineHistogram::count_exact(std::uint32_t color, std::uint32_t count)
{
    // Adding 1 keeps black apart from a free slot: black counted 5 times is stored as 1 << 32 | 5,
    // never as 0.
    const std::uint64_t key = std::uint64_t{color + 1} << 32;
    std::uint32_t slot = (color * 2654435761u) >> 16; // exact_slots is 65536
    // Linear probing; the mask wraps the slot because the table size is a power of two. The search
    // ends because at most half of the slots are ever taken.
    for (;; slot = (slot + 1) & (exact_slots - 1)) {
        std::uint64_t& cell = exact_[slot];
        if ((cell & 0xFFFFFFFF00000000u) == key) {
            // The count cannot carry into the colour above it, since callers hold the total to
            // fine_pixel_limit, which is 2^30.
            cell += count;
            return;
        }
        if (cell == 0) {
            // Only a new colour can overflow the table; those already in it go on being counted.
            // From then on the exact counts are incomplete and list uses the buckets.
            if (exact_size_ == fine_exact_limit) {
                exact_overflow_ = true;
                return;
            }
            ++exact_size_;
            cell = key | count;
            return;
        }
    }
}

void FineHistogram::count_exact_colors(const RgbTriple* colors, int count)
{
    // Runs of one colour are counted at once.
    int x = 0;
    while (x < count && !exact_overflow_) {
        const RgbTriple& c = colors[x];
        int run = 1;
        while (x + run < count && colors[x + run] == c)
            ++run;
        count_exact((std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue, static_cast<std::uint32_t>(run));
        x += run;
    }
}

bool FineHistogram::add_row(const std::uint8_t* pixels, int pixel_bytes, int width, int black_threshold)
{
    if (width <= 0)
        return true;
    // Checked before anything is changed, so a refused row leaves the histogram as it was.
    if (pixels_ + static_cast<std::uint64_t>(width) > fine_pixel_limit)
        return false;
    pixels_ += static_cast<std::uint64_t>(width);
    if (!exact_overflow_) {
        if (row_size_ < width) {
            row_.reset(new (std::nothrow) RgbTriple[static_cast<std::size_t>(width)]);
            // A failed allocation records size 0, so that after a clear the next row tries again.
            row_size_ = row_ ? width : 0;
        }
        if (!row_) {
            exact_overflow_ = true; // the buckets alone then
        } else {
            fine_row_colors(pixels, pixel_bytes, width, black_threshold, row_.get());
            count_exact_colors(row_.get(), width);
        }
    }
    // The buckets are counted even while the exact colours suffice, because an overflow in a later
    // row must find them complete.
    Cell* cells = cells_.get();
    auto count = [cells](const RgbTriple& c) {
        Cell& cell = cells[fine_bucket(c.red, c.green, c.blue)];
        ++cell.count;
        // Each pixel adds at most 3, so 2^30 pixels give at most 3221225472, which still fits 32
        // bits.
        cell.low[0] += c.red & 3u;
        cell.low[1] += c.green & 3u;
        cell.low[2] += c.blue & 3u;
    };
    if (pixel_bytes != 2 && black_threshold < 1) {
        for (int x = 0; x < width; ++x, pixels += pixel_bytes)
            count(RgbTriple{pixels[2], pixels[1], pixels[0]});
    } else {
        for (int x = 0; x < width; ++x, pixels += pixel_bytes)
            count(fine_pixel_color(pixels, pixel_bytes, black_threshold));
    }
    return true;
}

// The colours are taken as they are, with no threshold applied. The limit is tested first here
// too.
bool FineHistogram::add_colors(const RgbTriple* colors, int count)
{
    if (count <= 0)
        return true;
    if (pixels_ + static_cast<std::uint64_t>(count) > fine_pixel_limit)
        return false;
    pixels_ += static_cast<std::uint64_t>(count);
    count_exact_colors(colors, count);
    for (int i = 0; i < count; ++i) {
        const RgbTriple& c = colors[i];
        Cell& cell = cells_[fine_bucket(c.red, c.green, c.blue)];
        ++cell.count;
        cell.low[0] += c.red & 3u;
        cell.low[1] += c.green & 3u;
        cell.low[2] += c.blue & 3u;
    }
    return true;
}

bool FineHistogram::add(const FineHistogram& other)
{
    if (pixels_ + other.pixels_ > fine_pixel_limit)
        return false;
    pixels_ += other.pixels_;
    // The other table lacks some colours once it has overflowed, so the union could not be exact
    // either.
    if (other.exact_overflow_)
        exact_overflow_ = true;
    // Each slot is unpacked and inserted anew, so colours common to both are counted once as
    // distinct. If the union passes fine_exact_limit, the loop stops and the bucket sums below
    // carry the result.
    for (int slot = 0; slot < exact_slots && !exact_overflow_; ++slot)
        if (const std::uint64_t cell = other.exact_[static_cast<std::size_t>(slot)]; cell != 0)
            count_exact(static_cast<std::uint32_t>((cell >> 32) - 1), static_cast<std::uint32_t>(cell & 0xFFFFFFFF));
    for (int b = 0; b < fine_bucket_count; ++b) {
        Cell& cell = cells_[static_cast<std::size_t>(b)];
        const Cell& more = other.cells_[static_cast<std::size_t>(b)];
        cell.count += more.count;
        for (int c = 0; c < 3; ++c)
            cell.low[c] += more.low[c];
    }
    return true;
}

bool FineHistogram::list(FineColors& colors, const SpotMask* mask) const
{
    if (!exact_overflow_) {
        // An empty histogram gives a valid array with size 0.
        colors.list.reset(new (std::nothrow) FineColor[static_cast<std::size_t>(std::max(exact_size_, 1))]);
        colors.size = 0;
        if (!colors.list)
            return false;
        for (int slot = 0; slot < exact_slots; ++slot) {
            const std::uint64_t cell = exact_[static_cast<std::size_t>(slot)];
            if (cell == 0)
                continue;
            const auto value = static_cast<std::uint32_t>((cell >> 32) - 1);
            const std::uint32_t count = static_cast<std::uint32_t>(cell & 0xFFFFFFFF);
            const unsigned red = value >> 16, green = (value >> 8) & 255, blue = value & 255;
            FineColor& color = colors.list[static_cast<std::size_t>(colors.size++)];
            color.bucket = fine_bucket(red, green, blue);
            color.count = count;
            // The sums need 64 bits: 2^30 pixels of value 255 go far beyond 32.
            color.red = std::uint64_t{count} * red;
            color.green = std::uint64_t{count} * green;
            color.blue = std::uint64_t{count} * blue;
            color.in_spot = mask ? static_cast<std::uint8_t>(spot_bit(*mask, make_key(red, green, blue))) : 1;
        }
        // Dividing gives back the exact channels, since each sum is the count times one value; the
        // count is never 0 here.
        auto value_of = [](const FineColor& c) {
            return ((c.red / c.count) << 16) | ((c.green / c.count) << 8) | (c.blue / c.count);
        };
        // Slots follow the hash and the order of insertion. Sorting by value, which no two entries
        // share, makes the list depend on the colours alone.
        std::sort(colors.list.get(), colors.list.get() + colors.size,
                  [&](const FineColor& a, const FineColor& b) { return value_of(a) < value_of(b); });
        return true;
    }
    int size = 0;
    for (int b = 0; b < fine_bucket_count; ++b)
        size += cells_[static_cast<std::size_t>(b)].count != 0;
    colors.list.reset(new (std::nothrow) FineColor[static_cast<std::size_t>(std::max(size, 1))]);
    colors.size = 0;
    if (!colors.list)
        return false;
    for (std::uint32_t b = 0; b < fine_bucket_count; ++b) {
        const Cell& cell = cells_[b];
        if (cell.count == 0)
            continue;
        const RgbTriple base = fine_bucket_base(b);
        FineColor& color = colors.list[static_cast<std::size_t>(colors.size++)];
        color.bucket = b;
        color.count = cell.count;
        // Two pixels of red 101 and 103 share base 100 and have low bits 1 + 3, so the sum is 2 *
        // 100 + 4 = 204 and the mean 102.
        color.red = std::uint64_t{cell.count} * base.red + cell.low[0];
        color.green = std::uint64_t{cell.count} * base.green + cell.low[1];
        color.blue = std::uint64_t{cell.count} * base.blue + cell.low[2];
        color.in_spot = mask ? static_cast<std::uint8_t>(spot_bit(*mask, fine_bucket_key(b))) : 1;
    }
    return true;
}
