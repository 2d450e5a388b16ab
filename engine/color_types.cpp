// Colour types: the table, records, option blocks, names and brightness tables.
#include "engine/color_types.h"

#include <new>

Palette current_palette{};
OptionSet current_options{};

bool ColorTable::allocate()
{
    // An existing block is reused, so pointers to the cells stay valid when a later run calls this
    // again.
    if (!cells) {
        cells.reset(new (std::nothrow) ColorCell[color_key_count]);
        if (!cells)
            return false;
    }
    // Needed on both paths: new leaves the cells uninitialised, and a reused table still holds old
    // counts or indices.
    fill(0);
    return true;
}

// The cells must be allocated first; there is no null check.
void ColorTable::fill(ColorCell value)
{
    for (int i = 0; i < color_key_count; ++i)
        cells[i] = value;
}

static void put_word(std::uint8_t* bytes, std::uint16_t value)
{
    // Low byte first whatever the machine's own order, so 0x1234 is stored as 34 12. get_word is
    // the exact reverse.
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

static std::uint16_t get_word(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The row must have room for color_record_bytes. unpack_color_record reads the same offsets, so
// the two change together.
void pack_color_record(const ColorRecord& record, std::uint8_t* row)
{
    put_word(row, record.key);
    row[2] = record.red;
    row[3] = record.green;
    row[4] = record.blue;
    // The spare bytes are written as 0 so that no leftover bytes of the buffer get into the store.
    row[5] = 0;
    put_word(row + 6, record.count);
    row[8] = record.in_spot;
    row[9] = 0;
}

ColorRecord unpack_color_record(const std::uint8_t* row)
{
    ColorRecord record;
    record.key = get_word(row);
    record.red = row[2];
    record.green = row[3];
    record.blue = row[4];
    record.count = get_word(row + 6);
    record.in_spot = row[8];
    return record;
}

std::string_view reduction_method_name(int method)
{
    static constexpr std::string_view names[reduction_method_count] = {
        "Mod. Popularity", "Median Cut", "Biased Med. Cut", "Preview Palette", "Primary 8",
        "Primary 16", "KessaDither Pal.", "Loaded Palette", "Custom Palette"};
    // The index is checked at both ends because it may come from an option block, whose words are
    // read without a range check.
    return method >= 0 && method < reduction_method_count ? names[method] : std::string_view{};
}

std::string_view sort_key_name(int sort_key)
{
    static constexpr std::string_view names[sort_key_count] = {"Unsorted", "Brightness", "Saturation"};
    return sort_key >= 0 && sort_key < sort_key_count ? names[sort_key] : std::string_view{};
}

std::string_view dither_filter_name(int filter)
{
    static constexpr std::string_view names[dither_filter_count] = {
        "No Dither", "Burkes", "Floyd-Steinberg", "Stucki", "Sierra", "Jarvis et al.", "Fast Filter"};
    return filter >= 0 && filter < dither_filter_count ? names[filter] : std::string_view{};
}

namespace {

std::int16_t* option_fields(OptionSet& options, int index)
{
    // The order of this list is the stored order of the words. Moving an entry would change the
    // meaning of existing option files, and a new one needs the loop counts of 13 and
    // option_set_bytes changed too. The index is not checked.
    std::int16_t* fields[] = {&options.method, &options.combine_mode, &options.combine_range,
        &options.black_threshold, &options.target_size, &options.begin_location, &options.digital_color,
        &options.fill_first_16, &options.sort_mode, &options.dither, &options.save_type,
        &options.rotate_type, &options.background};
    return fields[index];
}

} // namespace

void write_option_set(const OptionSet& options, std::uint8_t* bytes)
{
    // The copy is needed because option_fields hands out writable pointers and can't take the
    // const block.
    OptionSet copy = options;
    for (int i = 0; i < 13; ++i)
        put_word(bytes + 2 * i, static_cast<std::uint16_t>(*option_fields(copy, i)));
}

OptionSet read_option_set(const std::uint8_t* bytes)
{
    OptionSet options;
    for (int i = 0; i < 13; ++i)
        *option_fields(options, i) = static_cast<std::int16_t>(get_word(bytes + 2 * i));
    return options;
}

namespace {

// The indices at which the red weight grows by one; with blue at 0.114 i
// rounded, green takes the rest, so the three weights of i add up to i.
constexpr int red_steps[] = {2, 6, 9, 12, 16, 19, 23, 26, 29, 33, 36, 39, 43, 46, 50, 53, 56, 60, 63, 67, 70, 73,
    77, 80, 83, 87, 90, 94, 97, 100, 103, 106, 109, 113, 116, 120, 123, 126, 130, 133, 137, 140, 143, 147, 150,
    153, 157, 160, 164, 167, 170, 174, 177, 181, 184, 187, 191, 194, 197, 201, 204, 208, 211, 214, 218, 221, 225,
    228, 231, 235, 238, 241, 245, 248, 252, 255};

constexpr std::array<std::uint8_t, 256> build_blue()
{
    std::array<std::uint8_t, 256> table{};
    // Adding 500 before the division rounds to the nearest whole number: index 12 gives 1868 /
    // 1000 = 1, index 255 gives 29570 / 1000 = 29.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>((114 * i + 500) / 1000);
    return table;
}

constexpr std::array<std::uint8_t, 256> build_red()
{
    std::array<std::uint8_t, 256> table{};
    int value = 0;
    std::size_t step = 0;
    for (int i = 0; i < 256; ++i) {
        // Only the next step is compared, so red_steps must rise strictly; an entry out of order
        // would never match and would block the ones after it. At index 12 the steps 2, 6, 9 and
        // 12 have passed, so the weight is 4.
        if (step < std::size(red_steps) && red_steps[step] == i) {
            ++value;
            ++step;
        }
        table[i] = static_cast<std::uint8_t>(value);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> build_green(const std::array<std::uint8_t, 256>& red,
                                                    const std::array<std::uint8_t, 256>& blue)
{
    std::array<std::uint8_t, 256> table{};
    // Taking the remainder puts the rounding error into green: index 12 gives 12 - 4 - 1 = 7,
    // index 255 gives 255 - 76 - 29 = 150. A grey therefore keeps its own value as brightness.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(i - red[i] - blue[i]);
    return table;
}

} // namespace

const std::array<std::uint8_t, 256> luma_blue = build_blue();
const std::array<std::uint8_t, 256> luma_red = build_red();
// Built from fresh red and blue tables by constexpr functions, so all three are constants before
// any run-time initialisation and don't depend on its order.
const std::array<std::uint8_t, 256> luma_green = build_green(build_red(), build_blue());
