// The nuvekq quantizer: every stage from the histogram to the mapping table.
#include "tools/quantizer/quantizer.h"

#include "tools/quantizer/quantizer_errors.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Reduces a true-colour picture to a palette and a table that turns each colour key into a palette
// index. Pixels are counted per key in a ColorTable, the non-zero cells become a ColorList, and
// popularity or median cut fills the palette from that list. build_mapping_table then writes
// indices over the counts in the same table, so counting and listing must be finished first. The
// palette must also be in its final order by then, because a later sort would leave the stored
// indices pointing at other colours.
int floor_divide(int a, int b)
{
    int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Neighbouring pixels often share a colour; counting even and odd pixels in
// two tables keeps one increment from waiting on the last.
template <int PixelBytes>
void count_row(const std::uint8_t* pixels, int width, ColorCell* even, ColorCell* odd)
{
    int x = 0;
    for (; x + 1 < width; x += 2, pixels += 2 * PixelBytes) {
        ++even[targa_pixel_key(pixels, PixelBytes)];
        ++odd[targa_pixel_key(pixels + PixelBytes, PixelBytes)];
    }
    // An odd width leaves one pixel at an even position: with width 5 the pairs start at 0 and 2,
    // and pixel 4 is counted here.
    if (x < width)
        ++even[targa_pixel_key(pixels, PixelBytes)];
}

} // namespace

// Returns 0 or a negative result code. The counts of even pixels go straight into the table, on
// top of what it holds, so it must come in zeroed.
int build_quantizer_histogram(const QuantizerInput& input, ColorTable& table)
{
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[input.row_bytes]);
    // The trailing parentheses zero the counters; without them the final sum would add garbage.
    std::unique_ptr<ColorCell[]> odd(new (std::nothrow) ColorCell[color_key_count]());
    if (!row || !odd)
        return quantizer_no_memory;
    ColorCell* even = &table.cell(0);
    for (int y = 0; y < input.height(); ++y) {
        const std::uint8_t* pixels = picture_row(input, y, row.get());
        if (pixels == nullptr)
            return quantizer_read_error;
        // Choosing the instance once per row makes the pixel size a constant inside the counting
        // loop. Any size other than 2 or 3 is read as 4 bytes.
        switch (input.pixel_bytes) {
        case 2:
            count_row<2>(pixels, input.width(), even, odd.get());
            break;
        case 3:
            count_row<3>(pixels, input.width(), even, odd.get());
            break;
        default:
            count_row<4>(pixels, input.width(), even, odd.get());
            break;
        }
    }
    // Only after this sum does the table hold full counts, so an early return above leaves it
    // partial.
    for (int key = 0; key < color_key_count; ++key)
        even[key] += odd[static_cast<std::size_t>(key)];
    return 0;
}

// Counts the keys in use, not pixels. It is right only while the table holds counts, so it must
// run before build_mapping_table.
int count_image_colors(const ColorTable& table)
{
    int colors = 0;
    for (int key = 0; key < color_key_count; ++key)
        colors += table.cell(static_cast<ColorKey>(key)) != 0;
    return colors;
}

// More distinct colours allow a wider tolerance: 999 gives 0, 1000 gives 1, 3499 gives 2. As
// popularity_palette treats 1 like 0, automatic merging starts at 2200 colours.
int automatic_combine_value(int image_colors)
{
    if (image_colors < 1000)
        return 0;
    if (image_colors < 2200)
        return 1;
    if (image_colors < 3500)
        return 2;
    if (image_colors < 5000)
        return 3;
    return 4;
}

