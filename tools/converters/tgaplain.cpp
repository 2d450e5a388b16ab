// tgaplain: turns a run-length encoded TARGA file (type 9 or 10) into the
// same picture without compression (type 1 or 2). The header, the image-ID
// field and the colour map are copied, only the image type changes; the
// packets are expanded as they are read.
//
//   tgaplain infile outfile
#include "formats/byte_io.h"
#include "formats/targa.h"
#include "platform/dos_files.h"
#include "tools/converters/tool_files.h"
#include "tools/common/tool_names.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
    int input = -1;
    int output = -1;
    bool started = false;   // the "Uncompressing" line is out
};

// give_reason: the host refused to make or write the output, and says why.
[[noreturn]] void fail(Run& run, const char* message, bool give_reason = false)
{
    if (run.started)
        std::puts("");
    std::puts(message);
    if (give_reason)
        print_failure_reason();
    if (run.output >= 0)
        dos_discard(run.output);
    if (run.input >= 0)
        dos_close(run.input);
    std::exit(1);
}

// Copies count bytes (the ID field, the colour map) from input to output.
void copy_bytes(Run& run, ToolInput& in, ToolOutput& out, std::uint64_t count)
{
    std::uint8_t buffer[2048];
    while (count > 0) {
        std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof buffer));
        if (!in.read(buffer, part))
            fail(run, "Input file is truncated.");
        if (!out.write(buffer, part))
            fail(run, "Could not write output file.", true);
        count -= part;
    }
}

} // namespace

int main(int argc, char** argv)
{
    print_tool_banner("TGAPLAIN", "TARGA run-length expander");
    if (argc < 3) {
        std::puts("Usage: tgaplain infile outfile");
        return 1;
    }
    std::string input_name = argv[1];
    const std::string output_name = argv[2];

    Run run;
    run.input = dos_open(input_name, DosAccess::read);
    if (run.input < 0) {
        input_name += ".TGA";
        run.input = dos_open(input_name, DosAccess::read);
    }
    if (run.input < 0)
        fail(run, "Could not open input file.");

    ToolInput in(run.input);
    std::uint8_t head_bytes[targa_header_bytes];
    if (!in.read(head_bytes, sizeof head_bytes))
        fail(run, "Input file is truncated.");
    TargaHeader header;
    ByteReader head_reader(head_bytes);
    (void)read_targa_header_fields(head_reader, header);
    if (header.image_type != targa_color_mapped_rle && header.image_type != targa_true_color_rle)
        fail(run, "Image is not RLE compressed.");
    const int pixel_bytes = targa_pixel_bytes(header.pixel_depth);
    if (pixel_bytes < 1 || pixel_bytes > 4)
        fail(run, "Input file is of an unsupported type.");

    if (dos_same_file(input_name, output_name))
        fail(run, "Could not open output file.");
    run.output = dos_create_replacing(output_name);
    if (run.output < 0)
        fail(run, "Could not open output file.", true);
    ToolOutput out(run.output);

    TargaHeader plain = header;
    plain.image_type = header.image_type == targa_true_color_rle ? targa_true_color : targa_color_mapped;
    ByteWriter plain_head;
    write_targa_header_fields(plain_head, plain);
    if (!out.write(plain_head.data().data(), plain_head.size()))
        fail(run, "Could not write output file.", true);
    copy_bytes(run, in, out, std::uint64_t{header.id_length} + targa_map_bytes(header));

    std::printf("Uncompressing %s to %s...", input_name.c_str(), output_name.c_str());
    std::fflush(stdout);
    run.started = true;

    // Packets may run across rows; one that runs past the last pixel is cut.
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    std::vector<std::uint8_t> packet(128 * static_cast<std::size_t>(pixel_bytes));
    for (std::uint64_t written = 0; written < pixels;) {
        const int packet_header = in.byte();
        if (packet_header < 0)
            fail(run, "Input file is truncated.");
        const auto head = static_cast<std::uint8_t>(packet_header);
        const int count = static_cast<int>(std::min<std::uint64_t>(targa_packet_pixels(head), pixels - written));
        const std::size_t bytes = static_cast<std::size_t>(count) * pixel_bytes;
        if (targa_packet_is_run(head)) {
            if (!in.read(packet.data(), static_cast<std::size_t>(pixel_bytes)))
                fail(run, "Input file is truncated.");
            for (std::size_t at = static_cast<std::size_t>(pixel_bytes); at < bytes; ++at)
                packet[at] = packet[at - static_cast<std::size_t>(pixel_bytes)];
        } else if (!in.read(packet.data(), bytes)) {
            fail(run, "Input file is truncated.");
        }
        if (!out.write(packet.data(), bytes))
            fail(run, "Could not write output file.", true);
        written += static_cast<std::uint64_t>(count);
    }

    dos_close(run.input);
    run.input = -1;
    const int output = run.output;
    run.output = -1;
    if (!out.flush()) {
        dos_discard(output);
        std::puts("");
        std::puts("Could not write output file.");
        print_failure_reason();
        return 1;
    }
    if (dos_close(output) != 0) {
        std::puts("");
        std::puts("Could not write output file.");
        print_failure_reason();
        return 1;
    }
    std::puts("done.");
    return 0;
}
