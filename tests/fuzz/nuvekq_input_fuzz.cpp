// nuvekq's TARGA reader: the header check, the check that the file holds its
// rows, the cache of the pixel data (or none, when the budget has no room
// for it) and every picture row in either row order.
#include "platform/dos_files.h"
#include "tests/fuzz/fuzz_file.h"
#include "tools/quantizer/targa_input.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int handle = dos_open(fuzz_input_file(data, size), DosAccess::read);
    if (handle < 0)
        return 0;
    QuantizerInput input;
    if (read_quantizer_header(handle, input) == 0 && check_pixel_data(input) == 0) {
        // Half the inputs read their rows from the file, the others from the cache.
        const std::int64_t reserve = size % 2 == 0 ? 0 : std::int64_t{1} << 40;
        if (cache_pixel_data(input, reserve) == 0) {
            std::vector<std::uint8_t> buffer(input.row_bytes);
            for (int row = 0; row < input.height(); ++row)
                if (picture_row(input, row, buffer.data()) == nullptr)
                    break;
        }
    }
    dos_close(handle);
    return 0;
}
