// The file types the file selector offers, each listing the files of one
// extension, and the program's lists of image and palette file types.
#pragma once

#include <cstdint>

// One entry of a type list: kind 0 is a type, kind 2 ends the list.
struct FileType {
    std::int16_t kind = 0;
    char extension[4] = {}; // "TGA": the files listed are *.TGA, in any case
    char label[12] = {};    // shown in the type list: "TIFF RGB"
};
constexpr std::int16_t file_type_entry = 0;
constexpr std::int16_t file_type_end = 2;

// Entries of a list before its end entry.
inline int file_type_count(const FileType* list)
{
    int count = 0;
    while (list[count].kind != file_type_end)
        ++count;
    return count;
}

// The four lists lie one after another in one table, each closed by an end
// entry; a type's code is its position in its list.
extern const FileType file_type_table[];
extern const FileType* const save_image_types;
extern const FileType* const load_image_types;
extern const FileType* const load_palette_types;
extern const FileType* const save_buffer_types;

// The codes of each list, from 0 in the order of its entries.
enum SaveImageCode : std::int16_t {
    save_pcx,
    save_tiff,
    save_tiff_rgb,
    save_gif,
    save_pic,
    save_vmg,
    save_cmap_targa,
    save_cmap_targa_compressed,
    save_targa16,
    save_targa16_compressed,
    save_targa24,
    save_targa24_compressed,
    save_targa32,
    save_targa32_compressed,
    save_eps,
    save_png,
};
enum LoadImageCode : std::int16_t { load_tga, load_pix, load_win, load_bpx, load_tiff_rgb, load_png, load_jpeg };
enum LoadPaletteCode : std::int16_t { palette_pcx, palette_tiff, palette_gif, palette_pic, palette_vmg, palette_png };
enum SaveBufferCode : std::int16_t {
    buffer_tiff_rgb,
    buffer_targa16,
    buffer_targa16_compressed,
    buffer_targa24,
    buffer_targa24_compressed,
    buffer_targa32,
    buffer_targa32_compressed,
    buffer_eps,
    buffer_png,
};
// Entries of each list.
constexpr int save_image_type_count = save_png + 1;
constexpr int load_image_type_count = load_jpeg + 1;
constexpr int load_palette_type_count = palette_png + 1;
constexpr int save_buffer_type_count = buffer_png + 1;
