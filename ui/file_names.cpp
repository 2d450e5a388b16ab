// Names, paths and the entry list of the file selector.
#include "ui/file_names.h"

#include "platform/memory.h"

#include <algorithm>

namespace {

// Changes the letters a to z and leaves other bytes alone, whatever the locale, so the bytes of a
// UTF-8 name come through whole.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A wildcard can't be part of a real name, so the functions that add an extension leave the name
// alone when this is true.
bool is_pattern(std::string_view extension)
{
    return extension.find_first_of("*?") != std::string_view::npos;
}

// A DOS pattern over one part of a name: "?" is any one character or none
// at the end, "*" is whatever follows.
bool pattern_matches(std::string_view text, std::string_view pattern)
{
    std::size_t i = 0;
    for (char p : pattern) {
        if (p == '*')
            return true;
        if (p == '?') {
            if (i < text.size())
                ++i;
            continue;
        }
        if (i >= text.size() || upper(text[i]) != upper(p))
            return false;
        ++i;
    }
    // Text left over after the pattern is a mismatch: "tgax" against "tga" stops with i at 3 of 4.
    return i == text.size();
}

// The case an added extension takes: lower for an all-lower-case name.
std::string extension_for(std::string_view name, std::string_view extension)
{
    // Lower case needs at least one lower-case letter and no capital. "Pic1" and "123" both get
    // the extension in upper case.
    bool has_lower = false;
    bool has_upper = false;
    for (char c : name) {
        has_lower = has_lower || (c >= 'a' && c <= 'z');
        has_upper = has_upper || (c >= 'A' && c <= 'Z');
    }
    std::string text(extension);
    for (char& c : text)
        c = has_lower && !has_upper ? lower(c) : upper(c);
    return text;
}

bool entry_before(const FileEntry& a, const FileEntry& b)
{
    // The order of the kinds is that of their numbers in FileEntryKind: directories 0, files 1,
    // drives 2. Renumbering them would rearrange the list.
    if (a.entry_kind != b.entry_kind)
        return a.entry_kind < b.entry_kind;
    const std::size_t common = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char x = upper(a.name[i]);
        const char y = upper(b.name[i]);
        // Compared as unsigned, so bytes from 128 up sort after the ASCII ones even where char is
        // signed.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    // Reached when one name begins with the other or differs just in case: "PIC" comes before
    // "pic1". For equal lengths the raw bytes decide, so two different names never count as equal.
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name < b.name;
}

} // namespace

bool extension_matches(std::string_view name, std::string_view extension)
{
    const std::size_t dot = name.rfind('.');
    // With no dot the extension is empty, which matches "*", "?" and an empty pattern but not
    // "tga". In "a.b.tga" the part after the last dot counts.
    return pattern_matches(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1), extension);
}

std::vector<FileEntry> file_entry_list(const std::vector<DosDirectoryEntry>& listing, std::string_view path,
                                       std::string_view extension, const std::vector<int>& drives)
{
    const bool root = path == "/";
    auto listed = [&](const DosDirectoryEntry& entry) {
        // Must come before the test for a leading dot, which would otherwise hide the way up.
        if (entry.name == "..")
            return entry.directory && !root;
        if (entry.name.empty() || entry.name[0] == '.')
            return false;
        return entry.directory || extension_matches(entry.name, extension);
    };
    // Counted ahead of the filling, so that the memory needed is known before anything is
    // allocated.
    const auto count = static_cast<std::size_t>(std::count_if(listing.begin(), listing.end(), listed))
        + drives.size();
    std::vector<FileEntry> entries;
    const auto bytes = static_cast<std::int64_t>(count * sizeof(FileEntry));
    // The estimate covers the entries themselves and not the separate storage of long names. The
    // caller can't tell this empty result from a directory with nothing to list.
    if (bytes > conventional_free_bytes())
        return entries;
    entries.reserve(count);
    for (const DosDirectoryEntry& entry : listing)
        if (listed(entry))
            entries.push_back({entry.name, entry.directory ? entry_directory : entry_file});
    // Drive 1 becomes "[-A-]" and drive 4 "[-D-]". The file selector reads the letter back from
    // index 2, so this form can't change on its own.
    for (int drive : drives)
        entries.push_back({std::string("[-") + static_cast<char>('A' + drive - 1) + "-]", entry_drive});
    std::sort(entries.begin(), entries.end(), entry_before);
    return entries;
}

