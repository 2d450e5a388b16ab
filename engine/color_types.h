// The colour and image types shared by every step of a reduction: channel
// triples and the palette, the 15-bit colour key, the colour table (first the
// histogram, then the colour-to-index table), the spot mask, the records of
// the distinct colours, and the settings block that steers a reduction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

struct RgbTriple {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const RgbTriple&, const RgbTriple&) = default;
};
static_assert(sizeof(RgbTriple) == 3);

using Palette = std::array<RgbTriple, 256>;

// The palette of the reduced image and of the display.
extern Palette current_palette;

// Bits 10-14 red, 5-9 green, 0-4 blue; bit 15 is ignored wherever a key is read.
using ColorKey = std::uint16_t;

constexpr int color_key_count = 32768;

constexpr ColorKey make_key(unsigned red, unsigned green, unsigned blue)
{
    return static_cast<ColorKey>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
}
constexpr unsigned key_red(ColorKey key) { return (key >> 10) & 31u; }
constexpr unsigned key_green(ColorKey key) { return (key >> 5) & 31u; }
constexpr unsigned key_blue(ColorKey key) { return key & 31u; }
// A 5-bit channel back to 8 bits: the low three bits are zero.
constexpr std::uint8_t expand_channel(unsigned five_bit) { return static_cast<std::uint8_t>(five_bit << 3); }
constexpr RgbTriple key_color(ColorKey key)
{
    return RgbTriple{expand_channel(key_red(key)), expand_channel(key_green(key)), expand_channel(key_blue(key))};
}

// One cell per key. As a histogram a cell counts pixels; it is 32 bits wide so
// that no colour of a large picture wraps to zero. As a conversion table it
// holds a palette index, or color_table_unset while the index is not computed.
using ColorCell = std::uint32_t;
constexpr ColorCell color_table_unset = 0xFFFF;

// The table's two halves of 16384 cells are kept as one array: half k >> 14,
// cell k & 3FFFh is index k & 7FFFh.
struct ColorTable {
    std::unique_ptr<ColorCell[]> cells;

    // Allocates the 32768 cells; false when memory is short.
    [[nodiscard]] bool allocate();
    bool allocated() const { return cells != nullptr; }
    void fill(ColorCell value);
    ColorCell& cell(ColorKey key) { return cells[key & 0x7FFF]; }
    ColorCell cell(ColorKey key) const { return cells[key & 0x7FFF]; }
};

inline ColorCell& table_cell(ColorTable& table, ColorKey key) { return table.cell(key); }

// One bit per key: the bit of key k is bit (7 - (k & 7)) of byte k >> 3.
struct SpotMask {
    std::array<std::uint8_t, 4096> bits{};

    void set_all() { bits.fill(0xFF); }
    void clear_all() { bits.fill(0); }
    void set(ColorKey key) { bits[(key & 0x7FFF) >> 3] |= static_cast<std::uint8_t>(0x80 >> (key & 7)); }
};

inline bool spot_bit(const SpotMask& mask, ColorKey key)
{
    return (mask.bits[(key & 0x7FFF) >> 3] >> (7 - (key & 7))) & 1;
}

// One record per distinct colour, kept as a 10-byte row of a store:
// key (2 bytes), red, green, blue, one spare byte, count (2 bytes), in_spot,
// one spare byte.
struct ColorRecord {
    ColorKey key = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint16_t count = 0;
    std::uint8_t in_spot = 0;
};

constexpr int color_record_bytes = 10;
void pack_color_record(const ColorRecord& record, std::uint8_t* row);
ColorRecord unpack_color_record(const std::uint8_t* row);
// A pixel count as a record keeps it: saturated at 65535, never 0 for a colour
// that occurs.
constexpr std::uint16_t record_count(std::uint32_t pixels)
{
    return pixels > 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(pixels);
}

enum class ReductionMethod : std::int16_t {
    popularity = 0,
    median_cut = 1,
    biased_median_cut = 2,
    preview_palette = 3,
    primary_8 = 4,
    primary_16 = 5,
    kessa_dither = 6,
    loaded_palette = 7,
    custom_palette = 8,
};
enum class SortKey : std::int16_t { unsorted = 0, brightness = 1, saturation = 2 };
enum class DitherFilter : std::int16_t {
    none = 0,
    burkes = 1,
    floyd_steinberg = 2,
    stucki = 3,
    sierra = 4,
    jarvis = 5,
    fast_filter = 6,
};

constexpr int reduction_method_count = 9;
constexpr int sort_key_count = 3;
constexpr int dither_filter_count = 7;

// Display names as the Options Summary shows them; "" for a value out of range.
std::string_view reduction_method_name(int method);
std::string_view sort_key_name(int sort_key);
std::string_view dither_filter_name(int filter);

// The settings that steer every reduction and every save: thirteen signed
// 16-bit words, stored little-endian in this order (26 bytes) in the
// configuration file and in option files.
struct OptionSet {
    std::int16_t method = 0;
    std::int16_t combine_mode = 0;
    std::int16_t combine_range = 0;
    std::int16_t black_threshold = 0;
    std::int16_t target_size = 256;
    std::int16_t begin_location = 0;
    std::int16_t digital_color = 0;
    std::int16_t fill_first_16 = 0;
    std::int16_t sort_mode = 0;
    std::int16_t dither = 0;
    std::int16_t save_type = 0;
    std::int16_t rotate_type = 0;
    std::int16_t background = 0;
    friend bool operator==(const OptionSet&, const OptionSet&) = default;
};

constexpr int option_set_bytes = 26;
void write_option_set(const OptionSet& options, std::uint8_t* bytes);
OptionSet read_option_set(const std::uint8_t* bytes);

// The settings of the current reduction (one block for the program).
extern OptionSet current_options;

// Brightness weights: luma_red[R] + luma_green[G] + luma_blue[B] is the
// brightness of a colour, and the three entries of each index add up to it.
extern const std::array<std::uint8_t, 256> luma_red;
extern const std::array<std::uint8_t, 256> luma_green;
extern const std::array<std::uint8_t, 256> luma_blue;

inline int brightness(unsigned red, unsigned green, unsigned blue)
{
    return luma_red[red & 255] + luma_green[green & 255] + luma_blue[blue & 255];
}
