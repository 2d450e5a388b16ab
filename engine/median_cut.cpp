// Median cut over the distinct colours of color_records.
#include "engine/median_cut.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace {

// Axis numbers are those returned by cut_axis; anything other than 1 or 2 selects blue.
unsigned channel_of(ColorKey key, int axis)
{
    return axis == 1 ? key_red(key) : axis == 2 ? key_green(key) : key_blue(key);
}

void compute_bounds(ColorBox& box)
{
    // Starting values lie outside the 5-bit range 0 ... 31, so the first key replaces both ends of
    // each channel.
    box.red_min = box.green_min = box.blue_min = 256;
    box.red_max = box.green_max = box.blue_max = -1;
    for (std::int32_t i = 0; i < box.count; ++i) {
        const ColorKey key = box.keys[i];
        const auto red = static_cast<std::int16_t>(key_red(key));
        const auto green = static_cast<std::int16_t>(key_green(key));
        const auto blue = static_cast<std::int16_t>(key_blue(key));
        box.red_min = std::min(box.red_min, red);
        box.red_max = std::max(box.red_max, red);
        box.green_min = std::min(box.green_min, green);
        box.green_max = std::max(box.green_max, green);
        box.blue_min = std::min(box.blue_min, blue);
        box.blue_max = std::max(box.blue_max, blue);
    }
}

// Splits box `index` into itself and a new box behind it in the list.
void cut_box(ColorBox* boxes, int index, int& box_count, ColorEngine& engine, bool biased)
{
    ColorBox& box = boxes[index];
    // A box with one key cannot be divided; leaving here keeps box_count and the progress count
    // unchanged.
    if (box.count < 2)
        return;
    ++engine.cuts_shown;
    const int axis = cut_axis(box.red_max - box.red_min, box.green_max - box.green_min, box.blue_max - box.blue_min,
                              biased);
    // A box already in order along this axis needs no new sort, which saves work when the same
    // axis is chosen repeatedly.
    if (box.last_axis != axis) {
        std::stable_sort(box.keys, box.keys + box.count,
                  [axis](ColorKey a, ColorKey b) { return channel_of(a, axis) < channel_of(b, axis); });
        box.last_axis = static_cast<std::int16_t>(axis);
    }
    // The caller must have checked that box_count is below the array size of 256, as no bound is
    // tested here.
    ColorBox& added = boxes[box_count];
    // The cut is by number of keys, not by channel value: 5 keys leave 3 in the old box and move
    // 2. Both parts therefore hold at least one key.
    const std::int32_t moved = box.count / 2;
    added.count = moved;
    // Both boxes share one key array, and the new one takes the tail. This has to be computed
    // before box.count is reduced below.
    added.keys = box.keys + (box.count - moved);
    // Either part of a sorted run is still sorted, so the new box inherits the axis.
    added.last_axis = box.last_axis;
    // The old link is copied before it is redirected, otherwise the rest of the list would be
    // lost.
    added.next = box.next;
    box.count -= moved;
    box.next = box_count;
    ++box_count;
    compute_bounds(box);
    compute_bounds(added);
}

} // namespace

int cut_axis(int red_range, int green_range, int blue_range, bool biased)
{
    if (biased) {
        // Ranges go up to 31, so the factor 8 brings them to at most 248, within the 256-step
        // index range of the brightness tables.
        red_range = luma_red[std::clamp(8 * red_range, 0, 255)];
        green_range = luma_green[std::clamp(8 * green_range, 0, 255)];
        blue_range = luma_blue[std::clamp(8 * blue_range, 0, 255)];
    }
    // Red and green are chosen only when strictly wider than both other axes; all remaining cases
    // fall to 3.
    if (green_range < red_range && blue_range < red_range)
        return 1;
    if (red_range < green_range && blue_range < green_range)
        return 2;
    return 3;
}

