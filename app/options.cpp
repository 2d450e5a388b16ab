// Consistency rules of the options, the summary lines and the option files.
#include "app/options.h"

#include "app/program_state.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Option fields are 16-bit while the arithmetic here is done in int, so values pass through this
// cast on their way back. It doesn't check the range; callers pass values that already fit.
std::int16_t word(int value) { return static_cast<std::int16_t>(value); }

void set_colorspace(OptionSet& options, int target, int begin, int fill)
{
    options.target_size = word(target);
    options.begin_location = word(begin);
    options.fill_first_16 = word(fill);
}

// Every word of an option file, with the range it must lie in.
struct WordRange {
    // A pointer to member lets one loop test or clamp fields by table row instead of naming each
    // of them.
    std::int16_t OptionSet::*field;
    int low;
    int high;
};
// parse_option_file refuses a file with a value outside these limits, while clamp_option_words
// pulls the value to the nearest one. Each row judges one word alone: a start of 255 and a size of
// 256 both pass here, so their sum needs a check of its own.
constexpr WordRange option_ranges[] = {
    {&OptionSet::method, 0, reduction_method_count - 1},
    {&OptionSet::combine_mode, 0, 2},
    {&OptionSet::combine_range, 0, 31},
    {&OptionSet::black_threshold, 0, 31},
    {&OptionSet::target_size, 0, 256},
    {&OptionSet::begin_location, 0, 255},
    {&OptionSet::digital_color, 0, 1},
    {&OptionSet::fill_first_16, 0, 1},
    {&OptionSet::sort_mode, 0, sort_key_count - 1},
    {&OptionSet::dither, 0, dither_filter_count - 1},
    {&OptionSet::save_type, 0, 1},
    {&OptionSet::rotate_type, 0, 3},
    {&OptionSet::background, 0, 1},
};

constexpr int not_option_file = -6;

} // namespace

// Method 7 falls to the default and changes nothing here, because load_palette_follow_up finishes
// that choice.
void reduction_method_follow_up(OptionSet& options, int old_method, int display_colors)
{
    switch (options.method) {
    case 0:
    case 1:
    case 2:
        // Moving among methods 0 to 3 keeps the colorspace the user has set. Coming from 4 or
        // above, the old values belonged to that method, so defaults for the display replace them.
        if (old_method < 4)
            return;
        // On 256 colours the target takes entries 16 to 255 (16 + 240 = 256) and the fill switch
        // covers the 16 below.
        if (display_colors == 256)
            set_colorspace(options, 240, 16, 1);
        else if (display_colors == 16)
            set_colorspace(options, 16, 0, 0);
        else
            set_colorspace(options, 2, 0, 0);
        return;
    case 3: set_colorspace(options, display_colors, 0, 1); return;
    case 4: set_colorspace(options, 8, 0, 0); return;
    case 5: set_colorspace(options, 16, 0, 0); return;
    case 6: set_colorspace(options, 8, 1, 0); return;
    case 8:
        options.fill_first_16 = 0;
        options.sort_mode = 0;
        return;
    default: return;
    }
}

// Whether or not a palette was taken, the fill and the sort order are reset; only the method and
// the colorspace depend on loaded.
void load_palette_follow_up(OptionSet& options, int old_method, bool loaded, int display_colors)
{
    if (loaded) {
        options.method = method_load_palette;
        options.begin_location = 0;
        options.target_size = word(display_colors);
    } else {
        options.method = word(old_method);
    }
    options.fill_first_16 = 0;
    options.sort_mode = 0;
}

// Sets the colorspace directly to 8 colours from entry 7, not from entry 1 as choosing method 6 in
// reduction_method_follow_up would. The combine settings and the black threshold stay as they are.
void preset_kessa_dither(OptionSet& options)
{
    options.method = 6;
    set_colorspace(options, 8, 7, 0);
    options.sort_mode = 0;
    options.dither = 1;
}

namespace {
void preset_vga(OptionSet& options, int target, int begin, int fill)
{
    // Methods 0 to 3 are kept; a higher one gives way to method 0, so that the preset's colorspace
    // goes with a method that doesn't bring a fixed one.
    if (options.method > 3)
        options.method = 0;
    options.combine_mode = 1;
    set_colorspace(options, target, begin, fill);
    options.sort_mode = 1;
    options.dither = 0;
}
} // namespace

void preset_vga_240(OptionSet& options) { preset_vga(options, 240, 16, 1); }
void preset_vga_256(OptionSet& options) { preset_vga(options, 256, 0, 0); }

