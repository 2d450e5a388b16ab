// The scaling passes of tgafit.
#include "tools/scaler/scaler.h"

#include <algorithm>
#include <cstring>

namespace {

// Channel values of one pixel in 8-bit units (a 5-bit channel c counts as c * 8).
struct Channels {
    // Blue comes first, as in the pixel bytes, because load_channels fills the members by
    // position.
    int blue;
    int green;
    int red;
    friend bool operator==(const Channels&, const Channels&) = default;
};

// Shifting a 5-bit channel up by 3 makes 31 into 248, not 255, so 16-bit white turns slightly grey
// in a 24-bit output. Bit 15 and the fourth byte are dropped.
Channels load_channels(const std::uint8_t* pixel, int pixel_bytes)
{
    if (pixel_bytes == 2) {
        unsigned word = pixel[0] | (pixel[1] << 8);
        return Channels{static_cast<int>((word & 31) << 3), static_cast<int>(((word >> 5) & 31) << 3),
                        static_cast<int>(((word >> 10) & 31) << 3)};
    }
    return Channels{pixel[0], pixel[1], pixel[2]};
}

// Expects channels of 0 to 255: a larger value would spill into the neighbouring 5-bit field. For
// 16 bits the low three bits are cut off, which exactly undoes the shift in load_channels.
void store_channels(std::uint8_t* pixel, int pixel_bytes, unsigned blue, unsigned green, unsigned red)
{
    if (pixel_bytes == 2) {
        unsigned word = ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
        pixel[0] = static_cast<std::uint8_t>(word);
        pixel[1] = static_cast<std::uint8_t>(word >> 8);
        return;
    }
    pixel[0] = static_cast<std::uint8_t>(blue);
    pixel[1] = static_cast<std::uint8_t>(green);
    pixel[2] = static_cast<std::uint8_t>(red);
    if (pixel_bytes == 4)
        pixel[3] = 0;
}

// The channels of a pixel in its own units: 5-bit fields for 16 bits, bytes otherwise.
struct RawChannels {
    // Blue, green, red, the order in which load_raw and store_raw place them.
    int c[3];
};

RawChannels load_raw(const std::uint8_t* pixel, int pixel_bytes)
{
    if (pixel_bytes == 2) {
        int word = pixel[0] | (pixel[1] << 8);
        return RawChannels{{word & 31, (word >> 5) & 31, (word >> 10) & 31}};
    }
    return RawChannels{{pixel[0], pixel[1], pixel[2]}};
}

// The fields are not masked, so for 16-bit pixels each value must lie within 0 to 31.
void store_raw(std::uint8_t* pixel, int pixel_bytes, const int* c)
{
    if (pixel_bytes == 2) {
        int word = c[0] | (c[1] << 5) | (c[2] << 10);
        pixel[0] = static_cast<std::uint8_t>(word);
        pixel[1] = static_cast<std::uint8_t>(word >> 8);
        return;
    }
    pixel[0] = static_cast<std::uint8_t>(c[0]);
    pixel[1] = static_cast<std::uint8_t>(c[1]);
    pixel[2] = static_cast<std::uint8_t>(c[2]);
    if (pixel_bytes == 4)
        pixel[3] = 0;
}

// Horizontal averaging for shrinking: output pixel x is the mean of the source pixels from
// x_table[x] up to, but not including, x_table[x + 1]. The source pixel size is a template
// parameter so that the inner loop steps by a constant.
template <int SourceBytes>
void average_ranges(const std::uint8_t* row, const ScaleTables& tables, std::uint8_t* out, int output_bytes)
{
    // The last entry closes the final range and stands for no pixel of its own.
    const int count = static_cast<int>(tables.x_table.size()) - 1;
    for (int x = 0; x < count; ++x) {
        int first = tables.x_table[static_cast<std::size_t>(x)];
        // A range is never empty; single precision could only make it so at an exact boundary.
        int end = std::max(first + 1, tables.x_table[static_cast<std::size_t>(x) + 1]);
        std::uint32_t blue = 0, green = 0, red = 0;
        const std::uint8_t* p = row + static_cast<std::size_t>(first) * SourceBytes;
        for (int j = first; j < end; ++j, p += SourceBytes) {
            Channels c = load_channels(p, SourceBytes);
            blue += static_cast<std::uint32_t>(c.blue);
            green += static_cast<std::uint32_t>(c.green);
            red += static_cast<std::uint32_t>(c.red);
        }
        // The divider for this range size, prepared in scale_tables; index 0 is not reached,
        // because a range holds at least one pixel.
        const ScaleDivider& divide = tables.x_dividers[static_cast<std::size_t>(end - first)];
        store_channels(out + static_cast<std::size_t>(x) * output_bytes, output_bytes, divide(blue), divide(green),
                       divide(red));
    }
}

} // namespace

