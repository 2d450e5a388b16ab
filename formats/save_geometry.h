// The save geometry: the size of the file being written, the (possibly
// rotated) save area placed in it, and the blank margins around it. Every
// writer of the reduced image fetches its rows through fetch_save_row, which
// applies the rotation.
//
// Writer contract: a writer is called with the output file created and open
// (a dos_files handle, binary, truncated) and the geometry filled; it writes
// the whole file and returns 0, result_out_of_memory when a buffer cannot be
// allocated, result_io_error when a write fails, or a code of its format. It
// frees its buffers and does not close the file. Each file row is pad_left
// blank pixels (index 0, or zero bytes in true-colour files), the image_width
// pixels of fetch_save_row, pad_right blank pixels; pad_top blank rows come
// before the area rows and pad_bottom after them, in picture order (bottom-up
// formats write the whole sequence reversed).
#pragma once

#include "formats/file_types.h"
#include "vmm/vmm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The loaded file's name up to its last "." (or whole), ".", and the
// extension of the save-image type, in lower case when the name is written in
// lower case: PICTURE.TGA with code 3 gives PICTURE.GIF, photo.tga photo.gif.
std::string default_save_name(std::string_view loaded_name, int save_code);

// Rows of the reduced image, one palette index per pixel. The pointer stays
// valid until the next call; null when the row cannot be read.
class IndexRows {
public:
    virtual ~IndexRows() = default;
    virtual const std::uint8_t* index_row(std::int32_t row) = 0;
};

// The reduced image held in a row store (`palette_image`).
class VmIndexRows final : public IndexRows {
public:
    explicit VmIndexRows(VmStore& store) : store_(store) {}
    const std::uint8_t* index_row(std::int32_t row) override;

private:
    VmStore& store_;
};

// The rectangle of the reduced image that is saved. Sizes and pads are kept
// in 32 bits: pictures may be up to 65535 pixels wide.
struct SaveArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

enum RotateType : std::int16_t { rotate_none = 0, rotate_90 = 1, rotate_180 = 2, rotate_270 = 3 };

struct SaveBand; // columns of the area kept for the rotated fetches

struct SaveGeometry {
    // What is saved; set by the save command before setup_save_geometry.
    IndexRows* image = nullptr;
    SaveArea area;
    std::int16_t rotate_type = rotate_none;
    std::int16_t colors = 256;        // colour mode of the display: 256, 16 or 2
    std::int16_t screen_width = 640;  // size of the display mode
    std::int16_t screen_height = 480;
    // Memory the quarter-turn fetches may take for their band of area columns.
    std::int64_t band_bytes = 4 << 20;
    std::int16_t adapter_id = 0;      // the display adapter; GIF headers tell the VGA 16-colour mode (4)

    // Filled by setup_save_geometry.
    std::int32_t file_width = 0;
    std::int32_t file_height = 0;
    std::int32_t file_row_bytes = 0;  // one file row in one plane
    std::int32_t image_width = 0;     // the save area after rotation
    std::int32_t image_height = 0;
    std::int32_t image_row_bytes = 0;
    std::int32_t pad_left = 0;
    std::int32_t pad_right = 0;
    std::int32_t pad_top = 0;
    std::int32_t pad_bottom = 0;

    std::shared_ptr<SaveBand> band;
};

// The one geometry of the program's saves.
extern SaveGeometry save_geometry;

// Bytes of a row of width pixels in one plane: one per pixel with 256
// colours, one bit per pixel otherwise.
constexpr std::int32_t plane_row_bytes(std::int32_t width, int colors)
{
    return colors == 256 ? width : (width + 7) / 8;
}

// Fills the sizes and pads from the file size (the screen size, or the area
// size when saving as image size) and the area, rotated by rotate_type. A
// file smaller than the area in either direction takes the area's size.
void setup_save_geometry(SaveGeometry& geometry, int file_width, int file_height, int area_width,
                         int area_height);

// True when the file's size fits the 16-bit size fields of the formats.
constexpr bool save_size_fits_file(const SaveGeometry& geometry)
{
    return geometry.file_width > 0 && geometry.file_width <= 65535 && geometry.file_height > 0
        && geometry.file_height <= 65535;
}

// Copies row r (0 <= r < image_height) of the rotated save area into buffer:
// image_width index bytes. 0, result_io_error when the image row cannot be
// read, result_out_of_memory when the column band cannot be allocated.
[[nodiscard]] int fetch_save_row(SaveGeometry& geometry, int r, std::uint8_t* buffer);
