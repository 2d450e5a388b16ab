// PCX files through the converter's decoder: header, trailer, line runs, planes.
#include "formats/pcx.h"
#include "tests/fuzz/fuzz_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemorySource source({data, size});
    DiscardingSink sink;
    (void)decode_pcx(source, sink);
    return 0;
}
