// Median cut and its brightness-biased form over the colour list.
#include "tools/quantizer/median_cut.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Chooses palette colours by dividing the distinct colours into boxes and averaging each box. All
// keys share one array; a box is a run of it with the range of each channel, and a cut sorts that
// run by one channel and halves it. Boxes are linked through next, ending at -1, and this chain
// from box 0, not the order in the vector, gives the order of the palette entries. Pixel counts
// play no part: a rare colour weighs as much as a common one.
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
    // These limits lie outside the 0 ... 31 of a channel, so the first key replaces them all.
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
    // Value v is counted in slot v + 1, so after the running sum starts[v] is the first place for
    // v. Values 3, 1, 3 give starts[1] = 0 and starts[3] = 1, and the two 3s land in places 1 and
    // 2.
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

struct MedianCut {
    std::vector<ColorKey> keys;
    std::vector<ColorBox> boxes;
    std::vector<ColorKey> scratch;
    bool biased = false;

    void cut(int index)
    {
        if (boxes[static_cast<std::size_t>(index)].count < 2)
            return;
        ColorBox box = boxes[static_cast<std::size_t>(index)];
        int r = box.red_max - box.red_min, g = box.green_max - box.green_min, b = box.blue_max - box.blue_min;
        if (biased) {
            // The tables are indexed by the 5-bit range times 8, so the widest range, 31, reads
            // element 248.
            r = luma_red[static_cast<std::size_t>(8 * r)];
            g = luma_green[static_cast<std::size_t>(8 * g)];
            b = luma_blue[static_cast<std::size_t>(8 * b)];
        }
        // Red or green is taken only when strictly wider than both other channels; everything
        // else, ties for the widest included, goes to blue.
        int axis = (g < r && b < r) ? 0 : (r < g && b < g) ? 1 : 2;
        sort_box_keys(keys.data() + box.start, box.count, axis, scratch);

        ColorBox upper;
        // With an odd count the lower box keeps the extra key: 5 keys split into 3 and 2.
        upper.count = box.count / 2;
        upper.start = box.start + box.count - upper.count;
        upper.next = box.next;
        box.count -= upper.count;
        // The upper box will be appended at this index, so the link must be set before push_back;
        // it puts the new box directly behind the one it came from.
        box.next = static_cast<int>(boxes.size());
        compute_bounds(box, keys.data());
        compute_bounds(upper, keys.data());
        boxes[static_cast<std::size_t>(index)] = box;
        boxes.push_back(upper);
    }
};

} // namespace

int median_cut_palette(const ColorList& list, int colours, bool biased, QuantizerPalette& palette, Console& console)
{
    MedianCut cut;
    cut.biased = biased;
    // There can be no more boxes than distinct colours. This also lets the loop below end: while
    // boxes are fewer than keys, some box holds at least two, so each walk makes a cut.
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
    while (box_count < target) {
        console.print("\b\b\b%3d", box_count);
        // Boxes made in this walk are not cut again in it.
        for (int index = 0; index != -1;) {
            // Read before the cut, which links the new box in behind this one.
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
        // Doubling brings the 5-bit sum to the 6-bit scale, and doing it before the division keeps
        // half steps: keys 3 and 4 give 14 / 2 = 7, not 6. No box is empty, so count is never 0.
        auto mean = [&](std::uint64_t sum) { return static_cast<std::uint8_t>(2 * sum / static_cast<std::uint64_t>(box.count)); };
        palette[static_cast<std::size_t>(entry)] = RgbTriple{mean(sums[0]), mean(sums[1]), mean(sums[2])};
    }
    return box_count;
}
