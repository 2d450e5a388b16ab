// convimg: turns palette pictures (PCX, GIF, TIFF, PIC, VMG and PNG files) into
// plain true-colour TARGA files, one per input, and prints one line per file.
//
//   convimg [/16 | /24 | /32] filename(s)...
//
// Each output replaces a file of its name only when it is complete, so a
// picture that cannot be decoded to its end leaves nothing behind.
#include "tools/converters/convimg.h"

#include "formats/byte_source.h"
#include "formats/format_codes.h"
#include "formats/gif.h"
#include "formats/pcx.h"
#include "formats/pic.h"
#include "formats/png.h"
#include "formats/tiff_library.h"
#include "formats/vmg.h"
#include "platform/dos_files.h"
#include "tools/common/tool_names.h"
#include "tools/converters/targa_rows.h"

#include <string>
#include <string_view>

namespace {

constexpr int convert_ok = 0;
constexpr int convert_cannot_open_input = -1;
constexpr int convert_cannot_open_output = -2;
// Results of the decoders beyond the classic table, under codes of their own
// (the decoders' values overlap the open failures above).
constexpr int convert_truncated = -100;
constexpr int convert_no_memory = -101;
constexpr int convert_io_error = -102;
constexpr int convert_invalid = -103;
constexpr int convert_output_is_input = -104;

int conversion_result(int decoder_result)
{
    switch (decoder_result) {
    case decode_data_ended: return convert_truncated;
    case result_out_of_memory: return convert_no_memory;
    case result_io_error: return convert_io_error;
    case result_invalid_image: return convert_invalid;
    default: return decoder_result;
    }
}

void print_usage(Console& console)
{
    console.text("Usage: convimg [options] filename(s)...\n"
               "\n"
               "options: /16 - output a TARGA 16 file (default)\n"
               "         /24 - output a TARGA 24 file\n"
               "         /32 - output a TARGA 32 file\n"
               "\n"
               "Supported input file types are: PCX, GIF, TIF, PIC, VMG, and PNG.\n");
}

const char* result_line(int result)
{
    switch (result) {
    case convert_ok: return "Converted OK.";
    case convert_cannot_open_input: return ": Could not open input file.";
    case convert_cannot_open_output:
    case convert_output_is_input: return ": Could not open output file.";
    case decode_unknown_type: return ": File is of an unknown type.";
    case decode_unsupported: return "Input file is of an unsupported type.";
    case convert_truncated: return ": Input file is truncated.";
    case convert_no_memory: return ": Out of memory.";
    case convert_io_error: return ": I/O error accessing file.";
    case convert_invalid: return ": Not a valid image file.";
    default: return ": Unknown error occured.";
    }
}

int decode(PictureKind kind, ByteSource& source, PaletteImageSink& sink, int& later_images)
{
    switch (kind) {
    case PictureKind::pcx: return decode_pcx(source, sink);
    case PictureKind::tiff: return decode_tiff_file(source, sink);
    case PictureKind::gif: return decode_gif(source, sink, later_images);
    case PictureKind::pic: return decode_pic(source, sink);
    case PictureKind::vmg: return decode_vmg(source, sink);
    case PictureKind::png: return decode_png_palette(source, sink);
    default: return decode_unsupported;
    }
}

// Converts one file; the "->" part of its line is printed once both files are open.
// later_images: the frames after the first of an animated GIF, which are not converted.
int convert_file(const std::string& name, const std::string& output_name, PictureKind kind, int depth,
                 Console& console, int& later_images)
{
    const int input = dos_open(name, DosAccess::read);
    if (input < 0)
        return convert_cannot_open_input;
    if (dos_same_file(name, output_name)) {
        dos_close(input);
        return convert_output_is_input;
    }
    const int output = dos_create_replacing(output_name);
    if (output < 0) {
        dos_close(input);
        return convert_cannot_open_output;
    }
    console.print("-> %s (T%d) : ", output_name.c_str(), depth);

    DosFileSource source(input);
    TargaRowWriter rows(output, depth);
    int result = conversion_result(decode(kind, source, rows, later_images));
    if (result == 0 && !rows.complete())
        result = convert_truncated;
    dos_close(input);
    if (result != 0) {
        dos_discard(output);
        return result;
    }
    return dos_close(output) == 0 ? convert_ok : convert_io_error;
}

} // namespace

int convimg_main(const std::vector<std::string>& arguments, Console& console)
{
    print_tool_banner(console, "CONVIMG", "palette picture to TARGA converter");
    std::size_t first = 0;
    int depth = 16;
    if (!arguments.empty() && tool_is_option(arguments[0], false)) {
        const std::string_view number = std::string_view(arguments[0]).substr(1);
        depth = number == "16" ? 16 : number == "24" ? 24 : number == "32" ? 32 : 0;
        first = 1;
    }
    if (depth == 0 || first >= arguments.size()) {
        print_usage(console);
        return 1;
    }

    bool any_failed = false;
    for (std::size_t i = first; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        console.print("%s ", tool_upper_case(name).c_str());
        const PictureKind kind = picture_kind(name);
        int later_images = 0;
        const int result = kind == PictureKind::unknown
                               ? decode_unknown_type
                               : convert_file(name, targa_output_name(name), kind, depth, console, later_images);
        console.line(result_line(result));
        if (result == convert_ok && later_images > 0)
            console.print("     Only the first image was converted; %d more %s skipped.\n", later_images,
                          later_images == 1 ? "was" : "were");
        // Files that could not be made or written say why.
        if (result == convert_cannot_open_output || result == convert_io_error)
            print_failure_reason(console);
        if (result != convert_ok)
            any_failed = true;
    }
    // Scripts can tell a run in which any file failed.
    return any_failed ? 2 : 0;
}
