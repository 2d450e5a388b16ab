// Defaults, option parsing, names, the usage text and the file names of nuvekq.
#include "tools/quantizer/quantizer_settings.h"

#include "platform/dos_files.h"
#include "tools/common/tool_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Applies option words to one QuantizerSettings and derives texts, screen sizes and file names
// from the result. Words are taken from left to right, so a later word replaces an earlier choice
// for the same field, and the KessaDither rule follows once the whole list is read. The parser and
// quantizer_input_arguments share is_option_word, so they agree on what looks like an option. The
// functions after the parsing only read the settings. Option letters and file names are compared
// or built in upper case through this helper.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string upper_text(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), upper);
    return result;
}

// The decimal number at the start of text, as the C library's atoi reads it,
// but saturated instead of wrapping.
long option_number(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    // Either sign is stepped over, but only a minus negates the number.
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Stays 0 when no digit follows. Limiting the value after each digit keeps the next step at no
    // more than 10000009, which fits a 32-bit long; "12x" gives 12.
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1000000L);
    return negative ? -value : value;
}

// Limits before narrowing, so /C40000 becomes 32767 rather than a negative number.
std::int16_t to_word(long value) { return static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L)); }

void parse_palette_option(QuantizerSettings& settings, std::string_view rest)
{
    char letter = rest.empty() ? '\0' : upper(rest[0]);
    if (letter == 'D') {
        settings.colours = 16;
        settings.digital = 1;
        settings.output = output_vga16;
    } else if (letter == 'A') {
        settings.colours = 16;
        settings.output = output_vga16;
    } else if (letter == 'V') {
        settings.colours = 256;
        settings.output = output_vga256;
    } else {
        // Negative counts and counts above 256 become 256, so /P300 gives 256 and /P64 gives 64. A
        // missing number reads as 0, which is kept for nuvekq_main to refuse.
        long n = option_number(rest);
        settings.colours = static_cast<std::int16_t>(n < 0 || n > 256 ? 256 : n);
        // A numeric count moves a 16-colour display to the 256-colour one, so /Pa followed by /P64
        // ends on VGA 256; other outputs stay as chosen.
        if (settings.output == output_vga16)
            settings.output = output_vga256;
    }
}

// A host path ("/tmp/a.tga", "/pics") is a file name, never an option.
bool is_option_word(std::string_view word) { return word.size() >= 2 && tool_is_option(word, true); }

void parse_option(QuantizerSettings& settings, std::string_view word)
{
    if (!is_option_word(word))
        return;
    // is_option_word has made sure of two characters, so this and word[1] are in range. A bare
    // option such as /Z leaves rest empty and second at zero.
    std::string_view rest = word.substr(2);
    char second = rest.empty() ? '\0' : upper(rest[0]);
    switch (upper(word[1])) {
    case 'P':
        parse_palette_option(settings, rest);
        break;
    case 'A':
        // The method numbers index the names in method_name_text and are tested in make_palette,
        // so the three places must agree. Another letter leaves the method as it was.
        if (second == 'M')
            settings.method = 1;
        else if (second == 'B')
            settings.method = 2;
        else if (second == 'P')
            settings.method = 0;
        break;
    case 'T':
        // Only the flag is set here; the colours and the display it forces wait until every word
        // has been read.
        settings.kessa_dither = 1;
        break;
    case 'R':
        settings.refine = 1;
        break;
    case 'S':
        settings.shared_palette = 1;
        break;
    case 'C':
        // A bare /C reads as 0 and turns combining off, just as /C0 does. The explicit flag stops
        // reduce_colors from choosing a tolerance itself.
        settings.combine_value = to_word(option_number(rest));
        settings.combine_explicit = 1;
        if (settings.combine_value == 0)
            settings.combine_on = 0;
        break;
    case 'V':
        if (second == 'V')
            settings.output = output_vga256;
        else if (second == 'O')
            settings.output = output_orchid;
        else if (second == 'P')
            settings.output = output_paradise;
        break;
    case 'Z':
        settings.output = output_pcx;
        break;
    case 'N':
        settings.png_file = 1;
        break;
    default:
        break;
    }
}

} // namespace

void parse_quantizer_options(QuantizerSettings& settings, const std::vector<std::string>& words)
{
    for (const std::string& word : words)
        parse_option(settings, word);
    // KessaDither always renders 8 colours; on a screen it needs the EGA
    // palette of the 16-colour display.
    if (settings.kessa_dither) {
        // Set after the loop, so /T /P16 and /P16 /T both end with 8 colours.
        settings.colours = 8;
        // With /Z or /N anywhere in the list this is false, and the file output keeps its own
        // settings.
        if (!quantizer_writes_files(settings)) {
            settings.digital = 1;
            settings.output = output_vga16;
        }
    }
}

std::vector<std::string> quantizer_input_arguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> files;
    // The last argument counts as a file whatever it looks like, so a list that is not empty gives
    // at least one file and nuvekq_main can take files.front().
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (i + 1 == arguments.size() || !is_option_word(arguments[i]))
            files.push_back(arguments[i]);
    return files;
}

bool quantizer_writes_files(const QuantizerSettings& settings)
{
    return settings.output == output_pcx || settings.png_file != 0;
}

