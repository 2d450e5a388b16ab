// The settings of one nuvekq run: their defaults, the option parser shared by
// the NUVEK environment variable and the command line, the names the
// settings report shows, the usage text and the file names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum QuantizerOutput : std::int16_t {
    output_vga16 = 0,
    output_vga256 = 1,
    output_orchid = 2,
    output_paradise = 3,
    output_pcx = 4,
};

struct QuantizerSettings {
    std::int16_t method = 0;           // 0 popularity, 1 median cut, 2 biased median cut
    std::int16_t output = output_vga256;
    std::int16_t kessa_dither = 0;
    std::int16_t colours = 256;
    std::int16_t combine_on = 1;
    std::int16_t combine_value = 0;    // tolerance in 6-bit steps
    std::int16_t combine_explicit = 0; // 1 when /C gave the tolerance
    std::int16_t digital = 0;          // 16 colours through the EGA palette registers
    std::int16_t refine = 0;           // 1: the computed palette refined to the picture's pixels
    std::int16_t shared_palette = 0;   // 1: several files share one palette
    std::int16_t png_file = 0;         // 1: a palette PNG beside the input (/N), with or without the PCX
    friend bool operator==(const QuantizerSettings&, const QuantizerSettings&) = default;
};

// Parses option words ("/Pd", "-am", ...); words that do not begin with "/"
// or "-" and unknown letters are ignored. The KessaDither rule is applied
// at the end, as after every run of the parser.
void parse_quantizer_options(QuantizerSettings& settings, const std::vector<std::string>& words);
// The input files of a command line: every argument that is not an option,
// and the last argument whatever it is (a lone "/Z" is the option and the
// input name).
std::vector<std::string> quantizer_input_arguments(const std::vector<std::string>& arguments);
// True when the output is a file (/Z, /N), so that several inputs can be
// reduced in one run; a screen shows one picture.
bool quantizer_writes_files(const QuantizerSettings& settings);
// The words of the NUVEK variable: its value cut at spaces.
std::vector<std::string> split_option_words(std::string_view text);

struct ScreenGeometry {
    int columns = 0;
    int rows = 0;
};
// The display each output shows the picture on; the files have no limit.
ScreenGeometry output_geometry(const QuantizerSettings& settings);

std::string_view output_name_text(int output);
std::string_view method_name_text(int method);
std::string_view rendering_name_text(const QuantizerSettings& settings);
std::string_view palette_kind_text(const QuantizerSettings& settings);

// The four lines of the settings report and the blank line after them.
std::string settings_report(const QuantizerSettings& settings);
extern const char* const usage_lines[];

struct QuantizerFileNames {
    std::string input;
    std::string output; // empty unless the output is a PCX file
    std::string png_output; // empty unless a PNG file is written
};
// The input name is the argument with its file name upper-cased and, when the
// file name holds no ".", the extension added; the PCX file is written beside
// it, named by the part of the file name before its first ".", and so is
// the PNG file. Directories keep their spelling and their dots.
QuantizerFileNames quantizer_file_names(std::string_view argument, std::string_view extension, bool pcx_output,
                                        bool png_output = false);
