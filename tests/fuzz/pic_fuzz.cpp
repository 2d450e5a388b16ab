// PIC files through the converter's decoder and the palette reader.
#include "formats/pic.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemorySource source({data, size});
    DiscardingSink sink;
    (void)decode_pic(source, sink);
    Palette palette{};
    const std::string& path = fuzz_input_file(data, size);
    (void)read_pic_palette(path, 256, palette);
    (void)read_pic_palette(path, 16, palette);
    return 0;
}
