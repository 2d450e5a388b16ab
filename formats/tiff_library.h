// Palette TIFF files the described reader refuses for their byte order,
// compression or tiles, read through libtiff as the second reader: by the
// converter's decoder and by Load Palette.
#pragma once

#include "engine/color_types.h"
#include "formats/byte_source.h"
#include "formats/palette_image_sink.h"

#include <string_view>

// The described palette decoder first. A TIFF it refuses that is in Motorola
// order, compressed or tiled, and that holds a palette picture of 1, 2, 4 or
// 8 bits per pixel with its colour map, is decoded through libtiff instead:
// rows from the top, -10 when its data is damaged or ends early. Any other
// file keeps the described decoder's result.
[[nodiscard]] int decode_tiff_file(ByteSource& source, PaletteImageSink& sink);

// The described palette reader first; the colour map of a Motorola-order
// TIFF, which it does not read, is read through libtiff: -16 a colour count
// other than display_colors. Any other file keeps the described result.
// palette is changed only on success.
[[nodiscard]] int read_tiff_file_palette(std::string_view path, int display_colors, Palette& palette);
