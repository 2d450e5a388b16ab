// The fine histogram: the picture's colours in buckets of 4 x 4 x 4 8-bit
// values (6 bits a channel, 262144 buckets), each with its pixel count and the
// sums of its pixels' own 8-bit channels, so that a mean is the pixels' mean
// and not the bottom of a bucket. While the pictures have at most
// fine_exact_limit distinct colours it also keeps them exactly, and lists
// those instead of the buckets. It may gather the pixels of several pictures
// (a palette shared by all of them).
#pragma once

#include "engine/color_types.h"

#include <cstdint>
#include <memory>

constexpr int fine_bucket_count = 1 << 18;
// Most pixels one histogram takes in all, so that no sum can wrap.
constexpr std::uint64_t fine_pixel_limit = std::uint64_t{1} << 30;
// Most distinct colours kept exactly.
constexpr int fine_exact_limit = 32768;

constexpr std::uint32_t fine_bucket(unsigned red, unsigned green, unsigned blue)
{
    return ((red >> 2) << 12) | ((green >> 2) << 6) | (blue >> 2);
}
// The lowest 8-bit value of each channel in a bucket.
constexpr RgbTriple fine_bucket_base(std::uint32_t bucket)
{
    return RgbTriple{static_cast<std::uint8_t>(((bucket >> 12) & 63) << 2),
                     static_cast<std::uint8_t>(((bucket >> 6) & 63) << 2), static_cast<std::uint8_t>((bucket & 63) << 2)};
}
// The 15-bit key all colours of a bucket have.
constexpr ColorKey fine_bucket_key(std::uint32_t bucket)
{
    const RgbTriple base = fine_bucket_base(bucket);
    return make_key(base.red, base.green, base.blue);
}

// The 8-bit colour a pixel of a TARGA row stands for: the bytes of a 24- or
// 32-bit pixel; a 16-bit pixel's 5-bit channels spread over 0 ... 255
// (v << 3 | v >> 2, so 31 is 255). With black_threshold >= 1 a pixel whose
// 15-bit key the threshold turns black is black.
RgbTriple fine_pixel_color(const std::uint8_t* pixel, int pixel_bytes, int black_threshold);
// A whole row of them.
void fine_row_colors(const std::uint8_t* pixels, int pixel_bytes, int width, int black_threshold, RgbTriple* colors);

// One occupied bucket (or one exact colour): its pixels and the sums of
// their channels.
struct FineColor {
    std::uint32_t bucket = 0;
    std::uint32_t count = 0;
    std::uint64_t red = 0;
    std::uint64_t green = 0;
    std::uint64_t blue = 0;
    std::uint8_t in_spot = 1; // the bucket's 15-bit key is a spot colour
};

// The occupied buckets, in bucket order, or the exact colours in order of
// their value (red, green, blue from the most significant byte).
struct FineColors {
    std::unique_ptr<FineColor[]> list;
    int size = 0;
};

class FineHistogram {
public:
    // The buckets, all empty; false when memory is short.
    [[nodiscard]] bool allocate();
    bool allocated() const { return cells_ != nullptr; }
    void clear();
    // Counts a row of TARGA pixels (2, 3 or 4 bytes each). False, counting
    // nothing, when the histogram would pass fine_pixel_limit pixels.
    [[nodiscard]] bool add_row(const std::uint8_t* pixels, int pixel_bytes, int width, int black_threshold);
    [[nodiscard]] bool add_colors(const RgbTriple* colors, int count);
    // Adds another picture's histogram; false (nothing added) past the limit.
    [[nodiscard]] bool add(const FineHistogram& other);
    std::uint64_t pixels() const { return pixels_; }
    // The exact colours while there are few enough, else the occupied
    // buckets; a colour's in_spot is its key's bit in mask (all 1 without a
    // mask). False when memory is short.
    [[nodiscard]] bool list(FineColors& colors, const SpotMask* mask = nullptr) const;

private:
    // Count and, per channel, the sum of the two bits below the bucket's
    // base, which with the count gives the whole sum.
    struct Cell {
        std::uint32_t count;
        std::uint32_t low[3];
    };
    void count_exact(std::uint32_t color, std::uint32_t count);
    void count_exact_colors(const RgbTriple* colors, int count);

    std::unique_ptr<Cell[]> cells_;
    std::uint64_t pixels_ = 0;
    // Open addressing: a slot holds (colour + 1) << 32 | count, 0 when free.
    static constexpr int exact_slots = 2 * fine_exact_limit;
    std::unique_ptr<std::uint64_t[]> exact_;
    int exact_size_ = 0;
    bool exact_overflow_ = false;
    std::unique_ptr<RgbTriple[]> row_; // a row's colours for the exact count
    int row_size_ = 0;
};