// Tries the full file width first and falls back to the full height when the picture would be too
// tall. A source of 400 x 800 in a file of 200 x 200 would need 400 rows, so it becomes 100 x 200
// with 50 blank columns on each side. All sizes must be at least 1, as they are divided by.
ScaleFrame scale_frame(int source_width, int source_height, int file_width, int file_height, bool keep_aspect)
{
    ScaleFrame frame;
    frame.picture_width = file_width;
    frame.picture_height = file_height;
    // The margins keep their defaults of 0.
    if (!keep_aspect)
        return frame;
    const float w = static_cast<float>(source_width), h = static_cast<float>(source_height);
    float sx = w / static_cast<float>(file_width);
    const float aspect = w / h;
    float w1 = static_cast<float>(static_cast<int>(w / sx));
    // A picture much wider than high could round to no rows at all; it keeps one.
    float h1 = std::max(1.0f, static_cast<float>(static_cast<int>(w1 / aspect)));
    float sy;
    // Too tall: the height is now fixed and the width follows from it, so sx must be computed
    // again.
    if (h1 > static_cast<float>(file_height)) {
        sy = h / static_cast<float>(file_height);
        w1 = std::max(1.0f, static_cast<float>(static_cast<int>(static_cast<float>(file_height) * aspect)));
        sx = w / w1;
    } else {
        sy = h / h1;
    }
    // Truncated single-precision quotients can miss the intended size; the clamp keeps the picture
    // within 1 and the file size, so no margin turns negative.
    frame.picture_width = std::clamp(static_cast<int>(w / sx), 1, file_width);
    frame.picture_height = std::clamp(static_cast<int>(h / sy), 1, file_height);
    frame.margin_left = (file_width - frame.picture_width) / 2;
    // Taking the remainder rather than halving again makes margins and picture add up to the file
    // width exactly; a spare of 1 splits into 0 and 1.
    frame.margin_right = file_width - frame.picture_width - frame.margin_left;
    frame.margin_top = (file_height - frame.picture_height) / 2;
    frame.margin_bottom = file_height - frame.picture_height - frame.margin_top;
    return frame;
}

// Shrinking 10 pixels to 4 gives a ratio of 2.5 and the x_table 0, 2, 5, 7, 10, so the ranges hold
// 2, 3, 2 and 3 pixels. The y_table for the same sizes is 2, 5, 7, 10, without a leading 0, since
// it holds the ends of the groups. The picture sizes must not be 0.
ScaleTables scale_tables(int source_width, int source_height, int picture_width, int picture_height)
{
    ScaleTables tables;
    tables.ratio_x = static_cast<float>(source_width) / static_cast<float>(picture_width);
    tables.ratio_y = static_cast<float>(source_height) / static_cast<float>(picture_height);
    tables.x_table.resize(static_cast<std::size_t>(picture_width) + 1);
    // Capping at the last source pixel keeps each start inside the row, even when average_ranges
    // widens an empty range to one pixel.
    for (int x = 0; x < picture_width; ++x)
        tables.x_table[static_cast<std::size_t>(x)] =
            std::min(source_width - 1, static_cast<int>(static_cast<float>(x) * tables.ratio_x));
    tables.x_table[static_cast<std::size_t>(picture_width)] =
        std::min(source_width, static_cast<int>(static_cast<float>(picture_width) * tables.ratio_x));
    tables.y_table.resize(static_cast<std::size_t>(picture_height));
    for (int y = 0; y < picture_height; ++y)
        tables.y_table[static_cast<std::size_t>(y)] =
            std::min(source_height, static_cast<int>(static_cast<float>(y + 1) * tables.ratio_y));

    // Starts at 1 because average_ranges raises an empty range to that size.
    int widest = 1;
    for (int x = 0; x < picture_width; ++x)
        widest = std::max(widest, tables.x_table[static_cast<std::size_t>(x) + 1] - tables.x_table[static_cast<std::size_t>(x)]);
    tables.x_dividers.resize(static_cast<std::size_t>(widest) + 1);
    // The limit is the largest sum a range can reach, 255 for each of its pixels.
    for (int size = 1; size <= widest; ++size)
        tables.x_dividers[static_cast<std::size_t>(size)] =
            ScaleDivider(static_cast<std::uint32_t>(size), 255u * static_cast<std::uint32_t>(size));
    return tables;
}

