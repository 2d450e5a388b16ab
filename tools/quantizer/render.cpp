// Row rendering of nuvekq.
#include "tools/quantizer/render.h"

#include "engine/fine_nearest.h"
#include "tools/quantizer/quantizer_errors.h"

#include <algorithm>
#include <new>

// Turns picture rows into rows of palette indices and hands them to a RowSink, and cuts index rows
// into single bit planes. render_picture allocates its buffers and lookup state first, then
// fetches rows from the top through picture_row and sends each along one of three paths: the
// dither, the exact nearest search or the table map. KessaDitherRows keeps its error rows between
// calls, so start must come first and the rows must follow in picture order. A failed read or a
// nonzero code from the sink ends the run.
void split_index_plane(const std::uint8_t* indices, int count, int plane, std::uint8_t* out)
{
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            byte = (byte << 1) | ((indices[x + bit] >> plane) & 1u);
        out[x >> 3] = static_cast<std::uint8_t>(byte);
    }
    // A width that is no multiple of 8 leaves a partial byte: with count 10, x stops at 8 and the
    // last two pixels land in bits 7 and 6, the other six bits being 0. The bounds test keeps the
    // loop from reading past the indices.
    if (x < count) {
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            byte = (byte << 1) | (x + bit < count ? (indices[x + bit] >> plane) & 1u : 0u);
        out[x >> 3] = static_cast<std::uint8_t>(byte);
    }
}

