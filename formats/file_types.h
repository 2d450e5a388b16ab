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

enum SaveImageCode : std::int16_t {
    save_pcx = 0,
    save_tiff = 1,
    save_tiff_rgb = 2,
    save_gif = 3,
    save_pic = 4,
    save_vmg = 5,
    save_cmap_targa = 6,
    save_cmap_targa_compressed = 7,
    save_targa16 = 8,
    save_targa16_compressed = 9,
    save_targa24 = 10,
    save_targa24_compressed = 11,
    save_targa32 = 12,
    save_targa32_compressed = 13,
    save_eps = 14,
    save_png = 15,
};
enum LoadImageCode : std::int16_t { load_tga = 0, load_pix = 1, load_win = 2, load_bpx = 3, load_tiff_rgb = 4,
                                      load_png = 5, load_jpeg = 6 };
enum LoadPaletteCode : std::int16_t {
    palette_pcx = 0,
    palette_tiff = 1,
    palette_gif = 2,
    palette_pic = 3,
    palette_vmg = 4,
    palette_png = 5,
};
enum SaveBufferCode : std::int16_t {
    buffer_tiff_rgb = 0,
    buffer_targa16 = 1,
    buffer_targa16_compressed = 2,
    buffer_targa24 = 3,
    buffer_targa24_compressed = 4,
    buffer_targa32 = 5,
    buffer_targa32_compressed = 6,
    buffer_eps = 7,
    buffer_png = 8,
};