int build_color_list(const ColorTable& table, ColorList& list)
{
    int size = count_image_colors(table);
    // At least one node is allocated, so a table without colours yields a valid empty list instead
    // of a null pointer.
    list.nodes.reset(new (std::nothrow) ColorNode[static_cast<std::size_t>(std::max(size, 1))]);
    if (!list.nodes)
        return quantizer_no_memory;
    list.size = 0;
    // Keys that differ only in bit 14 become neighbours: 0, 0x4000, 1, 0x4001 and so on. The order
    // matters to popularity_palette, where it decides which of several equally frequent colours
    // stay.
    for (int c = 0; c < 0x4000; ++c) {
        for (int key : {c, c | 0x4000}) {
            ColorCell count = table.cell(static_cast<ColorKey>(key));
            if (count == 0)
                continue;
            ColorNode& node = list.nodes[static_cast<std::size_t>(list.size++)];
            node.key = static_cast<ColorKey>(key);
            node.red = six_bit(key_red(node.key));
            node.green = six_bit(key_green(node.key));
            node.blue = six_bit(key_blue(node.key));
            node.count = count;
        }
    }
    return 0;
}

namespace {

// A ranked candidate for the palette; after merges its count is a weighted mean, no longer a
// number of pixels.
struct PopularEntry {
    std::uint32_t count = 0;
    std::uint8_t red = 0, green = 0, blue = 0;
};

// The two colours are averaged with the larger count weighing w times the
// smaller, w = larger / smaller; the count becomes the same weighted mean.
void merge_into(PopularEntry& entry, const ColorNode& node)
{
    bool entry_bigger = entry.count >= node.count;
    std::uint64_t big_count = entry_bigger ? entry.count : node.count;
    std::uint64_t small_count = entry_bigger ? node.count : entry.count;
    // With counts 9 and 4, w is 2, so blues 30 and 12 become (2 * 30 + 12) / 3 = 24 and the new
    // count is 22 / 3 = 7. The products need 64 bits, as w times a count can pass 32.
    std::uint64_t w = big_count / std::max<std::uint64_t>(small_count, 1);
    auto mix = [&](std::uint8_t entry_value, std::uint8_t node_value) {
        std::uint64_t big = entry_bigger ? entry_value : node_value;
        std::uint64_t small = entry_bigger ? node_value : entry_value;
        return static_cast<std::uint8_t>((w * big + small) / (w + 1));
    };
    entry.red = mix(entry.red, node.red);
    entry.green = mix(entry.green, node.green);
    entry.blue = mix(entry.blue, node.blue);
    entry.count = static_cast<std::uint32_t>((w * big_count + small_count) / (w + 1));
}

// The match region is a cube around the entry, whose centre moves whenever merge_into changes the
// entry.
bool within(const PopularEntry& entry, const ColorNode& node, int tolerance)
{
    return std::abs(node.red - entry.red) <= tolerance && std::abs(node.green - entry.green) <= tolerance
        && std::abs(node.blue - entry.blue) <= tolerance;
}

} // namespace

// Runs once over the list and returns the number of merges. Slots that no colour reached are
// written as black.
int popularity_palette(const ColorList& list, int colours, bool combine_on, int combine_value,
                       QuantizerPalette& palette)
{
    const int n = std::clamp(colours, 1, 256);
    // Tolerance 0 can only match an exact duplicate, and the list has none.
    const int tolerance = combine_value == 1 ? 0 : combine_value;
    const bool combining = combine_on && tolerance > 0;
    std::array<PopularEntry, 256> popular{};
    int filled = 0;
    std::uint32_t min_count = 0;
    int combines = 0;

    for (int i = 0; i < list.size; ++i) {
        const ColorNode& node = list.nodes[static_cast<std::size_t>(i)];
        // A colour too rare for the full list is dropped before it can merge.
        if (node.count <= min_count)
            continue;
        if (combining) {
            int k = 0;
            while (k < filled && !within(popular[static_cast<std::size_t>(k)], node, tolerance))
                ++k;
            if (k < filled) {
                // The first entry in range takes the colour, not the closest one. Only slots below
                // filled are merged, so slot n - 1 and min_count stay in step.
                merge_into(popular[static_cast<std::size_t>(k)], node);
                ++combines;
                continue;
            }
        }
        int k = 0;
        // A colour goes ahead of entries with an equal count, because the scan stops at the first
        // count that is not larger.
        while (k < filled && node.count < popular[static_cast<std::size_t>(k)].count)
            ++k;
        for (int j = filled; j > k; --j)
            popular[static_cast<std::size_t>(j)] = popular[static_cast<std::size_t>(j - 1)];
        popular[static_cast<std::size_t>(k)] = PopularEntry{node.count, node.red, node.green, node.blue};
        if (filled < n - 1)
            ++filled;
        // With n = 3 and counts 10, 5, 3, 7 the third colour lands in slot 2 and sets min_count to
        // 3; the 7 then pushes the 5 into slot 2, drops the 3 and raises min_count to 5.
        if (filled == n - 1)
            min_count = popular[static_cast<std::size_t>(n - 1)].count;
    }
    for (int i = 0; i < n; ++i) {
        const PopularEntry& entry = popular[static_cast<std::size_t>(i)];
        palette[static_cast<std::size_t>(i)] = RgbTriple{entry.red, entry.green, entry.blue};
    }
    return combines;
}

