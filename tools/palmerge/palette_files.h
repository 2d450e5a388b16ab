// The palettes of palette pictures as palmix reads and rewrites them in
// place: where each kind of file keeps its palette, how its values are
// scaled, and the merge of several palettes into one.
#pragma once

#include "engine/color_types.h"
#include "tools/common/tool_names.h"

#include <cstdint>
#include <vector>

constexpr int palmix_cannot_open = -1;
constexpr int palmix_different_size = -2;
constexpr int palmix_unknown_type = -3;
constexpr int palmix_conflict = -4;
constexpr int palmix_io_error = -5;

// How a file's palette is stored where palmix writes it back.
enum class PaletteStorage {
    bytes,        // R, G, B bytes as they are (PCX, GIF)
    six_bit,      // R, G, B of 6 bits (PIC, VMG): read x 4, written >> 2
    tiff_planes,  // all red values, then green, then blue, 16 bits each (x 257)
    png_chunk,    // the data of a PNG's PLTE chunk, R, G, B bytes, then its CRC
};

struct FilePalette {
    int colors = 0;               // 256 or 16; a PNG's PLTE may hold 1 to 256
    Palette palette{};            // 8-bit values; entries from colors on are black
    std::int64_t offset = 0;      // where the palette is written back
    PaletteStorage storage = PaletteStorage::bytes;
};

// Reads the palette of an open file of the given kind. Every palette is
// checked to lie wholly inside the file, so that writing it back never
// reaches past the file's end or into its picture data.
// palmix_different_size for a 256-colour PCX without its trailer,
// palmix_unknown_type for any other file that is not one of the variants.
[[nodiscard]] int read_file_palette(int handle, PictureKind kind, FilePalette& palette);

// Writes colors entries of merged back where palette was read from.
[[nodiscard]] int write_file_palette(int handle, const FilePalette& where, const Palette& merged);

// The merged palette: entries no file has used yet are black.
struct PaletteMerge {
    int colors = 0;               // 0 until the first file
    Palette palette{};
    std::vector<bool> used = std::vector<bool>(256, false);
};

// Adds one file's palette: black entries count as unused by the file.
// palmix_different_size when its colour count is not the first file's,
// palmix_conflict when it gives a used entry another colour; the merge is
// unchanged on failure.
[[nodiscard]] int merge_palette(PaletteMerge& merge, const FilePalette& file);
