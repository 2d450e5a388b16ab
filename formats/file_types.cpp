// The program's file-type lists.
#include "formats/file_types.h"

// Holds the four file-type lists back to back in one table, each closed by an entry whose first
// field is 2, with a pointer to the start of each list. An entry's position in its list is its
// type code, as with the TARGA kinds at 6 to 13 of the first list, so a new or moved entry needs
// its code changed too.
const FileType file_type_table[] = {
    // Save image
    {0, "PCX", "PCX"},
    {0, "TIF", "TIFF"},
    {0, "TIF", "TIFF RGB"},
    {0, "GIF", "GIF"},
    {0, "PIC", "PIC"},
    {0, "VMG", "VMG"},
    {0, "TGA", "Cmap TGA"},
    {0, "TGA", "Cmap TGA-C"},
    {0, "TGA", "TARGA 16"},
    {0, "TGA", "TARGA 16-C"},
    {0, "TGA", "TARGA 24"},
    {0, "TGA", "TARGA 24-C"},
    {0, "TGA", "TARGA 32"},
    {0, "TGA", "TARGA 32-C"},
    {0, "EPS", "Color EPS"},
    {0, "PNG", "PNG"},
    {2, "", ""},
    // Load image
    {0, "TGA", "TGA"},
    {0, "PIX", "PIX"},
    {0, "WIN", "WIN"},
    {0, "BPX", "BPX"},
    {0, "TIF", "TIFF RGB"},
    {0, "PNG", "PNG"},
    {0, "JP*", "JPEG"},
    {2, "", ""},
    // Load palette
    {0, "PCX", "PCX"},
    {0, "TIF", "TIFF"},
    {0, "GIF", "GIF"},
    {0, "PIC", "PIC"},
    {0, "VMG", "VMG"},
    {0, "PNG", "PNG"},
    {2, "", ""},
    // Save buffer
    {0, "TIF", "TIFF RGB"},
    {0, "TGA", "Targa 16"},
    {0, "TGA", "Targa 16-C"},
    {0, "TGA", "Targa 24"},
    {0, "TGA", "Targa 24-C"},
    {0, "TGA", "Targa 32"},
    {0, "TGA", "Targa 32-C"},
    {0, "EPS", "Color EPS"},
    {0, "PNG", "PNG"},
    {2, "", ""},
};

// Each list starts after the end entry of the one before.
constexpr int load_image_start = save_image_type_count + 1;
// Load image starts at 17, after 16 entries and an end entry; its 7 entries and end entry put this
// list at 25, and the next at 32.
constexpr int load_palette_start = load_image_start + load_image_type_count + 1;
constexpr int save_buffer_start = load_palette_start + load_palette_type_count + 1;
constexpr int table_size = save_buffer_start + save_buffer_type_count + 1;
// Checks the total alone, 32 + 9 + 1 = 42: two entries swapped within a list would still pass.
static_assert(sizeof file_type_table / sizeof file_type_table[0] == table_size, "a list and its codes disagree");

const FileType* const save_image_types = &file_type_table[0];
const FileType* const load_image_types = &file_type_table[load_image_start];
const FileType* const load_palette_types = &file_type_table[load_palette_start];
const FileType* const save_buffer_types = &file_type_table[save_buffer_start];
