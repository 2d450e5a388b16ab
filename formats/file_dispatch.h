// The readers and writers behind the codes of the four file-type lists: the
// load and save commands call these with the code the file selector gave.
#pragma once

#include "engine/color_types.h"
#include "engine/status_sink.h"
#include "formats/buffer_image.h"
#include "formats/save_geometry.h"
#include "formats/source_image.h"

#include <string_view>

// Save-image list: writes the reduced image to the open file. An unknown
// code gives result_not_supported.
[[nodiscard]] int write_save_image(int code, int handle, SaveGeometry& geometry);
// Save-buffer list: writes the board's picture. Unknown codes as above.
[[nodiscard]] int write_save_buffer(int code, int handle, BufferImage& board);
// Load-image list: opens the file as the source image (TGA, PIX, WIN,
// TIFF RGB, PNG and JPEG); "BPX" and unknown codes give result_unknown_load_type.
[[nodiscard]] int read_load_image(int code, SourceImage& image, std::string_view path);
// Load-palette list: reads the palette of a picture for a display of
// display_colors (2, 16 or 256); "VMG" and unknown codes give
// result_not_supported.
[[nodiscard]] int read_load_palette(int code, std::string_view path, int display_colors, Palette& palette);

// The file side of a save: the file at `path` is written through a
// temporary file that replaces it only when the writer has succeeded, so a
// failed save leaves no partial file and whatever the name held before.
// result_cannot_open when the file cannot be created, the writer's code, or
// result_io_error when the file cannot be completed.
[[nodiscard]] int save_image_file(std::string_view path, int code, SaveGeometry& geometry);
[[nodiscard]] int save_buffer_file(std::string_view path, int code, BufferImage& board);

// The file side of a load: the reader of the code, then the rows cached or
// decoded (load_source_rows). A reader that fails leaves `image` as it was.
[[nodiscard]] int load_image_file(std::string_view path, int code, SourceImage& image,
                                  const SourceLoadSettings& settings, StatusSink& status);
