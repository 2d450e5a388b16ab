// The rules that keep nuvek's options consistent, apart from the dialogs
// that ask for them: what follows a new reduction method, the Target
// Colorspace fields, the presets, the lines of the Options Summary, and the
// option files (48 bytes: a 22-byte header text with its NUL, then the
// 26-byte option set).
#pragma once

#include "engine/color_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::string_view option_file_header = "NUVEK(tm) Option File";
constexpr int option_file_header_bytes = 22;
constexpr int option_file_bytes = option_file_header_bytes + option_set_bytes;
// Our option files carry the Fine Colours switch as a 16-bit word (0 or 1)
// after the 48 bytes; a file of 48 bytes has it off.
constexpr int option_file_fine_bytes = option_file_bytes + 2;

constexpr int method_load_palette = 7;

// What a new method brings with it for methods other than Load Palette
// (whose outcome depends on the palette file): old is the method before the
// dialog, options.method already holds the new one.
void reduction_method_follow_up(OptionSet& options, int old_method, int display_colors);
// The last step of choosing Load Palette: loaded tells whether a palette
// was taken; when not, the method goes back to old.
void load_palette_follow_up(OptionSet& options, int old_method, bool loaded, int display_colors);

void preset_kessa_dither(OptionSet& options);
void preset_vga_240(OptionSet& options);
void preset_vga_256(OptionSet& options);

// The nine lines of the Options Summary window.
std::array<std::string, 9> options_summary_lines(const OptionSet& options);

// The summary's line of the Fine Colours switch.
std::string fine_colors_summary_line(bool on);

// The 48 bytes of an option file holding the options.
std::array<std::uint8_t, option_file_bytes> option_file_image(const OptionSet& options);
// The same with the Fine Colours word: the 50 bytes Save Options writes.
std::array<std::uint8_t, option_file_fine_bytes> option_file_image(const OptionSet& options, bool fine_colors);
// Reads an option file's bytes: 0 with the options, or -6 when the header
// is wrong, the file is short, or a value is out of range (a target
// size of 0 is taken as 1).
// Bytes past the 48 are not read.
[[nodiscard]] int parse_option_file(const std::uint8_t* bytes, std::size_t count, OptionSet& options);
// The same, with the Fine Colours word when the file has it (off for a file
// of 48 or 49 bytes; -6 when it holds neither 0 nor 1).
[[nodiscard]] int parse_option_file(const std::uint8_t* bytes, std::size_t count, OptionSet& options,
                                    bool& fine_colors);
// Each word of an option set brought into the range of an option file's
// word, with a target size of at least 1 (a configuration's block is taken
// as it is otherwise).
OptionSet clamp_option_words(const OptionSet& options);
// The same, and a target size cut so that the colours do not reach past
// entry 255.
OptionSet clamp_options(const OptionSet& options);
// A loaded option set on a display with fewer colours than it reaches: its
// colours from entry 0, and no fill of the first 16 when it began below 16.
void fit_loaded_options(OptionSet& options, int display_colors);

// Opens and reads the option file into current_options (and the Fine
// Colours switch), fitted to the
// display: 0, -3 (it can't be opened) or -6 (not an option file; the
// options stay as they were).
[[nodiscard]] int load_option_file(const std::string& path);
// Writes current_options and the Fine Colours switch as an option file, replacing one of that name only
// once complete: 0, -3 (it can't be created) or -4 (writing failed; an old
// file stays).
[[nodiscard]] int save_option_file(const std::string& path);

// The rules behind the Target Colorspace fields, for a display of `colors`
// colours. A size of 0 is refused (false: the error beep, nothing changes);
// a size or start too large for the display is cut to fit, and Fill First
// 16 goes off once the start is below 16.
[[nodiscard]] bool colorspace_set_target_size(OptionSet& options, int value, int colors);
void colorspace_set_begin_location(OptionSet& options, int value, int colors);
// The check boxes: false when the change is refused.
[[nodiscard]] bool colorspace_toggle_fill_first_16(OptionSet& options);
[[nodiscard]] bool colorspace_toggle_digital_color(OptionSet& options, int colors, int adapter_id);
