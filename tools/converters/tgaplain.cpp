// tgaplain: turns a run-length encoded TARGA file (type 9 or 10) into the
// same picture without compression (type 1 or 2). The header, the image-ID
// field and the colour map are copied, only the image type changes; the
// packets are expanded as they are read.
//
//   tgaplain infile outfile
#include "tools/converters/tgaplain.h"

#include "formats/byte_io.h"
#include "formats/targa.h"
#include "platform/dos_files.h"
#include "tools/common/tool_names.h"
#include "tools/converters/tool_files.h"

#include <algorithm>
#include <string>

namespace {

// Expands a run-length encoded TARGA file in one forward pass over the input. tgaplain_main opens
// the files and calls the three helpers in file order: header, then ID field and colour map, then
// packets, each starting where the one before left the shared ToolInput. The helpers return null
// or a message, and Run::fail turns a message into cleanup and status 1. The output is buffered,
// so it must be flushed before its handle is closed.
constexpr const char* truncated = "Input file is truncated.";
// Callers compare a returned message with this pointer, not with its text, to tell a failed write
// from a truncated input. A helper must therefore return this very constant when a write fails.
constexpr const char* cannot_write = "Could not write output file.";

// The files of a run; a failure discards the output and closes the input.
struct Run {
    Console& console;
    // -1 stands for a file that is not open, or that has already been closed and must not be
    // touched by fail.
    int input = -1;
    int output = -1;
    bool started = false; // the "Uncompressing" line is out

    // Shows the message on a line of its own; the tool's status then is 1.
    // give_reason: the host refused to make or write the output, and says why.
    int fail(const char* message, bool give_reason = false)
    {
        // Ends the unfinished "Uncompressing" line first, so that the message does not run on from
        // it.
        if (started)
            console.line("");
        console.line(message);
        if (give_reason)
            print_failure_reason(console);
        tool_drop_files(input, output);
        return 1;
    }
};

} // namespace

// Leaves the input just behind the fixed header, where the ID field begins. header and pixel_bytes
// hold usable values only when null is returned.
const char* tgaplain_read_header(ToolInput& in, TargaHeader& header, int& pixel_bytes)
{
    std::uint8_t head_bytes[targa_header_bytes];
    if (!in.read(head_bytes, sizeof head_bytes))
        return truncated;
    ByteReader head_reader(head_bytes);
    (void)read_targa_header_fields(head_reader, header);
    if (header.image_type != targa_color_mapped_rle && header.image_type != targa_true_color_rle)
        return "Image is not RLE compressed.";
    // The limit of 1 to 4 bytes also fixes the size of the packet buffer in
    // tgaplain_expand_packets.
    pixel_bytes = targa_pixel_bytes(header.pixel_depth);
    if (pixel_bytes < 1 || pixel_bytes > 4)
        return "Input file is of an unsupported type.";
    return nullptr;
}

const char* tgaplain_copy_bytes(ToolInput& in, ToolOutput& out, std::uint64_t count)
{
    std::uint8_t buffer[2048];
    while (count > 0) {
        // The minimum is taken in 64 bits before narrowing; 5000 bytes go as 2048, 2048 and 904.
        std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof buffer));
        if (!in.read(buffer, part))
            return truncated;
        if (!out.write(buffer, part))
            return cannot_write;
        count -= part;
    }
    return nullptr;
}

const char* tgaplain_expand_packets(ToolInput& in, ToolOutput& out, const TargaHeader& header, int pixel_bytes)
{
    // Widened before multiplying, since 65535 x 65535 does not fit a 32-bit int.
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    // A packet holds at most 128 pixels, so this buffer fits any of them once expanded.
    std::vector<std::uint8_t> packet(128 * static_cast<std::size_t>(pixel_bytes));
    for (std::uint64_t written = 0; written < pixels;) {
        const int packet_header = in.byte();
        if (packet_header < 0)
            return truncated;
        const auto head = static_cast<std::uint8_t>(packet_header);
        // With 10 pixels left, a packet of 20 gives count 10. A raw packet then has only those 10
        // pixels read.
        const int count = static_cast<int>(std::min<std::uint64_t>(targa_packet_pixels(head), pixels - written));
        const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(pixel_bytes);
        if (targa_packet_is_run(head)) {
            if (!in.read(packet.data(), static_cast<std::size_t>(pixel_bytes)))
                return truncated;
            // Each byte repeats the one a pixel earlier. With 3-byte pixels, bytes 3 to 5 copy 0
            // to 2, then 6 to 8 copy 3 to 5, and so on.
            for (std::size_t at = static_cast<std::size_t>(pixel_bytes); at < bytes; ++at)
                packet[at] = packet[at - static_cast<std::size_t>(pixel_bytes)];
        } else if (!in.read(packet.data(), bytes)) {
            return truncated;
        }
        if (!out.write(packet.data(), bytes))
            return cannot_write;
        written += static_cast<std::uint64_t>(count);
    }
    return nullptr;
}

int tgaplain_main(const std::vector<std::string>& arguments, Console& console)
{
    print_tool_banner(console, "TGAPLAIN", "TARGA run-length expander");
    if (arguments.size() < 2) {
        console.line("Usage: tgaplain infile outfile");
        return 1;
    }
    std::string input_name = arguments[0];
    const std::string& output_name = arguments[1];

    Run run{console};
    run.input = dos_open(input_name, DosAccess::read);
    if (run.input < 0) {
        // The extended name is kept, because the same-file check and the progress line below need
        // the name that was really opened.
        input_name += ".TGA";
        run.input = dos_open(input_name, DosAccess::read);
    }
    if (run.input < 0)
        return run.fail("Could not open input file.");

    ToolInput in(run.input);
    TargaHeader header;
    int pixel_bytes = 0;
    if (const char* failure = tgaplain_read_header(in, header, pixel_bytes))
        return run.fail(failure);

    // Must come before the output is created, which would otherwise replace the picture still
    // being read.
    if (dos_same_file(input_name, output_name))
        return run.fail("Could not open output file.");
    run.output = dos_create_replacing(output_name);
    if (run.output < 0)
        return run.fail("Could not open output file.", true);
    ToolOutput out(run.output);

    // Only the type differs from the input header, so the ID length, map fields and descriptor
    // still describe the bytes copied after it.
    TargaHeader plain = header;
    plain.image_type = header.image_type == targa_true_color_rle ? targa_true_color : targa_color_mapped;
    ByteWriter plain_head;
    write_targa_header_fields(plain_head, plain);
    if (!out.write(plain_head.data().data(), plain_head.size()))
        return run.fail(cannot_write, true);
    if (const char* failure = tgaplain_copy_bytes(in, out, std::uint64_t{header.id_length} + targa_map_bytes(header)))
        return run.fail(failure, failure == cannot_write);

    console.print("Uncompressing %s to %s...", input_name.c_str(), output_name.c_str());
    run.started = true;
    if (const char* failure = tgaplain_expand_packets(in, out, header, pixel_bytes))
        return run.fail(failure, failure == cannot_write);

    dos_close(run.input);
    // Cleared so that a later failure does not close the input a second time.
    run.input = -1;
    if (!out.flush())
        return run.fail(cannot_write, true);
    // The handle is taken out of run before closing, so that a failed close does not make fail
    // discard a handle already given up.
    const int output = run.output;
    run.output = -1;
    if (dos_close(output) != 0)
        return run.fail(cannot_write, true);
    console.line("done.");
    return 0;
}
