// The save geometry and the rotated row fetch.
#include "formats/save_geometry.h"

#include "formats/format_codes.h"

#include <algorithm>
#include <cstring>
#include <new>

std::string default_save_name(std::string_view loaded_name, int save_code)
{
    // Host names may hold several dots: the extension is what follows the last.
    std::string name(loaded_name.substr(0, loaded_name.rfind('.')));
    name += '.';
    if (save_code < 0 || save_code >= file_type_count(save_image_types))
        return name;
    // A name written in lower case gets its new extension in lower case too.
    bool lower = false;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            return name + save_image_types[save_code].extension;
        lower = lower || (c >= 'a' && c <= 'z');
    }
    for (const char* e = save_image_types[save_code].extension; *e != 0; ++e)
        name += lower && *e >= 'A' && *e <= 'Z' ? static_cast<char>(*e - 'A' + 'a') : *e;
    return name;
}

SaveGeometry save_geometry;

const std::uint8_t* VmIndexRows::index_row(std::int32_t row)
{
    return vm_read_row(store_, row);
}

// Rotations by 90 and 270 degrees turn area columns into file rows. Reading
// one image row per output pixel would read the whole area once per output
// row; instead a band of consecutive area columns is gathered in one pass
// over the area's rows and the output rows are served from it.
struct SaveBand {
    std::unique_ptr<std::uint8_t[]> bytes; // columns one after another, each area-height bytes
    int capacity = 0;                      // columns the buffer holds
    int first = 0;                         // first area column held
    int count = 0;                         // columns held (0: none yet)
};

namespace {

int load_band(SaveGeometry& geometry, SaveBand& band, int first_column)
{
    const SaveArea& area = geometry.area;
    int count = std::min(band.capacity, area.width - first_column);
    for (int j = 0; j < area.height; ++j) {
        const std::uint8_t* row = geometry.image->index_row(area.y + j);
        if (row == nullptr) {
            band.count = 0;
            return result_io_error;
        }
        const std::uint8_t* source = row + area.x + first_column;
        for (int c = 0; c < count; ++c)
            band.bytes[static_cast<std::size_t>(c) * area.height + j] = source[c];
    }
    band.first = first_column;
    band.count = count;
    return result_ok;
}

// The band holding area column `column`, loading it when needed. A band is
// laid in the direction the requests walk the columns (writers of bottom-up
// files fetch the rows in reverse): towards the far side of the area at the
// first request, then away from the band that was last used.
const std::uint8_t* band_column(SaveGeometry& geometry, int column, int& result)
{
    const SaveArea& area = geometry.area;
    if (!geometry.band) {
        std::int64_t columns = std::clamp<std::int64_t>(geometry.band_bytes / std::max<int>(area.height, 1), 1, area.width);
        auto band = std::make_shared<SaveBand>();
        while (columns >= 1) {
            band->bytes.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(columns) * area.height]);
            if (band->bytes)
                break;
            columns /= 2;
        }
        if (!band->bytes) {
            result = result_out_of_memory;
            return nullptr;
        }
        band->capacity = static_cast<int>(columns);
        geometry.band = std::move(band);
    }
    SaveBand& band = *geometry.band;
    if (band.count == 0 || column < band.first || column >= band.first + band.count) {
        bool walking_left = band.count == 0 ? column > (area.width - 1) / 2 : column < band.first;
        int first = walking_left ? std::max(0, column - band.capacity + 1) : column;
        result = load_band(geometry, band, first);
        if (result != result_ok)
            return nullptr;
    }
    result = result_ok;
    return &band.bytes[static_cast<std::size_t>(column - band.first) * area.height];
}

} // namespace

void setup_save_geometry(SaveGeometry& geometry, int file_width, int file_height, int area_width,
                         int area_height)
{
    if (geometry.rotate_type == rotate_90 || geometry.rotate_type == rotate_270)
        std::swap(area_width, area_height);
    int colors = geometry.colors;
    geometry.image_width = static_cast<std::int32_t>(area_width);
    geometry.image_height = static_cast<std::int32_t>(area_height);
    geometry.image_row_bytes = static_cast<std::int32_t>(plane_row_bytes(area_width, colors));
    if (file_width < area_width || file_height < area_height) {
        file_width = area_width;
        file_height = area_height;
    }
    geometry.file_width = static_cast<std::int32_t>(file_width);
    geometry.file_height = static_cast<std::int32_t>(file_height);
    geometry.file_row_bytes = static_cast<std::int32_t>(plane_row_bytes(file_width, colors));
    int d = file_width - area_width;
    int e = file_height - area_height;
    geometry.pad_left = static_cast<std::int32_t>(d / 2);
    geometry.pad_right = static_cast<std::int32_t>(d - d / 2);
    geometry.pad_top = static_cast<std::int32_t>(e / 2);
    geometry.pad_bottom = static_cast<std::int32_t>(e - e / 2);
    geometry.band.reset();
}

int fetch_save_row(SaveGeometry& geometry, int r, std::uint8_t* buffer)
{
    const SaveArea& area = geometry.area;
    const int w = area.width;
    const int h = area.height;
    switch (geometry.rotate_type) {
    case rotate_90:
    case rotate_270: {
        // 90: pixel i is column r read from the bottom up; 270: column
        // w - 1 - r read from the top down.
        bool clockwise = geometry.rotate_type == rotate_90;
        int result = result_ok;
        const std::uint8_t* column = band_column(geometry, clockwise ? r : w - 1 - r, result);
        if (column == nullptr)
            return result;
        if (clockwise)
            std::reverse_copy(column, column + h, buffer);
        else
            std::memcpy(buffer, column, static_cast<std::size_t>(h));
        return result_ok;
    }
    case rotate_180: {
        const std::uint8_t* row = geometry.image->index_row(area.y + h - 1 - r);
        if (row == nullptr)
            return result_io_error;
        std::reverse_copy(row + area.x, row + area.x + w, buffer);
        return result_ok;
    }
    default: {
        const std::uint8_t* row = geometry.image->index_row(area.y + r);
        if (row == nullptr)
            return result_io_error;
        std::memcpy(buffer, row + area.x, static_cast<std::size_t>(w));
        return result_ok;
    }
    }
}
