// TARGA in the interactive program: the kinds it writes, its image-ID text,
// the row encoder, the writers of the reduced image and of the board's
// picture, and the decoder of run-length-encoded files.
#pragma once

#include "formats/buffer_image.h"
#include "formats/save_geometry.h"
#include "formats/source_image.h"
#include "formats/targa.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

enum TargaKind : std::int16_t { Targa16 = 0, Targa24 = 1, Targa32 = 2, ColorMapped = 3 };

constexpr int targa_kind_count = 4;
constexpr int targa_kind_bytes(int kind) { return kind == Targa16 ? 2 : kind == Targa24 ? 3 : kind == Targa32 ? 4 : 1; }

// "NUVEK(tm) Version 1.40" and 1Ah: 23 bytes, no terminating NUL.
constexpr std::string_view targa_id_text{"NUVEK(tm) Version 1.40\x1A", 23};

// The header the writers put in front of a picture of the kind.
TargaHeader targa_header_for(int kind, bool compressed, int width, int height, int colors);

// Bytes that one encoded row of width pixels can take in the worst case.
constexpr std::size_t targa_encoded_row_limit(int width, int pixel_bytes)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(pixel_bytes + 1);
}

// Cuts a row into packets, left to right, never across the row end: runs of
// 2 to 128 equal pixels, raw packets of at most 127 pixels unless they reach
// the row end. Returns the encoded length written to out.
std::size_t targa_encode_row(const std::uint8_t* row, int width, int pixel_bytes, std::uint8_t* out);

// Writes one row of `width` pixels, plain or in packets, with one write.
// `scratch` holds targa_encoded_row_limit bytes. 0 or result_io_error.
[[nodiscard]] int encode_targa_row(int handle, int pixel_bytes, bool compressed, const std::uint8_t* row, int width,
                                   std::uint8_t* scratch);

// Writes the reduced image through the save geometry, bottom row first, with
// `current_palette`. An unknown kind gives result_unsupported_type, a file
// size beyond the 16-bit header fields result_not_supported.
[[nodiscard]] int write_targa(int handle, SaveGeometry& geometry, int kind, bool compressed);

// Writes the board's picture without rotation or margins, bottom row first.
// ColorMapped is not offered for the board (result_unsupported_type).
[[nodiscard]] int write_buffer_targa(int handle, BufferImage& board, int kind, bool compressed);

// Converts count board pixels to the kind's file layout (16, 24 or 32 bits).
void buffer_pixels_to_targa(const std::uint8_t* source, int source_format, std::uint8_t* destination, int kind,
                            int count);