int find_entry_by_letter(const std::vector<FileEntry>& entries, int after, int letter)
{
    const int count = static_cast<int>(entries.size());
    const char wanted = upper(static_cast<char>(letter));
    for (int step = 1; step <= count; ++step) {
        // The last step comes back to `after` itself, so a sole match is found again. With 5
        // entries and `after` 3 the order is 4, 0, 1, 2, 3. An empty list skips the loop and with
        // it the division by zero.
        const int i = (after + step) % count;
        const std::string& name = entries[static_cast<std::size_t>(i)].name;
        if (!name.empty() && upper(name[0]) == wanted)
            return i;
    }
    return -1;
}

std::string parent_path(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    // A slash at index 0 is the root's own, so "/a" gives "/" and not an empty path.
    if (slash == std::string_view::npos || slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string child_path(std::string_view path, std::string_view name)
{
    std::string result(path);
    if (result.empty() || result.back() != '/')
        result += '/';
    result += name;
    return result;
}

std::string typed_path(std::string_view text, std::string_view current)
{
    std::string prefix;
    std::string whole;
    // A drive prefix is set aside and what follows is cleaned up without `current`: "C:" leaves
    // `whole` empty.
    if (text.size() >= 2 && text[1] == ':') {
        prefix = std::string(text.substr(0, 2));
        whole = std::string(text.substr(2));
    } else if (!text.empty() && text[0] == '/') {
        whole = std::string(text);
    } else {
        whole = child_path(current, text);
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // `start` ends one past the length, which stops the loop. From "/a/b", the text "../x//y"
    // becomes "/a/b/../x//y": the ".." removes b, the doubled slash gives an empty part, and the
    // result is "/a/x/y".
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." with nothing above it is dropped, so a path can't climb past the root.
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result = prefix;
    // A bare "C:" gets no slash and stays two characters long, the form find_path in the file
    // selector looks for.
    if (prefix.empty() || (!whole.empty() && whole[0] == '/'))
        result += '/';
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += '/';
        result += parts[i];
    }
    return result;
}

std::string name_with_extension(std::string_view name, std::string_view extension)
{
    if (name.empty() || name.find('.') != std::string_view::npos || is_pattern(extension))
        return std::string(name);
    return std::string(name) + "." + extension_for(name, extension);
}

std::string name_with_new_extension(std::string_view name, std::string_view extension)
{
    if (name.empty() || is_pattern(extension))
        return std::string(name);
    // The case is judged from the stem alone: "pic.TGA" with "pcx" becomes "pic.pcx". Without a
    // dot, rfind gives npos and the stem is the whole name.
    const std::string_view stem = name.substr(0, name.rfind('.'));
    return std::string(stem) + "." + extension_for(stem, extension);
}

std::string shorten_text(std::string_view text, int width)
{
    const auto room = static_cast<std::size_t>(std::max(width, 3));
    if (text.size() <= room)
        return std::string(text);
    // At width 12 there are 9 characters to keep, 4 from the start and 5 from the end:
    // "longpicturename.tga" becomes "long...e.tga". The lower limit of 3 on the width keeps this
    // subtraction from wrapping round.
    const std::size_t keep = room - 3;
    const std::size_t head = keep / 2;
    return std::string(text.substr(0, head)) + "..." + std::string(text.substr(text.size() - (keep - head)));
}

std::string shorten_path(std::string_view path, int width)
{
    const auto room = static_cast<std::size_t>(std::max(width, 3));
    if (path.size() <= room)
        return std::string(path);
    std::string result;
    const std::size_t first = path.find('/');
    // The search starts at the last character but one, so a closing "/" isn't taken for the start
    // of the last part: "/a/b/" finds the slash before b.
    const std::size_t last = path.size() >= 2 ? path.rfind('/', path.size() - 2) : std::string_view::npos;
    if (first != std::string_view::npos && last != std::string_view::npos)
        result = std::string(path.substr(0, first)) + "..." + std::string(path.substr(last));
    // Also taken when there is no slash or a single long part. The path is longer than `room`
    // here, so its last room - 3 characters exist.
    if (result.empty() || result.size() > room)
        result = "..." + std::string(path.substr(path.size() - (room - 3)));
    return result;
}
