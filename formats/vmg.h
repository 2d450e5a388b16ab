// VMG pictures ("RIX3", the ColoRIX layout): a 10-byte header, a palette of
// 6-bit values, then uncompressed rows from the top, one line per plane.
#pragma once

#include "formats/byte_io.h"
#include "formats/byte_source.h"
#include "formats/palette_image_sink.h"
#include "formats/save_geometry.h"

#include <cstdint>

constexpr int vmg_header_bytes = 10;
constexpr std::uint8_t vmg_palette_256 = 0xAF;
constexpr std::uint8_t vmg_palette_16 = 0xAB;

struct VmgHeader {
    char signature[4] = {};
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t palette_type = 0;
    std::uint8_t storage_type = 0;   // 0 = uncompressed

    bool signature_ok() const;
    // Palette type AFh: 256 colours; any other: 16.
    int colors() const { return palette_type == vmg_palette_256 ? 256 : 16; }
};

// Reads the 10 header bytes; false (and the reader failed) when they are short.
bool read_vmg_header_fields(ByteReader& reader, VmgHeader& header);

// Writes the reduced image to the open file; 2-colour images give -18
// before anything is written.
[[nodiscard]] int write_vmg(int handle, SaveGeometry& geometry);

// Decodes a VMG picture into the sink: -3 not "RIX3", -5 compressed storage,
// -10 a picture of no pixels, -1 when the file ends before the last row.
[[nodiscard]] int decode_vmg(ByteSource& source, PaletteImageSink& sink);
