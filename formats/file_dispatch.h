// The readers and writers behind the codes of the four file-type lists: the
// load and save commands call these with the code the file selector gave.
#pragma once

#include "engine/color_types.h"
#include "formats/buffer_image.h"
#include "formats/save_geometry.h"
#include "formats/source_image.h"

#include <string_view>

// Save-image list: writes the reduced image to the open file. An unknown
// code gives result_not_supported.
[[nodiscard]] int write_save_image(int code, int handle, SaveGeometry& geometry);
// Save-buffer list: writes the board's picture. Unknown codes as above.
[[nodiscard]] int write_save_buffer(int code, int handle, BufferImage& board);
// Load-image list: opens the file as the source image (TGA, PIX, WIN and
// TIFF RGB); "BPX" and unknown codes give result_unknown_load_type.
[[nodiscard]] int read_load_image(int code, SourceImage& image, std::string_view path);
// Load-palette list: reads the palette of a picture for a display of
// display_colors (2, 16 or 256); "VMG" and unknown codes give
// result_not_supported.
[[nodiscard]] int read_load_palette(int code, std::string_view path, int display_colors, Palette& palette);