namespace {

// A run of count keys from start in the shared key array, with inclusive channel bounds. next is
// an index into the box vector, -1 at the end of the chain; an index stays good when the vector
// grows.
struct ColorBox {
    int next = -1;
    int start = 0; // first key of the box in the key array
    int count = 0;
    int red_min = 0, red_max = 0, green_min = 0, green_max = 0, blue_min = 0, blue_max = 0;
};

unsigned key_channel(ColorKey key, int axis)
{
    return axis == 0 ? key_red(key) : axis == 1 ? key_green(key) : key_blue(key);
}

void compute_bounds(ColorBox& box, const ColorKey* keys)
{
    // Both start values lie outside the 5-bit range, so the first key replaces minimum and maximum
    // alike.
    box.red_min = box.green_min = box.blue_min = 256;
    box.red_max = box.green_max = box.blue_max = -1;
    for (int i = 0; i < box.count; ++i) {
        ColorKey key = keys[box.start + i];
        int r = static_cast<int>(key_red(key)), g = static_cast<int>(key_green(key)),
            b = static_cast<int>(key_blue(key));
        box.red_min = std::min(box.red_min, r);
        box.red_max = std::max(box.red_max, r);
        box.green_min = std::min(box.green_min, g);
        box.green_max = std::max(box.green_max, g);
        box.blue_min = std::min(box.blue_min, b);
        box.blue_max = std::max(box.blue_max, b);
    }
}

// A stable counting sort of a box's keys by one 5-bit channel.
void sort_box_keys(ColorKey* keys, int count, int axis, std::vector<ColorKey>& scratch)
{
    // Counting value v in slot v + 1 makes the running sum give the first position of each value.
    // For the values 3, 1, 3 starts[1] becomes 0 and starts[3] becomes 1, so the 1 goes to
    // position 0 and the 3s to 1 and 2.
    int starts[33] = {};
    for (int i = 0; i < count; ++i)
        ++starts[key_channel(keys[i], axis) + 1];
    for (int v = 1; v <= 32; ++v)
        starts[v] += starts[v - 1];
    scratch.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        scratch[static_cast<std::size_t>(starts[key_channel(keys[i], axis)]++)] = keys[i];
    std::copy(scratch.begin(), scratch.end(), keys);
}

// Working state of one median cut. The boxes divide keys into runs that do not overlap, so sorting
// one box never disturbs another.
struct MedianCut {
    std::vector<ColorKey> keys;
    std::vector<ColorBox> boxes;
    std::vector<ColorKey> scratch;
    bool biased = false;