namespace {

template <typename T>
std::unique_ptr<T[]> zeroed(std::size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

template <int PixelBytes>
void map_row(const std::uint8_t* pixels, int count, const std::uint8_t* map, std::uint8_t* indices)
{
    for (int x = 0; x < count; ++x, pixels += PixelBytes)
        indices[x] = map[targa_pixel_key(pixels, PixelBytes)];
}

void map_row(const std::uint8_t* pixels, int pixel_bytes, int count, const std::uint8_t* map, std::uint8_t* indices)
{
    if (pixel_bytes == 2)
        map_row<2>(pixels, count, map, indices);
    else if (pixel_bytes == 3)
        map_row<3>(pixels, count, map, indices);
    else
        map_row<4>(pixels, count, map, indices);
}

} // namespace

// The palette is kept by address and the nearest entries are remembered from row to row, so the
// palette must outlive the dithering and stay unchanged until start is called again.
bool KessaDitherRows::start(int columns, const QuantizerPalette& palette, int first, int entries)
{
    columns_ = columns;
    palette_ = &palette;
    first_ = first;
    entries_ = entries;
    nearest_.reset(new (std::nothrow) std::uint8_t[64 * 64 * 64]);
    if (!nearest_)
        return false;
    std::fill(nearest_.get(), nearest_.get() + 64 * 64 * 64, std::uint8_t{0xFF});
    // Two spare cells on each side let the shares be written without a bounds test: for 320
    // columns there are 324 cells, pixel 319 sits at cell 321 and its farthest share reaches cell
    // 323.
    const auto cells = static_cast<std::size_t>(columns + 2 * pad);
    for (int c = 0; c < 3; ++c) {
        current_[c] = zeroed<std::int16_t>(cells);
        below_[c] = zeroed<std::int16_t>(cells);
        if (!current_[c] || !below_[c])
            return false;
    }
    return true;
}

void KessaDitherRows::dither_row(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                                 std::uint8_t* indices)
{
    const std::uint8_t* channels[3] = {red, green, blue};
    const QuantizerPalette& palette = *palette_;
    for (int x = 0; x < columns_; ++x) {
        const int at = x + pad;
        int v[3];
        // Clamping keeps both the cache index and the error index in range; a value of 60 with a
        // carried 7 becomes 63, and the 4 cut off is not passed on.
        for (int c = 0; c < 3; ++c)
            v[c] = std::clamp(channels[c][x] + current_[c][at], 0, 63);
        // One cell for each 18-bit colour, so (63, 0, 1) is cell 258049. The reference lets the
        // search result be stored in place, counted from first_ rather than as a palette index.
        std::uint8_t& nearest = nearest_[static_cast<std::size_t>((v[0] << 12) | (v[1] << 6) | v[2])];
        if (nearest == 0xFF)
            nearest = static_cast<std::uint8_t>(nearest_entry(palette, first_, entries_, v[0], v[1], v[2]));
        int index = first_ + nearest;
        indices[x] = static_cast<std::uint8_t>(index);
        const RgbTriple& chosen = palette[static_cast<std::size_t>(index)];
        const int chosen_values[3] = {chosen.red, chosen.green, chosen.blue};
        for (int c = 0; c < 3; ++c) {
            // Both values are 6-bit, so the error is within the table.
            const BurkesShares& s = burkes6_table[static_cast<std::size_t>(v[c] - chosen_values[c] + 63)];
            std::int16_t* row = current_[c].get();
            std::int16_t* next = below_[c].get();
            // The padding right of the row takes shares that are never read.
            row[at + 1] = static_cast<std::int16_t>(row[at + 1] + s.w8_right);
            row[at + 2] = static_cast<std::int16_t>(row[at + 2] + s.w4);
            next[at - 2] = static_cast<std::int16_t>(next[at - 2] + s.w2);
            next[at - 1] = static_cast<std::int16_t>(next[at - 1] + s.w4);
            next[at] = static_cast<std::int16_t>(next[at] + s.w8_below);
            next[at + 1] = static_cast<std::int16_t>(next[at + 1] + s.w4);
            next[at + 2] = static_cast<std::int16_t>(next[at + 2] + s.w2);
        }
    }
    // The row below becomes the current one; shares that fell left of the
    // row start are dropped with the padding.
    const auto cells = static_cast<std::size_t>(columns_ + 2 * pad);
    // The swap has to come before the clearing: the shares just collected become the current row,
    // and the used-up row is zeroed so that its old errors do not mix with the shares the next
    // call collects.
    for (int c = 0; c < 3; ++c) {
        std::swap(current_[c], below_[c]);
        current_[c][0] = current_[c][1] = 0;
        std::fill(below_[c].get(), below_[c].get() + cells, std::int16_t{0});
    }
}

// plan.columns and plan.rows must not exceed the picture's size, because the loops below run to
// them directly. The sink's begin, finish and abandon are left to the caller.
int render_picture(const QuantizerInput& input, const ColorTable& table, const QuantizerPalette& palette,
                   const RenderPlan& plan, RowSink& sink)
{
    const auto columns = static_cast<std::size_t>(plan.columns);
    auto pixels = zeroed<std::uint8_t>(input.row_bytes);
    auto indices = zeroed<std::uint8_t>(columns + 1);
    if (!pixels || !indices)
        return quantizer_no_memory;
    // The low bytes of the cells: a table of 32 KiB stays in the nearest cache.
    auto map = zeroed<std::uint8_t>(color_key_count);
    if (!map)
        return quantizer_no_memory;
    if (!plan.dither)
        for (int key = 0; key < color_key_count; ++key)
            map[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(table.cell(static_cast<ColorKey>(key)));
    FineNearest nearest;
    if (plan.exact && !plan.dither) {
        Palette shown{};
        // Pixels are compared on the 8-bit scale, so the 6-bit entries are raised to it: 63
        // becomes 252, not 255.
        for (std::size_t e = 0; e < shown.size(); ++e)
            shown[e] = RgbTriple{static_cast<std::uint8_t>(palette[e].red * 4),
                                 static_cast<std::uint8_t>(palette[e].green * 4),
                                 static_cast<std::uint8_t>(palette[e].blue * 4)};
        if (!nearest.start(shown, 0, plan.exact_entries))
            return quantizer_no_memory;
    }
    KessaDitherRows dither;
    std::unique_ptr<std::uint8_t[]> channels[3];
    if (plan.dither) {
        if (!dither.start(plan.columns, palette, plan.dither_first, plan.dither_entries))
            return quantizer_no_memory;
        for (auto& channel : channels) {
            channel = zeroed<std::uint8_t>(columns + 1);
            if (!channel)
                return quantizer_no_memory;
        }
    }
    for (int y = 0; y < plan.rows; ++y) {
        const std::uint8_t* row = picture_row(input, y, pixels.get());
        if (row == nullptr)
            return quantizer_read_error;
        // With both flags set the dither wins, which is why nearest is started only without it.
        if (plan.dither) {
            for (int x = 0; x < plan.columns; ++x) {
                ColorKey key = targa_pixel_key(row + static_cast<std::size_t>(x) * input.pixel_bytes, input.pixel_bytes);
                channels[0][x] = six_bit(key_red(key));
                channels[1][x] = six_bit(key_green(key));
                channels[2][x] = six_bit(key_blue(key));
            }
            dither.dither_row(channels[0].get(), channels[1].get(), channels[2].get(), indices.get());
        } else if (plan.exact) {
            for (int x = 0; x < plan.columns; ++x) {
                const RgbTriple c = fine_pixel_color(row + static_cast<std::size_t>(x) * input.pixel_bytes,
                                                     input.pixel_bytes, 0);
                indices[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(nearest.find_listing(c.red, c.green, c.blue));
            }
        } else {
            map_row(row, input.pixel_bytes, plan.columns, map.get(), indices.get());
        }
        if (int result = sink.put_row(y, indices.get(), plan.columns); result != 0)
            return result;
    }
    return 0;
}
