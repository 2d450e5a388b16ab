// The file selector's rules for names, paths and its entry list, apart from
// the window: which entries a directory lists and in what order, how a path
// walks up and down, how a name gets or changes its extension, how texts are
// shortened to their fields and the first-letter search.
// Paths are host paths with "/" between directories ("/" is the root).
#pragma once

#include "platform/dos_directory.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum FileEntryKind : std::int16_t { entry_directory = 0, entry_file = 1, entry_drive = 2 };

struct FileEntry {
    std::string name;                       // as spelled on disk; a drive is "[-D-]"
    std::int16_t entry_kind = entry_file;
};

// True when the file name's extension (after its last ".", empty without
// one) matches the type's extension, a pattern in which "?" stands for any
// one character (or none at the end) and "*" for the rest; case is ignored.
bool extension_matches(std::string_view name, std::string_view extension);

// Entries of the listing for the file selector: the subdirectories (names
// starting with "." are hidden, except "..", which a root does not have),
// the files whose extension matches, then one entry per drive. Within a
// kind, by name without regard to case, byte order breaking ties. Empty
// when the list would not fit in the memory left (a listing is one read of
// the directory, so the count and the filling always agree).
std::vector<FileEntry> file_entry_list(const std::vector<DosDirectoryEntry>& listing, std::string_view path,
                                       std::string_view extension, const std::vector<int>& drives);

// The entry after `after` (going round to the start) whose name starts with
// the letter in either case; -1 when none does.
int find_entry_by_letter(const std::vector<FileEntry>& entries, int after, int letter);

// ".." from a path: "/a/b" -> "/a", "/a" -> "/", "/" stays.
std::string parent_path(std::string_view path);
// A subdirectory: "/a" and "b" -> "/a/b", "/" and "b" -> "/b".
std::string child_path(std::string_view path, std::string_view name);
// The directory a typed path names, before it is looked up: relative paths
// start from `current`, "." and ".." parts and doubled or trailing "/" are
// taken out. A path with a drive prefix is kept for the drive lookup.
std::string typed_path(std::string_view text, std::string_view current);

// A name without a "." gets "." and the extension (unless the extension is a
// pattern), in lower case when the name is all lower case, else upper case:
// "pic1" -> "pic1.tga", "PIC1" -> "PIC1.TGA". A name with a "." stays.
std::string name_with_extension(std::string_view name, std::string_view extension);
// The name with the part after its last "." replaced by the extension, in the
// same case rule; an empty name stays empty, a pattern changes nothing.
std::string name_with_new_extension(std::string_view name, std::string_view extension);

// A text shortened to `width` characters with "..." in its middle.
std::string shorten_text(std::string_view text, int width);
// A path shortened to `width` characters: its part before the first "/",
// "...", and its part from the last "/" ("/home/me/pictures/new" ->
// ".../new"), and when that is still too long, "..." and its end.
std::string shorten_path(std::string_view path, int width);
