// The palette editor's changes to the palette, in integers as the editor
// has always computed them (HSV in thousandths, divisions toward zero).
#include "palette/editor_model.h"

#include "palette/palette_arithmetic.h"

#include <algorithm>
#include <cstdio>

namespace {
// Hue, saturation and value in thousandths: 359 degrees and twice 100 percent. The order matches
// the slider numbers.
constexpr std::int32_t hsv_maximum[3] = {359000, 100000, 100000};

std::int32_t& quantity(HsvColor& hsv, int c) { return c == 0 ? hsv.hue : c == 1 ? hsv.saturation : hsv.value; }
std::int32_t quantity(const HsvColor& hsv, int c) { return c == 0 ? hsv.hue : c == 1 ? hsv.saturation : hsv.value; }

RgbTriple& at(Palette& palette, int entry) { return palette[static_cast<std::size_t>(entry)]; }
HsvColor& hsv_at(EditorState& state, int entry) { return state.hsv_table[static_cast<std::size_t>(entry)]; }

void refuse(const EditorPalette& target)
{
    if (target.error_tone != nullptr)
        target.error_tone();
}

// The undo stack takes the palette before a change; a palette that can't be
// kept leaves the change without an undo rather than refusing it.
void push_undo(const EditorPalette& target)
{
    if (target.undo != nullptr)
        static_cast<void>(stack_push(*target.undo, *target.palette));
}

// Entry k of Spread's ramp over n steps from one end's value to the other's.
// The step is kept in thousandths, so that the remainders of the division
// add up along the ramp instead of being dropped at every step.
std::int32_t ramp_entry(std::int32_t from, std::int32_t to, int n, int k)
{
    // From 0 to 10 over n = 4 the step is 2500, and entries 1 to 3 become 2, 5 and 7; whole steps
    // of 2 would give 2, 4 and 6. n must not be 0, which button_spread makes sure of by asking for
    // a gap between the ends.
    const std::int64_t step = std::int64_t{1000} * (to - from) / n;
    return static_cast<std::int32_t>((std::int64_t{1000} * from + k * step) / 1000);
}

// The entries a slider changes: the group's, or entry_a alone. False (and
// the tone) for a group that is empty or reversed; otherwise the palette is
// kept for Undo before the change.
bool begin_slider_change(const EditorState& state, const EditorPalette& target, int& first, int& last)
{
    first = state.entry_a;
    last = state.group_mode ? state.entry_b : state.entry_a;
    // A group of one entry is refused here, unlike in begin_button_change. The test comes before
    // push_undo, so a refused change leaves nothing on the undo stack.
    if (state.group_mode && state.entry_a >= state.entry_b) {
        refuse(target);
        return false;
    }
    push_undo(target);
    return true;
}

// The same for Negate and Greys: the group (which may be one entry) or the
// whole palette.
bool begin_button_change(const EditorState& state, const EditorPalette& target, int& first, int& last)
{
    if (!state.group_mode) {
        first = 0;
        last = target.colors - 1;
    } else {
        first = state.entry_a;
        last = state.entry_b;
        if (last < first) {
            refuse(target);
            return false;
        }
    }
    push_undo(target);
    return true;
}

void snap_range(const EditorPalette& target)
{
    if (!target.ega)
        return;
    for (int i = std::max(target.range_first, 0); i <= std::min(target.range_last, 255); ++i)
        for (int c = 0; c < 3; ++c) {
            std::uint8_t& v = channel(at(*target.palette, i), c);
            // Rounds down to 0, 85, 170 or 255, so 200 becomes 170 and so does 254.
            v = static_cast<std::uint8_t>(v / 85 * 85);
        }
}

// After the palette changed in the HSV model, the table follows it.
void follow_in_hsv(EditorState& state, const EditorPalette& target, int first, int last)
{
    // In the other models the table is left stale; cycle_model and the editor's opening fill it
    // before it is used again.
    if (state.color_model == model_hsv)
        recompute_hsv(state, *target.palette, first, last);
}

// Saturation below one percent is grey; a grey given saturation gets hue 0.
void settle_grey(HsvColor& hsv)
{
    if (hsv.saturation < 1000) {
        hsv.hue = hsv_grey_hue;
        hsv.saturation = 0;
    } else if (hsv.hue == hsv_grey_hue) {
        hsv.hue = 0;
    }
}

// For EGA, positions 0, 21, 42 and 63 give 0, 85, 170 and 255, exactly the levels snap_range
// keeps. Otherwise a position is worth 4, and the last one gives 252.
int rgb_value_of_position(int position, bool ega) { return position * 4 + (ega ? position / 21 : 0); }
} // namespace

EditorState& editor_state()
{
    // Lives as long as the program, which is how the editor finds its settings again at the next
    // opening.
    static EditorState state;
    return state;
}

