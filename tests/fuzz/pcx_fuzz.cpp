// PCX files through the converter's decoder (header, trailer, line runs, planes)
// and the palette reader.
#include "formats/pcx.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemorySource source({data, size});
    DiscardingSink sink;
    (void)decode_pcx(source, sink);
    // The palette reader, for a display of one plane and of four.
    Palette palette{};
    const std::string& path = fuzz_input_file(data, size);
    (void)read_pcx_palette(path, 1, palette);
    (void)read_pcx_palette(path, 4, palette);
    return 0;
}
