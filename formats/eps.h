// Colour Encapsulated PostScript: a short prolog that draws an RGB image
// with `colorimage`, then one line of hexadecimal pixels per picture row.
// Written only; lines end with CR LF.
#pragma once

#include "formats/buffer_image.h"
#include "formats/save_geometry.h"

#include <cstdint>
#include <string>

// The longest string PostScript holds; a row of 3 x width bytes must fit.
constexpr int postscript_string_limit = 65535;

// Lines 1 to 22: the comments, the procedure and its call, for a picture of
// width x height with the given title line.
std::string eps_prolog(int width, int height, bool captured);

// Writes the reduced image through the save geometry with `current_palette`.
// A file width whose row does not fit a PostScript string gives
// result_not_supported.
[[nodiscard]] int write_eps(int handle, SaveGeometry& geometry);
// Writes the board's picture, top row first, without rotation or margins.
[[nodiscard]] int write_buffer_eps(int handle, BufferImage& board);
