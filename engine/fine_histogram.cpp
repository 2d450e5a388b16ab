// The fine histogram.
#include "engine/fine_histogram.h"

#include <algorithm>
#include <new>

RgbTriple fine_pixel_color(const std::uint8_t* pixel, int pixel_bytes, int black_threshold)
{
    RgbTriple color;
    ColorKey key;
    if (pixel_bytes == 2) {
        key = static_cast<ColorKey>((pixel[0] | (pixel[1] << 8)) & 0x7FFF);
        auto spread = [](unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
        color = RgbTriple{spread(key_red(key)), spread(key_green(key)), spread(key_blue(key))};
    } else {
        color = RgbTriple{pixel[2], pixel[1], pixel[0]};
        key = make_key(color.red, color.green, color.blue);
    }
    if (black_threshold >= 1) {
        const unsigned t = static_cast<unsigned>(std::min(black_threshold, 31));
        if (key_red(key) <= t && key_green(key) <= t && key_blue(key) <= t)
            color = RgbTriple{};
    }
    return color;
}

void fine_row_colors(const std::uint8_t* pixels, int pixel_bytes, int width, int black_threshold, RgbTriple* colors)
{
    if (pixel_bytes != 2 && black_threshold < 1) {
        for (int x = 0; x < width; ++x, pixels += pixel_bytes)
            colors[x] = RgbTriple{pixels[2], pixels[1], pixels[0]};
        return;
    }
    for (int x = 0; x < width; ++x, pixels += pixel_bytes)
        colors[x] = fine_pixel_color(pixels, pixel_bytes, black_threshold);
}

bool FineHistogram::allocate()
{
    if (!cells_)
        cells_.reset(new (std::nothrow) Cell[fine_bucket_count]);
    if (!cells_)
        return false;
    clear();
    return true;
}

void FineHistogram::clear()
{
    std::fill_n(cells_.get(), fine_bucket_count, Cell{});
    pixels_ = 0;
}

bool FineHistogram::add_row(const std::uint8_t* pixels, int pixel_bytes, int width, int black_threshold)
{
    if (width <= 0)
        return true;
    if (pixels_ + static_cast<std::uint64_t>(width) > fine_pixel_limit)
        return false;
    pixels_ += static_cast<std::uint64_t>(width);
    Cell* cells = cells_.get();
    auto count = [cells](const RgbTriple& c) {
        Cell& cell = cells[fine_bucket(c.red, c.green, c.blue)];
        ++cell.count;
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

bool FineHistogram::add_colors(const RgbTriple* colors, int count)
{
    if (count <= 0)
        return true;
    if (pixels_ + static_cast<std::uint64_t>(count) > fine_pixel_limit)
        return false;
    pixels_ += static_cast<std::uint64_t>(count);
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
        color.red = std::uint64_t{cell.count} * base.red + cell.low[0];
        color.green = std::uint64_t{cell.count} * base.green + cell.low[1];
        color.blue = std::uint64_t{cell.count} * base.blue + cell.low[2];
        color.in_spot = mask ? static_cast<std::uint8_t>(spot_bit(*mask, fine_bucket_key(b))) : 1;
    }
    return true;
}