// Labels are 12 characters and values are padded to 16, so that the lines have equal width and the
// columns line up; the blank separator is the exception.
std::array<std::string, 9> options_summary_lines(const OptionSet& options)
{
    // Values outside the tables (never made by the program) show as "?".
    auto known = [](std::string_view name) { return name.empty() ? std::string_view("?") : name; };
    auto text_line = [](const char* label, std::string_view value) {
        char line[80];
        // A string_view need not end in a NUL, so its length is passed as the precision.
        std::snprintf(line, sizeof line, "%s: %-16.*s", label, static_cast<int>(value.size()), value.data());
        return std::string(line);
    };
    auto number_line = [](const char* label, int value) {
        char line[80];
        // Three digits and 13 blanks make up the same 16 characters as a text value.
        std::snprintf(line, sizeof line, "%s: %-3d             ", label, value);
        return std::string(line);
    };
    std::string combine = "N/A";
    // Combining is shown for method 0 alone; under other methods the stored mode is kept but reads
    // "N/A".
    if (options.method == 0) {
        if (options.combine_mode == 0) {
            combine = "Off";
        } else if (options.combine_mode == 1) {
            combine = "Auto";
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "\xF1 %2d", options.combine_range);
            combine = text;
        }
    }
    // With a start below 16 the switch has no meaning, so its stored value is not shown.
    const char* fill = options.begin_location < 16 ? "N/A" : options.fill_first_16 ? "Yes" : "No";
    return {
        text_line("Reduction   ", known(reduction_method_name(options.method))),
        number_line("Target Size ", options.target_size),
        number_line("Begin Loc.  ", options.begin_location),
        text_line("Sort By     ", known(sort_key_name(options.sort_mode))),
        text_line("Dither Type ", known(dither_filter_name(options.dither))),
        " ",
        text_line("Combine     ", combine),
        number_line("Bk. Thresh. ", options.black_threshold),
        text_line("Fill 0-15   ", fill),
    };
}

std::string fine_colors_summary_line(bool on)
{
    char line[80];
    std::snprintf(line, sizeof line, "Fine Colours: %-16s", on ? "On" : "Off");
    return line;
}

// The word is stored low byte first. Its high byte stays 0 from the initialisation, which
// parse_option_file relies on when it accepts only 0 or 1.
std::array<std::uint8_t, option_file_fine_bytes> option_file_image(const OptionSet& options, bool fine_colors)
{
    std::array<std::uint8_t, option_file_fine_bytes> bytes{};
    const auto described = option_file_image(options);
    std::copy(described.begin(), described.end(), bytes.begin());
    bytes[option_file_bytes] = fine_colors ? 1 : 0;
    return bytes;
}

std::array<std::uint8_t, option_file_bytes> option_file_image(const OptionSet& options)
{
    std::array<std::uint8_t, option_file_bytes> bytes{};
    // The text has 21 characters; byte 21 keeps its initial 0 and is the NUL that the parser
    // checks.
    std::memcpy(bytes.data(), option_file_header.data(), option_file_header.size());
    write_option_set(options, bytes.data() + option_file_header_bytes);
    return bytes;
}

int parse_option_file(const std::uint8_t* bytes, std::size_t count, OptionSet& options)
{
    if (count < static_cast<std::size_t>(option_file_bytes))
        return not_option_file;
    // The header is compared as a NUL-terminated text.
    if (std::memcmp(bytes, option_file_header.data(), option_file_header.size()) != 0
        || bytes[option_file_header.size()] != 0)
        return not_option_file;
    // Works on a local copy, so options is untouched by a refused file.
    OptionSet read = read_option_set(bytes + option_file_header_bytes);
    for (const WordRange& range : option_ranges) {
        const int value = read.*range.field;
        if (value < range.low || value > range.high)
            return not_option_file;
    }
    // A start of 16 with a size of 240 just fits; 17 with 240 would reach past entry 255 and is
    // refused.
    if (read.begin_location + read.target_size > 256)
        return not_option_file;
    // The Target Colorspace dialog can store a size of 0 (older files hold it).
    if (read.target_size == 0)
        read.target_size = 1;
    options = read;
    return 0;
}

// Both results are assigned only after all checks have passed, so a failure leaves the caller's
// options and switch alone. At least 50 bytes are needed before the extra word is looked at.
int parse_option_file(const std::uint8_t* bytes, std::size_t count, OptionSet& options, bool& fine_colors)
{
    bool fine = false;
    if (count >= static_cast<std::size_t>(option_file_fine_bytes)) {
        // Low byte first: bytes 1, 0 give 1, while 0, 1 give 256 and are refused.
        const int word = bytes[option_file_bytes] | bytes[option_file_bytes + 1] << 8;
        if (word != 0 && word != 1)
            return not_option_file;
        fine = word == 1;
    }
    OptionSet read;
    if (const int rc = parse_option_file(bytes, count, read); rc != 0)
        return rc;
    options = read;
    fine_colors = fine;
    return 0;
}