// Needs position < count and count no larger than the table; the result is then at least 1, so
// callers that advance by it make progress. In 0, 0, 1, 1, 2 with a count of 4, the run from
// position 2 is 2 long.
int scale_run_length(const std::vector<int>& table, int position, int count)
{
    int end = position + 1;
    const int value = table[static_cast<std::size_t>(position)];
    while (end < count && table[static_cast<std::size_t>(end)] == value)
        ++end;
    return end - position;
}

// 16-bit pixels need three sums each though they have two bytes; the others get one sum per byte,
// the fourth included.
ScaleRowSums::ScaleRowSums(int width, int pixel_bytes)
    : width_(width), pixel_bytes_(pixel_bytes),
      sums_(static_cast<std::size_t>(width) * (pixel_bytes == 2 ? 3 : static_cast<std::size_t>(pixel_bytes)), 0)
{
}

// Must come before the first row of each group, or the previous group's rows would enter the mean.
void ScaleRowSums::clear()
{
    std::fill(sums_.begin(), sums_.end(), 0);
    count_ = 0;
}

// Expects a full row of width pixels. The 32-bit sums have ample room: 65535 rows of 255 reach
// about 16.7 million.
void ScaleRowSums::add(const std::uint8_t* row)
{
    ++count_;
    if (pixel_bytes_ == 2) {
        // One run of sums per channel: blue, then green, then red.
        std::uint32_t* blue = sums_.data();
        std::uint32_t* green = blue + width_;
        std::uint32_t* red = green + width_;
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t word = row[2 * x] | (static_cast<std::uint32_t>(row[2 * x + 1]) << 8);
            blue[x] += word & 31;
            green[x] += (word >> 5) & 31;
            red[x] += (word >> 10) & 31;
        }
        return;
    }
    // Byte channels: one sum per byte, a loop the compiler can widen.
    std::uint32_t* sums = sums_.data();
    const std::size_t bytes = sums_.size();
    for (std::size_t b = 0; b < bytes; ++b)
        sums[b] += row[b];
}

void ScaleRowSums::mean(std::uint8_t* out)
{
    // With no rows added the sums are all zero, and a count of 1 yields a zero row instead of a
    // division by zero.
    const std::uint32_t count = count_ == 0 ? 1 : count_;
    const std::size_t values = sums_.size();
    const std::uint32_t* sums = sums_.data();
    // 16-bit pixels: the channel means first, then packed into words.
    std::uint8_t* means = out;
    // The unpacked means take three bytes per pixel and would overrun the two-byte pixels of out,
    // so they get a buffer of their own.
    if (pixel_bytes_ == 2) {
        channel_means_.resize(values);
        means = channel_means_.data();
    }
    const ScaleDivider divide(count, 255u * count);
    // One row needs no division, and it must not reach the multiply: the multiplier for 1 is 2^32,
    // which the cast to 32 bits would turn into 0.
    if (count == 1) {
        for (std::size_t b = 0; b < values; ++b)
            means[b] = static_cast<std::uint8_t>(sums[b]);
    } else if (divide.exact()) {
        // 32 x 32-bit products: a loop the compiler can widen.
        const auto multiplier = static_cast<std::uint32_t>(divide.multiplier());
        // For three rows the multiplier is 1431655766, and a sum of 500 gives 166, the same as 500
        // / 3 rounded down.
        for (std::size_t b = 0; b < values; ++b)
            means[b] = static_cast<std::uint8_t>((std::uint64_t{sums[b]} * multiplier) >> 32);
    } else {
        // Groups of more than 4104 rows land here, as 255 * count * count then passes 2^32.
        for (std::size_t b = 0; b < values; ++b)
            means[b] = static_cast<std::uint8_t>(sums[b] / count);
    }
    // The three runs of means are gathered back into pixels; a mean of 5-bit values stays within
    // 31, as store_raw requires.
    if (pixel_bytes_ == 2) {
        for (int x = 0; x < width_; ++x) {
            const int value[3] = {means[x], means[width_ + x], means[2 * width_ + x]};
            store_raw(out + x * 2, 2, value);
        }
    } else if (pixel_bytes_ == 4) {
        // The fourth byte was averaged along with the colours to keep the loops simple; here it is
        // overwritten.
        for (int x = 0; x < width_; ++x)
            out[x * 4 + 3] = 0;
    }
}

