// scanconv: converts the RGB TIFF files of Microtek scanners, which keep the
// red, green and blue channels as three separate planes, into 24-bit TARGA
// files (top row first). One output per input; the run stops at the first
// file it cannot handle, and the files converted before it stay.
//
//   scanconv infile ...
#include "tools/converters/scanconv.h"

#include "formats/byte_io.h"
#include "formats/byte_source.h"
#include "formats/targa.h"
#include "formats/tiff.h"
#include "platform/dos_files.h"
#include "tools/common/tool_names.h"
#include "tools/converters/tool_files.h"

#include <string>
#include <vector>

namespace {

constexpr int scan_unsupported = -1;
constexpr int scan_cannot_open_input = -2;
constexpr int scan_cannot_open_output = -3;

// Discards the output, closes the input and shows the message; returns the
// code, the tool's status. give_reason: the host refused to make or write the
// output, and says why.
int fail(Console& console, int code, const char* message, int input, int output, bool give_reason = false)
{
    tool_drop_files(input, output);
    console.line(message);
    if (give_reason)
        print_failure_reason(console);
    return code;
}

// Converts one file; 0 or the status the run ends with.
int convert_file(const std::string& name, Console& console)
{
    const std::string shown = tool_upper_case(name);
    const std::string output_name = targa_output_name(name);
    const int input = dos_open(name, DosAccess::read);
    if (input < 0)
        return fail(console, scan_cannot_open_input, "Could not open input file.", -1, -1);
    if (dos_same_file(name, output_name))
        return fail(console, scan_cannot_open_output, "Could not open output file.", input, -1);

    // The layout is checked before the output is made, so a refused file
    // leaves no empty TARGA file behind.
    DosFileSource source(input);
    MicrotekLayout layout;
    const bool supported = read_microtek_layout(source, layout) == 0;
    int output = -1;
    if (supported) {
        output = dos_create_replacing(output_name);
        if (output < 0)
            return fail(console, scan_cannot_open_output, "Could not open output file.", input, -1, true);
    }
    console.print("Converting %s -> %s ...", shown.c_str(), output_name.c_str());
    if (!supported) {
        console.line("");
        return fail(console, scan_unsupported, "Input file is of an unsupported type.", input, -1);
    }

    TargaHeader header;
    header.image_type = targa_true_color;
    header.width = layout.width;
    header.height = layout.height;
    header.pixel_depth = 24;
    header.descriptor = 0x20;
    ByteWriter head;
    write_targa_header_fields(head, header);
    ToolOutput out(output);
    bool written = out.write(head.data().data(), head.size());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(layout.width) * 3);
    for (int r = 0; r < layout.height && written; ++r) {
        if (read_microtek_row(source, layout, r, row.data()) != 0) {
            console.line("");
            return fail(console, scan_unsupported, "Input file is truncated.", input, output);
        }
        written = out.write(row.data(), row.size());
    }
    dos_close(input);
    if (!written || !out.flush()) {
        console.line("");
        return fail(console, scan_cannot_open_output, "Could not write output file.", -1, output, true);
    }
    if (dos_close(output) != 0) {
        console.line("");
        return fail(console, scan_cannot_open_output, "Could not write output file.", -1, -1, true);
    }
    console.line("done.");
    return 0;
}

} // namespace

int scanconv_main(const std::vector<std::string>& arguments, Console& console)
{
    print_tool_banner(console, "SCANCONV", "Microtek TIFF to TARGA converter");
    if (arguments.empty()) {
        console.line("usage: scanconv infile");
        return 1;
    }
    for (const std::string& name : arguments)
        if (const int status = convert_file(name, console); status != 0)
            return status;
    return 0;
}
