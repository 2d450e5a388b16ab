// For the harnesses of the interactive load path: the opened picture's rows
// loaded into the row store and every row read back through the engine's
// row source, then the picture released.
#pragma once

#include "engine/status_sink.h"
#include "formats/format_codes.h"
#include "formats/source_image.h"

#include <cstdint>
#include <vector>

inline void fuzz_load_and_read_rows(SourceImage& image, const SourceLoadSettings& settings)
{
    SilentStatus status;
    if (load_source_rows(image, settings, status) == result_ok) {
        SourceImageRows rows(image);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(image.row_bytes()));
        for (int r = 0; r < rows.height(); ++r)
            if (rows.read_source_row(r, row.data()) != result_ok)
                break;
    }
    release_source_image(image);
}