// The step is the difference divided by k, rounded towards zero, so the values never pass next.
// From 10 to 20 with k = 3 the rows are 10, 13 and 16, and 20 itself is left to the following
// group. A difference smaller than k gives a step of 0 and repeats current.
void scale_interpolate_row(const std::uint8_t* current, const std::uint8_t* next, int k, int t, int width,
                           int pixel_bytes, std::uint8_t* out)
{
    for (int x = 0; x < width; ++x) {
        const std::size_t at = static_cast<std::size_t>(x) * pixel_bytes;
        // Works in the pixel's own units, so 16-bit results fit their 5-bit fields without another
        // rounding.
        const RawChannels from = load_raw(current + at, pixel_bytes);
        const RawChannels to = load_raw(next + at, pixel_bytes);
        const bool equal = from.c[0] == to.c[0] && from.c[1] == to.c[1] && from.c[2] == to.c[2];
        // The copy takes the pixel whole, including bit 15 or the fourth byte; the horizontal pass
        // drops those later.
        if (k == 1 || equal) {
            std::memcpy(out + at, current + at, static_cast<std::size_t>(pixel_bytes));
            continue;
        }
        int value[3];
        for (int c = 0; c < 3; ++c)
            value[c] = from.c[c] + t * ((to.c[c] - from.c[c]) / k);
        store_raw(out + at, pixel_bytes, value);
    }
}

void scale_row_average(const std::uint8_t* row, int source_width, int source_bytes, const ScaleTables& tables,
                       std::uint8_t* out, int output_bytes)
{
    const int count = static_cast<int>(tables.x_table.size()) - 1;
    // The same test as in the vertical pass, but on the width: a picture can shrink in one
    // direction and grow in the other.
    if (tables.ratio_x >= 1.0f) {
        switch (source_bytes) {
        case 2: average_ranges<2>(row, tables, out, output_bytes); break;
        case 3: average_ranges<3>(row, tables, out, output_bytes); break;
        default: average_ranges<4>(row, tables, out, output_bytes); break;
        }
        return;
    }
    // Enlarging: each source pixel serves a run of output positions, stepping
    // towards its right-hand neighbour.
    for (int c = 0; c < count;) {
        // Passing count leaves the closing entry out of the last run.
        const int m = scale_run_length(tables.x_table, c, count);
        const int j = tables.x_table[static_cast<std::size_t>(c)];
        const Channels from = load_channels(row + static_cast<std::size_t>(j) * source_bytes, source_bytes);
        std::uint8_t* at = out + static_cast<std::size_t>(c) * output_bytes;
        // The last source pixel has no right-hand neighbour; it stands in for one, which makes its
        // run flat.
        Channels to = from;
        if (j + 1 < source_width)
            to = load_channels(row + static_cast<std::size_t>(j + 1) * source_bytes, source_bytes);
        if (m == 1 || to == from) {
            for (int t = 0; t < m; ++t, at += output_bytes)
                store_channels(at, output_bytes, static_cast<unsigned>(from.blue), static_cast<unsigned>(from.green),
                               static_cast<unsigned>(from.red));
        } else {
            // Steps are signed and rounded towards zero: 0 to 100 over four pixels gives 0, 25,
            // 50, 75. With 16-bit sources the 8-bit units leave room between neighbouring levels:
            // 80 to 88 gives 80, 82, 84, 86 in a 24-bit output.
            const int step_blue = (to.blue - from.blue) / m;
            const int step_green = (to.green - from.green) / m;
            const int step_red = (to.red - from.red) / m;
            for (int t = 0; t < m; ++t, at += output_bytes)
                store_channels(at, output_bytes, static_cast<unsigned>(from.blue + t * step_blue),
                               static_cast<unsigned>(from.green + t * step_green),
                               static_cast<unsigned>(from.red + t * step_red));
        }
        // The run length is at least 1, so the loop always ends.
        c += m;
    }
}

// One table lookup per output pixel serves both directions: when enlarging, equal entries in
// x_table repeat the source pixel.
void scale_row_pick(const std::uint8_t* row, int source_bytes, const ScaleTables& tables, std::uint8_t* out,
                    int output_bytes)
{
    const int count = static_cast<int>(tables.x_table.size()) - 1;
    for (int x = 0; x < count; ++x) {
        const Channels c =
            load_channels(row + static_cast<std::size_t>(tables.x_table[static_cast<std::size_t>(x)]) * source_bytes,
                          source_bytes);
        // Going through the channels even when both depths match clears bit 15 or the fourth byte,
        // so the output layout is the same as with averaging.
        store_channels(out + static_cast<std::size_t>(x) * output_bytes, output_bytes, static_cast<unsigned>(c.blue),
                       static_cast<unsigned>(c.green), static_cast<unsigned>(c.red));
    }
}
