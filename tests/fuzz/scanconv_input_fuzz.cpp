// scanconv's reading: the Microtek layout of a TIFF file, then every picture
// row gathered from the three colour planes, as the converter reads them
// from the open file.
#include "formats/byte_source.h"
#include "formats/tiff.h"
#include "platform/dos_files.h"
#include "tests/fuzz/fuzz_file.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int handle = dos_open(fuzz_input_file(data, size), DosAccess::read);
    if (handle < 0)
        return 0;
    DosFileSource source(handle);
    MicrotekLayout layout;
    // The planes lie in the file, so a layout beyond its size stops at the first row.
    if (read_microtek_layout(source, layout) == 0) {
        std::vector<std::uint8_t> row(std::size_t{layout.width} * 3);
        for (int r = 0; r < layout.height; ++r)
            if (read_microtek_row(source, layout, r, row.data()) != 0)
                break;
    }
    dos_close(handle);
    return 0;
}