void hsv_to_rgb(EditorState& state, Palette& palette, int entry)
{
    const HsvColor& hsv = hsv_at(state, entry);
    // Saturation and value are brought to 0 to 1000. With s at 0 the colour is plain grey and the
    // hue is not looked at, so the grey marker never enters the arithmetic below.
    const std::int32_t s = hsv.saturation / 100;
    const std::int32_t v = hsv.value / 100;
    std::int32_t r = v, g = v, b = v;
    if (s != 0) {
        // h counts thousandths of a 60-degree sector, k is the sector and f the way through it. A
        // hue of 90000 at full saturation and value gives h = 1500, k = 1, f = 500, p = 0 and q =
        // 500, so red, green and blue are 500, 1000 and 0, stored as 126, 252 and 0.
        const std::int32_t h = (hsv.hue == 360000 ? 0 : hsv.hue) / 60;
        const std::int32_t k = h / 1000;
        const std::int32_t f = h - 1000 * k;
        const std::int32_t p = (1000 - s) * v / 1000;
        const std::int32_t q = (1000 - f * s / 1000) * v / 1000;
        const std::int32_t t = (1000 - (1000 - f) * s / 1000) * v / 1000;
        switch (k) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    // Full strength is stored as 252, the same value that the last slider position gives in RGB.
    auto stored = [](std::int32_t x) { return static_cast<std::uint8_t>(std::clamp(x * 252 / 1000, 0, 255)); };
    at(palette, entry) = RgbTriple{stored(r), stored(g), stored(b)};
}

void recompute_hsv(EditorState& state, const Palette& palette, int first, int last)
{
    // The bounds are held to the table's 256 entries, so a caller may pass the reduction's range
    // as it is.
    for (int i = std::max(first, 0); i <= std::min(last, 255); ++i) {
        const RgbTriple& c = palette[static_cast<std::size_t>(i)];
        hsv_at(state, i) = rgb_to_hsv(c.red, c.green, c.blue);
    }
}

int slider_bar(const EditorState& state, const Palette& palette, int slider)
{
    const RgbTriple& c = palette[static_cast<std::size_t>(state.entry_a)];
    const int value = slider == 0 ? c.red : slider == 1 ? c.green : c.blue;
    switch (state.color_model) {
    case model_rgb: return value / 4;
    // The ink is what is missing from the light: a channel at 255 shows an empty bar, one at 0 a
    // full bar of 63.
    case model_cmy: return 63 - value / 4;
    default: {
        const HsvColor& hsv = state.hsv_table[static_cast<std::size_t>(state.entry_a)];
        // The divisors put the maxima on the last position: 359000 / 5698 and 100000 / 1587 both
        // give 63. A grey has no hue, and its bar is empty.
        if (slider == 0)
            return hsv.hue == hsv_grey_hue ? 0 : std::min(hsv.hue / 5698, 63);
        return std::min(quantity(hsv, slider) / 1587, 63);
    }
    }
}

void slider_number(const EditorState& state, const Palette& palette, int slider, char text[8])
{
    int number = slider_bar(state, palette, slider);
    if (state.color_model == model_cmy)
        number = number * 1600 / 1000;
    // RGB shows the bar's position, 0 to 63, and CMY turns it into percent, 63 * 1600 / 1000 =
    // 100. HSV reads the table instead, so single degrees and percents show that are finer than a
    // bar position.
    if (state.color_model == model_hsv) {
        const HsvColor& hsv = state.hsv_table[static_cast<std::size_t>(state.entry_a)];
        if (slider == 0 && hsv.hue == hsv_grey_hue) {
            std::snprintf(text, 8, "N/A");
            return;
        }
        number = quantity(hsv, slider) / 1000;
    }
    // Shown numbers run 0 ... 1600; the bound keeps any value inside the field.
    std::snprintf(text, 8, "%-3d", std::clamp(number, -999, 9999));
}

int slider_bar_color(const Palette& palette, int colors, int slider)
{
    // The bar is painted with the entry strongest in red, green or blue by the slider's number,
    // whichever model is on. On a tie the lowest entry is kept.
    int best = 0;
    for (int i = 1; i < colors; ++i) {
        if (channel(palette[static_cast<std::size_t>(i)], slider) > channel(palette[static_cast<std::size_t>(best)], slider))
            best = i;
    }
    return best;
}

bool step_channel(EditorState& state, const EditorPalette& target, int slider, bool raise)
{
    int first = 0, last = 0;
    if (!begin_slider_change(state, target, first, last))
        return false;
    Palette& palette = *target.palette;
    if (state.color_model != model_hsv) {
        // One step is one level on EGA and one bar position elsewhere.
        int step = target.ega ? 85 : 4;
        // More ink means less light, so the step turns negative for raising in CMY as well as for
        // lowering in RGB.
        if (raise == (state.color_model == model_cmy))
            step = -step;
        for (int i = first; i <= last; ++i) {
            std::uint8_t& v = channel(at(palette, i), slider);
            const int moved = v + step;
            // An entry that would pass a limit stays as it is while the rest of the group moves:
            // 254 does not become 255 on a step of 4.
            if (moved >= 0 && moved <= 255)
                v = static_cast<std::uint8_t>(moved);
        }
        return true;
    }
    for (int i = first; i <= last; ++i) {
        HsvColor& hsv = hsv_at(state, i);
        std::int32_t& q = quantity(hsv, slider);
        const std::int32_t moved = q + (raise ? 1000 : -1000);
        // A last step that is too long is cut to the maximum, so 99500 goes to 100000, but an
        // entry already there is left alone. Going down, a step that would pass 0 is not made at
        // all.
        if (moved < 0 || moved >= hsv_maximum[slider] + 1000)
            continue;
        q = std::min(moved, hsv_maximum[slider]);
        // Has to come before the conversion, so that the table and the colour agree on whether the
        // entry is grey.
        settle_grey(hsv);
        hsv_to_rgb(state, palette, i);
    }
    // The table holds the steps themselves; only entries snapped to the
    // four levels are read back from their colours.
    snap_range(target);
    if (target.ega)
        recompute_hsv(state, palette, target.range_first, target.range_last);
    return true;
}

bool drag_begin(EditorState& state, const EditorPalette& target, DragStart& start)
{
    int first = 0, last = 0;
    if (!begin_slider_change(state, target, first, last))
        return false;
    // Taken once for each drag; drag_to reads its starting values only from here.
    start.palette = *target.palette;
    start.hsv = state.hsv_table;
    return true;
}

void drag_to(EditorState& state, const EditorPalette& target, const DragStart& start, int slider, int position)
{
    position = std::clamp(position, 0, 63);
    const bool hsv = state.color_model == model_hsv;
    // Position 50 becomes 42, so the value worked out below is one of the four levels.
    if (target.ega && !hsv)
        position = position / 21 * 21;
    // The range is not tested again; drag_begin has refused a reversed group before the first
    // call.
    const int first = state.entry_a;
    const int last = state.group_mode ? state.entry_b : state.entry_a;
    Palette& palette = *target.palette;
    if (!hsv) {
        int value = rgb_value_of_position(position, target.ega);
        if (state.color_model == model_cmy)
            value = 255 - value;
        // The group moves by the amount entry_a moves, each entry from its own start. With starts
        // of 100 and 250, position 30 gives 120 and 255; back at position 25 they are 100 and 250
        // again, because the clamped 255 is not built upon.
        const int difference = value - channel(start.palette[static_cast<std::size_t>(first)], slider);
        for (int i = first; i <= last; ++i) {
            const int from = channel(start.palette[static_cast<std::size_t>(i)], slider);
            channel(at(palette, i), slider) = static_cast<std::uint8_t>(std::clamp(from + difference, 0, 255));
        }
        return;
    }
    // Each factor is one more than slider_bar's divisor. So position 63 reaches the full maximum,
    // 63 * 5699 = 359037 cut to 359000, and position 10 still reads back as 10.
    const std::int32_t value = std::min(position * (slider == 0 ? 5699 : 1588), hsv_maximum[slider]);
    const HsvColor from_a = start.hsv[static_cast<std::size_t>(first)];
    const std::int32_t from_a_value = slider == 0 && from_a.hue == hsv_grey_hue ? 0 : quantity(from_a, slider);
    const std::int32_t difference = value - from_a_value;
    for (int i = first; i <= last; ++i) {
        HsvColor from = start.hsv[static_cast<std::size_t>(i)];
        if (slider == 0 && from.hue == hsv_grey_hue)
            from.hue = 0;
        HsvColor& now = hsv_at(state, i);
        // The whole entry is taken from the start, not just the dragged quantity. A hue lost when
        // saturation was dragged to 0 thus returns when it is dragged up again.
        now = from;
        quantity(now, slider) = std::clamp(quantity(from, slider) + difference, 0, hsv_maximum[slider]);
        settle_grey(now);
        hsv_to_rgb(state, palette, i);
    }
    snap_range(target);
    if (target.ega)
        recompute_hsv(state, palette, target.range_first, target.range_last);
}

bool button_orig(EditorState& state, const EditorPalette& target)
{
    push_undo(target);
    *target.palette = *target.restore_palette;
    follow_in_hsv(state, target, 0, target.colors - 1);
    return true;
}

bool button_copy(EditorState& state, const EditorPalette& target)
{
    push_undo(target);
    // Copies entry_a over entry_b; group mode plays no part.
    at(*target.palette, state.entry_b) = at(*target.palette, state.entry_a);
    follow_in_hsv(state, target, state.entry_b, state.entry_b);
    return true;
}

bool button_spread(EditorState& state, const EditorPalette& target)
{
    const int a = state.entry_a, b = state.entry_b;
    // At least one entry must lie between the two: 4 and 5 are refused, 4 and 6 fill entry 5. The
    // ends themselves are not written by the ramp.
    if (b <= a + 1) {
        refuse(target);
        return false;
    }
    push_undo(target);
    Palette& palette = *target.palette;
    const int n = b - a;
    if (state.color_model != model_hsv) {
        const RgbTriple from = at(palette, a), to = at(palette, b);
        for (int c = 0; c < 3; ++c)
            for (int k = 1; k < n; ++k)
                channel(at(palette, a + k), c) =
                    static_cast<std::uint8_t>(ramp_entry(channel(from, c), channel(to, c), n, k));
    } else {
        HsvColor from = hsv_at(state, a), to = hsv_at(state, b);
        const bool both_grey = from.hue == hsv_grey_hue && to.hue == hsv_grey_hue;
        // A grey end counts as hue 0 for the ramp. Hues run straight through the numbers, not the
        // short way round the circle: halfway from 350 to 10 degrees is 180.
        if (from.hue == hsv_grey_hue)
            from.hue = 0;
        if (to.hue == hsv_grey_hue)
            to.hue = 0;
        for (int c = 0; c < 3; ++c)
            for (int k = 1; k < n; ++k)
                quantity(hsv_at(state, a + k), c) = ramp_entry(quantity(from, c), quantity(to, c), n, k);
        for (int k = 1; k < n; ++k) {
            HsvColor& hsv = hsv_at(state, a + k);
            // Between two greys there is no hue to spread, so the marker is put back over the
            // ramp's zeros.
            if (both_grey)
                hsv.hue = hsv_grey_hue;
        }
        for (int i = 0; i < target.colors; ++i)
            hsv_to_rgb(state, palette, i);
    }
    snap_range(target);
    follow_in_hsv(state, target, 0, target.colors - 1);
    return true;
}

bool button_negate(EditorState& state, const EditorPalette& target)
{
    int first = 0, last = 0;
    if (!begin_button_change(state, target, first, last))
        return false;
    // Only the entries from first to last change here, so the table needs no wider update.
    negate_entries(*target.palette, first, last);
    follow_in_hsv(state, target, first, last);
    return true;
}

bool button_undo(EditorState& state, const EditorPalette& target)
{
    // The stack keeps palettes without HSV values, so after a successful pop the whole table is
    // worked out again from the colours.
    if (target.undo == nullptr || stack_pop(*target.undo, *target.palette) != 0) {
        refuse(target);
        return false;
    }
    follow_in_hsv(state, target, 0, target.colors - 1);
    return true;
}

bool button_greys(EditorState& state, const EditorPalette& target)
{
    int first = 0, last = 0;
    if (!begin_button_change(state, target, first, last))
        return false;
    for (int i = first; i <= last; ++i) {
        RgbTriple& c = at(*target.palette, i);
        const auto y = static_cast<std::uint8_t>(std::min(brightness(c.red, c.green, c.blue), 255));
        c = RgbTriple{y, y, y};
    }
    snap_range(target);
    // The whole table is read again, since snap_range may have changed entries outside the group.
    follow_in_hsv(state, target, 0, target.colors - 1);
    return true;
}

void swap_colors(EditorState& state, const EditorPalette& target)
{
    // Calling this twice restores both entries, which Editor::press relies on when the pixels
    // can't be exchanged. It keeps no undo itself.
    std::swap(at(*target.palette, state.entry_a), at(*target.palette, state.entry_b));
    follow_in_hsv(state, target, state.entry_a, state.entry_a);
    follow_in_hsv(state, target, state.entry_b, state.entry_b);
}

void move_end(EditorState& state, int colors, int by)
{
    std::int16_t& end = state.moving_end == 0 ? state.entry_a : state.entry_b;
    // The remainder can be negative, so colors is added before the second one: entry 5 moved by
    // -32 among 256 gives -27 and then 229.
    end = static_cast<std::int16_t>(((end + by) % colors + colors) % colors);
}

void cycle_model(EditorState& state, const Palette& palette, int colors)
{
    state.color_model = static_cast<std::int16_t>((state.color_model + 1) % 3);
    // The table is filled on entering HSV; leaving the model needs no work, because the palette
    // already holds the colours.
    if (state.color_model == model_hsv)
        recompute_hsv(state, palette, 0, colors - 1);
}
