// Pictures for the simulated boards' video input through their TARGA reader.
#include "platform/boards/picture_source.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PictureSource picture;
    std::string reason;
    if (picture.load_targa_bytes({data, size}, reason)) {
        RgbTriple row[1024];
        for (int y : {0, 511, 1023})
            picture.row(0, y, 1024, row);
    } else if (reason.empty()) {
        std::abort();
    }
    return 0;
}
