// The file types the file selector offers: each lists the files of one
// extension. The tables belong to the commands that open the selector.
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