int median_cut_pass(ColorEngine& engine, int start, int boxes_wanted, int progress_total, int flag)
{
    const std::int32_t records = engine.records_live ? engine.color_count : 0;
    std::int32_t key_count = 0;
    for (std::int32_t i = 0; i < records; ++i)
        key_count += engine.record(i).in_spot == flag;
    // A pass without colours or without entries to fill writes nothing.
    boxes_wanted = std::min<std::int32_t>(std::min(boxes_wanted, 256), key_count);
    if (boxes_wanted < 1)
        return 0;

    std::unique_ptr<ColorKey[]> keys(new (std::nothrow) ColorKey[static_cast<std::size_t>(key_count)]);
    std::unique_ptr<ColorBox[]> boxes(new (std::nothrow) ColorBox[256]);
    if (!keys || !boxes)
        return engine_out_of_memory;
    std::int32_t next_key = 0;
    for (std::int32_t i = 0; i < records; ++i) {
        const ColorRecord record = engine.record(i);
        if (record.in_spot == flag)
            keys[next_key++] = record.key;
    }

    const bool biased = engine.options->method == static_cast<int>(ReductionMethod::biased_median_cut);
    // The boxes only point into this array, so it has to outlive them; both are freed when the
    // pass returns.
    boxes[0].keys = keys.get();
    boxes[0].count = key_count;
    compute_bounds(boxes[0]);
    int box_count = 1;
    char line[32];
    while (box_count < boxes_wanted) {
        // cuts_shown belongs to the engine and runs on from the spot pass into the next, matching
        // a total that covers both.
        std::snprintf(line, sizeof line, "%3d/%3d complete", static_cast<int>(engine.cuts_shown), progress_total);
        engine.progress(line);
        // Boxes made in this walk are not cut again in it.
        for (int index = 0; index != -1;) {
            // The successor is read before the cut, because cut_box links the new box directly
            // behind this one.
            const int following = boxes[index].next;
            if (box_count < boxes_wanted)
                cut_box(boxes.get(), index, box_count, engine, biased);
            index = following;
        }
    }

    Palette& palette = *engine.palette;
    int entry = start;
    // Entries follow the list order, not the order of creation. The limit of 256 keeps the writes
    // inside the palette.
    for (int index = 0; index != -1 && entry < 256; index = boxes[index].next, ++entry) {
        const ColorBox& box = boxes[index];
        std::uint32_t red = 0, green = 0, blue = 0;
        for (std::int32_t i = 0; i < box.count; ++i) {
            red += key_red(box.keys[i]);
            green += key_green(box.keys[i]);
            blue += key_blue(box.keys[i]);
        }
        const auto count = static_cast<std::uint32_t>(box.count);
        // Scaling by 8 before dividing keeps the fraction of the mean: 5-bit reds 10 and 11 give 8
        // * 21 / 2 = 84, where dividing first would give 80. No box is empty, so count is not
        // zero.
        palette[entry] = RgbTriple{static_cast<std::uint8_t>(8 * red / count), static_cast<std::uint8_t>(8 * green / count),
                                   static_cast<std::uint8_t>(8 * blue / count)};
    }
    return 0;
}

int median_cut_palette(ColorEngine& engine)
{
    const OptionSet& options = *engine.options;
    const int target = options.target_size;
    const std::int32_t spot_colors = engine.spot_color_count;
    const std::int32_t colors = engine.color_count;
    const int spot_boxes = static_cast<int>(std::min<std::int32_t>(target, spot_colors));
    const int total = static_cast<int>(std::min<std::int32_t>(target, colors));
    // Reset once here and not in the pass, so that the progress count continues across both
    // passes.
    engine.cuts_shown = 1;
    engine.message("Partitioning color space...");
    int rc = median_cut_pass(engine, options.begin_location, spot_boxes, total, 1);
    if (rc < 0)
        return rc;
    if (spot_colors < target) {
        // With 16 entries wanted, 3 spot colours and 200 colours in all, the spot pass gets 3
        // boxes and this one min(13, 197) = 13, starting 3 entries later. When spot colours reach
        // the target, the others get no entries.
        const std::int32_t rest = std::min<std::int32_t>(target - spot_colors, colors - spot_colors);
        if (rest > 0) {
            rc = median_cut_pass(engine, options.begin_location + spot_colors, static_cast<int>(rest), total, 0);
            if (rc < 0)
                return rc;
        }
    }
    engine.message("Forming new palette...");
    return 0;
}