    void cut(int index)
    {
        if (boxes[static_cast<std::size_t>(index)].count < 2)
            return;
        // A copy is changed and written back before push_back, so no reference into the vector is
        // held while it may grow.
        ColorBox box = boxes[static_cast<std::size_t>(index)];
        int r = box.red_max - box.red_min, g = box.green_max - box.green_min, b = box.blue_max - box.blue_min;
        if (biased) {
            // A channel's extent is at most 31, so the index into the luma tables is at most 248.
            // The axis is then chosen by weighted extent.
            r = luma_red[static_cast<std::size_t>(8 * r)];
            g = luma_green[static_cast<std::size_t>(8 * g)];
            b = luma_blue[static_cast<std::size_t>(8 * b)];
        }
        // Red or green is chosen only if strictly wider than both others; extents 9, 4, 9 go to
        // blue.
        int axis = (g < r && b < r) ? 0 : (r < g && b < g) ? 1 : 2;
        sort_box_keys(keys.data() + box.start, box.count, axis, scratch);

        ColorBox upper;
        // The split halves the number of distinct keys, whatever their pixel counts. The lower
        // part keeps the odd one: 5 keys become 3 and 2, so neither part is empty.
        upper.count = box.count / 2;
        upper.start = box.start + box.count - upper.count;
        upper.next = box.next;
        box.count -= upper.count;
        // The new box will sit at the current size of the vector, so this must be read before
        // push_back. The chain runs lower, upper, then the old successor.
        box.next = static_cast<int>(boxes.size());
        compute_bounds(box, keys.data());
        compute_bounds(upper, keys.data());
        boxes[static_cast<std::size_t>(index)] = box;
        boxes.push_back(upper);
    }
};

} // namespace

// Returns the number of palette entries filled, the smaller of colours and the list size. Entries
// after those are left as they were, and an empty list returns 0 at once.
int median_cut_palette(const ColorList& list, int colours, bool biased, QuantizerPalette& palette, Console& console)
{
    MedianCut cut;
    cut.biased = biased;
    const int target = std::min(std::clamp(colours, 1, 256), list.size);
    if (target < 1)
        return 0;
    cut.keys.reserve(static_cast<std::size_t>(list.size));
    cut.boxes.reserve(static_cast<std::size_t>(target));
    for (int i = 0; i < list.size; ++i)
        cut.keys.push_back(list.nodes[static_cast<std::size_t>(i)].key);
    ColorBox all;
    all.count = list.size;
    compute_bounds(all, cut.keys.data());
    cut.boxes.push_back(all);

    int box_count = 1;
    console.print("Partitioning color space - total boxes = %3d", box_count);
    // The target never exceeds the number of keys, so below it some box still has two keys to
    // split. Each walk therefore makes progress and the loop ends; a target of 5 is reached as 1,
    // 2, 4, 5.
    while (box_count < target) {
        console.print("\b\b\b%3d", box_count);
        // Boxes made in this walk are not cut again in it.
        for (int index = 0; index != -1;) {
            // Taken before the cut, which links the new box in right behind this one.
            int next = cut.boxes[static_cast<std::size_t>(index)].next;
            if (box_count < target && cut.boxes[static_cast<std::size_t>(index)].count >= 2) {
                cut.cut(index);
                ++box_count;
            }
            index = next;
        }
    }
    console.print("\b\b\b%3d\n", box_count);
    console.text("Forming new palette....\n");

    int entry = 0;
    for (int index = 0; index != -1; index = cut.boxes[static_cast<std::size_t>(index)].next, ++entry) {
        const ColorBox& box = cut.boxes[static_cast<std::size_t>(index)];
        std::uint64_t sums[3] = {};
        for (int i = 0; i < box.count; ++i) {
            ColorKey key = cut.keys[static_cast<std::size_t>(box.start + i)];
            sums[0] += key_red(key);
            sums[1] += key_green(key);
            sums[2] += key_blue(key);
        }
        // Doubling brings the 5-bit mean to the palette's six-bit scale, and doing it before the
        // division keeps the half step: 10 and 11 give 42 / 2 = 21. Each key weighs the same,
        // however many pixels have it.
        auto mean = [&](std::uint64_t sum) { return static_cast<std::uint8_t>(2 * sum / static_cast<std::uint64_t>(box.count)); };
        palette[static_cast<std::size_t>(entry)] = RgbTriple{mean(sums[0]), mean(sums[1]), mean(sums[2])};
    }
    return box_count;
}

// Writes the first 16 entries only and leaves the rest of the palette as it was.
void kessa_dither_palette(QuantizerPalette& palette)
{
    static constexpr RgbTriple entries[16] = {
        {0, 0, 0},   {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},   {42, 42, 0},   {0, 0, 0},
        {63, 0, 0},  {0, 63, 0},   {0, 0, 63},   {63, 63, 0},  {63, 0, 63},  {0, 63, 63},   {63, 63, 63},  {63, 63, 63},
    };
    std::copy(std::begin(entries), std::end(entries), palette.begin());
}

