// tgaplain's reading: the header of a packed file, the ID field and colour
// map copied, and the packets expanded, into an output that keeps nothing.
#include "platform/dos_files.h"
#include "tests/fuzz/fuzz_file.h"
#include "tools/converters/tgaplain.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int nowhere = dos_open("/dev/null", DosAccess::write);
    const int handle = dos_open(fuzz_input_file(data, size), DosAccess::read);
    if (handle < 0 || nowhere < 0)
        return 0;
    ToolInput in(handle);
    ToolOutput out(nowhere);
    TargaHeader header;
    int pixel_bytes = 0;
    if (tgaplain_read_header(in, header, pixel_bytes) == nullptr
        && tgaplain_copy_bytes(in, out, std::uint64_t{header.id_length} + targa_map_bytes(header)) == nullptr) {
        // Packets give at most 128 pixels each: a picture beyond what the
        // input could fill only ends as truncated after long copying.
        const std::uint64_t bytes = std::uint64_t{header.width} * header.height * static_cast<std::uint64_t>(pixel_bytes);
        if (bytes <= std::min<std::uint64_t>(1 << 22, 128 * std::uint64_t{size} * 4 + 4096))
            (void)tgaplain_expand_packets(in, out, header, pixel_bytes);
    }
    (void)out.flush();
    dos_close(handle);
    return 0;
}
