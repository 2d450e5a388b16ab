// Rows of colour indices split into bit planes and put back together: the
// first pixel in bit 7 of byte 0, plane k holding bit k of each index (with
// 2 colours, one plane whose bit is set for every index other than 0).
#pragma once

#include <cstdint>

// Plane `plane` of width indices into row_bytes bytes; unused bits are 0.
void split_plane_line(const std::uint8_t* indices, int width, int colors, int plane, std::uint8_t* line,
                      int row_bytes);
// Indices from `planes` plane lines: pixel x takes bit 7 - (x mod 8) of byte
// x / 8 of each line, plane k giving bit k.
void combine_plane_lines(const std::uint8_t* const* lines, int planes, int width, std::uint8_t* indices);