std::vector<std::string> split_option_words(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        // Only spaces separate words; a tab stays part of its word. Runs of spaces and spaces at
        // the ends give no empty words, so " /Z  /R" yields /Z and /R.
        while (i < text.size() && text[i] == ' ')
            ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

ScreenGeometry output_geometry(const QuantizerSettings& settings)
{
    // Tested before the display, because /N can write a file while output still names a screen.
    // The limits are large enough to leave any 16-bit picture size uncut.
    if (quantizer_writes_files(settings))
        return {65535, 65535};
    switch (settings.output) {
    case output_vga16:
        // The digital palette goes with the 350-line mode, the other 16-colour palette with 480
        // lines.
        return settings.digital ? ScreenGeometry{640, 350} : ScreenGeometry{640, 480};
    case output_vga256:
        return {320, 200};
    case output_orchid:
    case output_paradise:
        return {640, 480};
    default:
        return {65535, 65535};
    }
}

std::string_view output_name_text(int output)
{
    // The order must follow the values of the output constants, since the number is used as the
    // index. Numbers outside the table give an empty text.
    static constexpr std::string_view names[] = {"VGA 16 Color", "VGA 256 Color", "Orchid SVGA", "Paradise SVGA",
                                                 "PCX File"};
    return output >= 0 && output < 5 ? names[output] : "";
}

std::string_view method_name_text(int method)
{
    // Indexed by the method numbers that parse_option sets: 0, 1 and 2.
    static constexpr std::string_view names[] = {"Popularity", "Median Cut", "Biased Median Cut"};
    return method >= 0 && method < 3 ? names[method] : "";
}

std::string_view rendering_name_text(const QuantizerSettings& settings)
{
    return settings.kessa_dither ? "KessaDither (tm)" : "Straight Map";
}

std::string_view palette_kind_text(const QuantizerSettings& settings)
{
    return settings.digital ? "digital" : "analouge";
}

std::string settings_report(const QuantizerSettings& settings)
{
    std::string report;
    // /N without /Z writes the PNG alone, whatever screen the options chose.
    const std::string_view display = settings.png_file == 0 ? output_name_text(settings.output)
                                     : settings.output == output_pcx ? "PCX and PNG Files"
                                                                      : "PNG File";
    report += "Target Display   : " + std::string(display) + "\n";
    report += "Reduction Method : " + std::string(method_name_text(settings.method)) + "\n";
    report += "Rendering Method : " + std::string(rendering_name_text(settings)) + "\n";
    report += "Target Colors    : " + std::to_string(settings.colours) + " (" + std::string(palette_kind_text(settings))
        + ")\n\n";
    return report;
}

// nuvekq_main prints until it meets the null pointer, so that entry must stay last.
const char* const usage_lines[] = {
    "usage: nuvekq [options] input_file",
    "       nuvekq [options] file1 file2 ...   (several files, each written as with one; needs /Z or /N)",
    "options: (can also be placed in \"NUVEK\" environment variable)",
    "<< Palette Options >>",
    "  /Pd - quantize to 16 color digital palette (EGA Display)",
    "  /Pa - quantize to 16 color analouge palette (VGA16 Display)",
    "  /Pv - quantize to 256 color analouge palette (VGA256 Display, default)",
    "  /Pn - quantize to 'n' color analouge palette (VGA256 Display)",
    "<< Algorithm Options >>",
    "  /Am - use standard median cut algorithm",
    "  /Ab - use median cut algorithm biased by brightness rules",
    "  /Ap - use modified popularity algorithm (default)",
    "  /R  - refine the computed palette to the picture's colors",
    "  /S  - with several files: one palette shared by all of them",
    "  /T  - use KessaDither(tm) to dither file to 8 colors.",
    "  /Cn - set color combine value to 'n'.  Default is to automatically",
    "        determine combine value based on image content.",
    "<< Target Device Options >>",
    "  /Vv - use standard VGA 320x200 display (default)",
    "  /Vo - use Orchid SVGA 640x480 display",
    "  /Vp - use Paradise SVGA 640x480 display",
    "  /Z  - output to Zsoft .PCX file",
    "  /N  - output to a palette .PNG file (with /Z: both files)",
    nullptr,
};

QuantizerFileNames quantizer_file_names(std::string_view argument, std::string_view extension, bool pcx_output,
                                        bool png_output)
{
    std::string_view file = dos_file_part(argument);
    // The directory keeps its case and only the file part is raised, so pics/photo with the
    // extension TGA becomes pics/PHOTO.TGA.
    std::string directory(argument.substr(0, argument.size() - file.size()));
    std::string name = upper_text(file);
    // An empty file part also gets a dot here, so the name has a first character for the test
    // below.
    if (name.find('.') == std::string::npos)
        name = upper_text(name + "." + std::string(extension));

    QuantizerFileNames names;
    names.input = directory + name;
    // A name that begins with "." keeps that dot, so the result is never
    // the bare hidden name ".PCX".
    const std::string stem = directory + name.substr(0, name.find('.', name[0] == '.' ? 1 : 0));
    // The stem ends at the first dot after any leading one: A.B.TGA gives A.PCX and .X.TGA gives
    // .X.PCX. A name that was not asked for stays empty.
    if (pcx_output)
        names.output = stem + ".PCX";
    if (png_output)
        names.png_output = stem + ".PNG";
    return names;
}