namespace {

// Splits an error so that nothing is lost: twice the first share, three times the second and the
// last two once add up to it. Error 20 gives 1, 3, 4 and 5, and 2 + 9 + 4 + 5 = 20.
BurkesShares make_burkes6(int error)
{
    int w2 = floor_divide(error + 8, 16);
    int r1 = error - 2 * w2;
    // This division truncates toward zero, unlike its neighbours: error -20 gives -58 / 28 = -2.
    // The remainder taken next keeps the sum exact.
    int w4 = (4 * r1 + 14) / 28;
    int r2 = r1 - 3 * w4;
    int right = floor_divide(r2, 2);
    return BurkesShares{static_cast<std::int8_t>(w2), static_cast<std::int8_t>(w4), static_cast<std::int8_t>(right),
                        static_cast<std::int8_t>(r2 - right)};
}

} // namespace

// The shares of error e are at index e + 63, so a lookup must keep e within -63 ... 63.
const std::array<BurkesShares, 127> burkes6_table = [] {
    std::array<BurkesShares, 127> table{};
    for (int e = -63; e <= 63; ++e)
        table[static_cast<std::size_t>(e + 63)] = make_burkes6(e);
    return table;
}();

// Orders the first colours entries from dark to bright; equal brightness keeps its order. Indices
// taken before this call no longer fit the palette.
void sort_palette_by_brightness(QuantizerPalette& palette, int colours)
{
    auto end = palette.begin() + std::clamp(colours, 0, 256);
    std::stable_sort(palette.begin(), end, [](const RgbTriple& a, const RgbTriple& b) {
        return brightness(a.red, a.green, a.blue) < brightness(b.red, b.green, b.blue);
    });
}

// The result counts from first, so a caller with first above 0 must add it back. Ties go to the
// lower index, and n = 0 returns 0.
int nearest_entry(const QuantizerPalette& palette, int first, int n, int red, int green, int blue)
{
    int best = 0;
    int best_distance = INT_MAX;
    for (int i = 0; i < n; ++i) {
        const RgbTriple& p = palette[static_cast<std::size_t>(first + i)];
        int d = (red - p.red) * (red - p.red);
        // The sum of squares can only grow, so an entry that already reaches the best distance is
        // skipped early.
        if (d >= best_distance)
            continue;
        d += (green - p.green) * (green - p.green);
        if (d >= best_distance)
            continue;
        d += (blue - p.blue) * (blue - p.blue);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

// Replaces each listed key's count with its nearest entry's index, at most 255. Cells of keys
// outside the list are not touched.
void build_mapping_table(const ColorList& list, ColorTable& table, const QuantizerPalette& palette, int colours,
                         Console& console)
{
    const int n = std::clamp(colours, 1, 256);
    console.text("Calculating color mapping table...     ");
    for (int i = 0; i < list.size; ++i) {
        const ColorNode& node = list.nodes[static_cast<std::size_t>(i)];
        table.cell(node.key) = static_cast<ColorCell>(nearest_entry(palette, 0, n, node.red, node.green, node.blue));
        if ((i + 1) % 100 == 0)
            console.print("\b\b\b\b\b%5d", i + 1);
    }
}

// Each six-bit channel is cut to a level of 0 ... 3; its low bit goes to bits 5, 4, 3 for red,
// green, blue and its high bit to bits 2, 1, 0. {42, 21, 0} has levels 2, 1, 0 and gives 4 + 16 =
// 20.
std::array<std::uint8_t, 16> ega_palette_codes(const QuantizerPalette& palette)
{
    std::array<std::uint8_t, 16> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        int r = palette[i].red / 16, g = palette[i].green / 16, b = palette[i].blue / 16;
        codes[i] = static_cast<std::uint8_t>(((r & 1) << 5) | ((g & 1) << 4) | ((b & 1) << 3) | ((r >> 1) << 2)
                                             | ((g >> 1) << 1) | (b >> 1));
    }
    return codes;
}