OptionSet clamp_option_words(const OptionSet& options)
{
    OptionSet out = options;
    for (const WordRange& range : option_ranges)
        out.*range.field = word(std::clamp<int>(out.*range.field, range.low, range.high));
    if (out.target_size == 0)
        out.target_size = 1;
    return out;
}

OptionSet clamp_options(const OptionSet& options)
{
    OptionSet out = clamp_option_words(options);
    // The start wins over the size: start 250 with size 20 becomes size 6. As the start is at most
    // 255 by now, at least one colour remains.
    if (out.begin_location + out.target_size > 256)
        out.target_size = word(256 - out.begin_location);
    return out;
}

void fit_loaded_options(OptionSet& options, int display_colors)
{
    if (display_colors >= options.target_size + options.begin_location)
        return;
    // Must run before the start is zeroed below, since it tests the start as it was loaded.
    if (options.begin_location < 16)
        options.fill_first_16 = 0;
    options.target_size = word(display_colors);
    options.begin_location = 0;
}

int load_option_file(const std::string& path)
{
    const int handle = dos_open(path, DosAccess::read);
    if (handle < 0)
        return -3;
    std::array<std::uint8_t, option_file_fine_bytes> bytes{};
    std::size_t count = 0;
    // A read may deliver fewer bytes than asked for, so it is repeated until the buffer is full or
    // nothing more comes. A read error ends the loop too, and the parser then judges the bytes
    // that arrived.
    while (count < bytes.size()) {
        const std::int64_t got = dos_read(handle, bytes.data() + count, bytes.size() - count);
        if (got <= 0)
            break;
        count += static_cast<std::size_t>(got);
    }
    dos_close(handle);
    OptionSet read;
    bool fine = false;
    if (parse_option_file(bytes.data(), count, read, fine) != 0)
        return not_option_file;
    // Fitted before it is stored, so current_options never holds the unfitted set.
    fit_loaded_options(read, display_colors());
    current_options = read;
    set_fine_colors(fine);
    return 0;
}

int save_option_file(const std::string& path)
{
    const int handle = dos_create_replacing(path);
    if (handle < 0)
        return -3;
    const auto bytes = option_file_image(current_options, program.engine.fine_colors);
    // A failed write discards the new file instead of closing it, so an existing file of that name
    // is kept.
    if (!dos_write_exact(handle, bytes.data(), bytes.size())) {
        dos_discard(handle);
        return -4;
    }
    // Closing can fail as well, and the save counts as done only when it succeeds.
    return dos_close(handle) < 0 ? -4 : 0;
}

// The size wins over the start: on 16 colours with start 8, a size of 10 moves the start to 6.
bool colorspace_set_target_size(OptionSet& options, int value, int colors)
{
    if (value <= 0)
        return false;
    options.target_size = static_cast<std::int16_t>(std::min(value, colors));
    if (colors < options.target_size + options.begin_location)
        options.begin_location = static_cast<std::int16_t>(colors - options.target_size);
    if (options.begin_location < 16)
        options.fill_first_16 = 0;
    return true;
}

// Here the size stays and the start gives way: on 16 colours with size 8, a start of 12 becomes 8.
// If the size alone exceeds the display, the start stops at 0.
void colorspace_set_begin_location(OptionSet& options, int value, int colors)
{
    options.begin_location = static_cast<std::int16_t>(value);
    if (colors < options.target_size + options.begin_location)
        options.begin_location = static_cast<std::int16_t>(std::max(colors - options.target_size, 0));
    if (options.begin_location < 16)
        options.fill_first_16 = 0;
}

// Switching off is always allowed; switching on needs a start of at least 16, so that the first 16
// entries lie outside the target.
bool colorspace_toggle_fill_first_16(OptionSet& options)
{
    if (options.fill_first_16 != 0) {
        options.fill_first_16 = 0;
        return true;
    }
    if (options.begin_location <= 15)
        return false;
    options.fill_first_16 = 1;
    return true;
}

// Switching on needs exactly 16 colours. Switching off also works on other displays, so a setting
// carried over from a 16-colour mode can be cleared, but two colours refuse both.
bool colorspace_toggle_digital_color(OptionSet& options, int colors, int adapter_id)
{
    if (colors == 2)
        return false;
    if (options.digital_color != 0) {
        // The EGA's 200-line mode shows nothing but digital colours.
        if (adapter_id == 3)
            return false;
        options.digital_color = 0;
        return true;
    }
    if (colors != 16)
        return false;
    options.digital_color = 1;
    return true;
}
