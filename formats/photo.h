// PNG and JPEG photographs, and RGB TIFF files beyond the described
// reader's, as loaded images: the header is read when the
// file is opened, and the whole picture is decoded into the row store when
// the rows are loaded, so the passes of the colour engine read it as they
// read a decoded TARGA file.
#pragma once

#include "formats/source_image.h"

#include <string_view>

// Opens the PNG file `path` and fills `image` from its header as a 24-bit
// top-first picture. A failed open leaves `image` as it was.
// 0, result_cannot_open, result_invalid_image (no PNG, or a damaged header)
// or result_unsupported_type (a picture too large for the row store).
[[nodiscard]] int read_png_header(SourceImage& image, std::string_view path);
// The same for a JPEG file; CMYK files give result_unsupported_type.
[[nodiscard]] int read_jpeg_header(SourceImage& image, std::string_view path);
// The same for an RGB TIFF through libtiff, the second reader after the
// described one: any byte order, compression, tiling, planar layout or
// sample size libtiff reads; pictures that are not RGB give
// result_unsupported_type.
[[nodiscard]] int read_tiff_library_header(SourceImage& image, std::string_view path);

// Decodes the whole picture into `pixels` (created by the caller with height
// rows of row_bytes) and sets rows_cached: a PNG with alpha is composed over
// black, 16-bit channels are rounded to 8 bits. progress gets the per cent
// of rows decoded; an interlaced PNG is first gathered in a store of its own
// (use_ems, swap_drive as for the row store). 0, result_invalid_image when
// the data is damaged or ends early, result_out_of_memory, or
// result_io_error when a row cannot be stored.
[[nodiscard]] int decode_photo_rows(SourceImage& image, int use_ems, char swap_drive, const DecodeProgress& progress);
