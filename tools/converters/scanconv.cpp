// scanconv: converts the RGB TIFF files of Microtek scanners, which keep the
// red, green and blue channels as three separate planes, into 24-bit TARGA
// files (top row first). One output per input; the run stops at the first
// file it cannot handle, and the files converted before it stay.
//
//   scanconv infile ...
#include "formats/byte_io.h"
#include "formats/byte_source.h"
#include "formats/targa.h"
#include "formats/tiff.h"
#include "platform/dos_files.h"
#include "tools/converters/tool_files.h"
#include "tools/common/tool_names.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int scan_unsupported = -1;
constexpr int scan_cannot_open_input = -2;
constexpr int scan_cannot_open_output = -3;

// give_reason: the host refused to make or write the output, and says why.
[[noreturn]] void fail(int code, const char* message, int input, int output, bool give_reason = false)
{
    if (output >= 0)
        dos_discard(output);
    if (input >= 0)
        dos_close(input);
    std::puts(message);
    if (give_reason)
        print_failure_reason();
    std::exit(code);
}

void convert_file(const std::string& name)
{
    const std::string shown = tool_upper_case(name);
    const std::string output_name = targa_output_name(name);
    const int input = dos_open(name, DosAccess::read);
    if (input < 0)
        fail(scan_cannot_open_input, "Could not open input file.", -1, -1);
    if (dos_same_file(name, output_name))
        fail(scan_cannot_open_output, "Could not open output file.", input, -1);

    // The layout is checked before the output is made, so a refused file
    // leaves no empty TARGA file behind.
    DosFileSource source(input);
    MicrotekLayout layout;
    const bool supported = read_microtek_layout(source, layout) == 0;
    int output = -1;
    if (supported) {
        output = dos_create_replacing(output_name);
        if (output < 0)
            fail(scan_cannot_open_output, "Could not open output file.", input, -1, true);
    }
    std::printf("Converting %s -> %s ...", shown.c_str(), output_name.c_str());
    std::fflush(stdout);
    if (!supported) {
        std::puts("");
        fail(scan_unsupported, "Input file is of an unsupported type.", input, -1);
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
            std::puts("");
            fail(scan_unsupported, "Input file is truncated.", input, output);
        }
        written = out.write(row.data(), row.size());
    }
    dos_close(input);
    if (!written || !out.flush()) {
        std::puts("");
        fail(scan_cannot_open_output, "Could not write output file.", -1, output, true);
    }
    if (dos_close(output) != 0) {
        std::puts("");
        fail(scan_cannot_open_output, "Could not write output file.", -1, -1, true);
    }
    std::puts("done.");
}

} // namespace

int main(int argc, char** argv)
{
    print_tool_banner("SCANCONV", "Microtek TIFF to TARGA converter");
    if (argc < 2) {
        std::puts("usage: scanconv infile");
        return 1;
    }
    for (int i = 1; i < argc; ++i)
        convert_file(argv[i]);
    return 0;
}
