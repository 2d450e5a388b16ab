// What the command-line tools share: the banner, the test for an option,
// the file kind taken from the text after the first "." of a file name, and
// the TARGA name made from an input name. Only the file-name part of a path
// counts for kinds and names; the directories are kept as they were given.
#pragma once

#include "platform/dos_files.h"
#include "tools/common/console.h"

#include <cctype>
#include <string>
#include <string_view>

// An option is "/" (or "-" where a tool takes it) and a short word. An
// argument that goes on with a path separator or a "." is a file name, so
// that absolute host paths ("/home/me/a.tga") are never taken as options.
inline bool tool_is_option(std::string_view argument, bool dash_too)
{
    if (argument.empty() || (argument[0] != '/' && !(dash_too && argument[0] == '-')))
        return false;
    return argument.find_first_of("/\\.", 1) == std::string_view::npos;
}

// The banner every tool prints first: its product line with the version,
// the rights line, and an empty line.
inline void print_tool_banner(Console& console, const char* tool, const char* what)
{
    console.print("%s  %s, version 1.0 (NUVEK colour reduction suite)\n", tool, what);
    console.line("Copyright (c) the NUVEK developers. All rights reserved.");
    console.line("");
}

// After the message about an output file that could not be made or
// written: the host's reason on a line of its own ("No space left on
// device", "File too large", "Permission denied"), so that the user knows
// what to fix.
inline void print_failure_reason(Console& console)
{
    const std::string reason = dos_error_reason();
    if (!reason.empty())
        console.line(reason);
}

// After a failure: an unfinished output is discarded, so the file it would
// replace stays as it was, and the input is closed; both handles become -1.
inline void tool_drop_files(int& input, int& output)
{
    if (output >= 0)
        dos_discard(output);
    if (input >= 0)
        dos_close(input);
    output = input = -1;
}

enum class PictureKind { unknown, pcx, tiff, gif, pic, vmg, png };

inline std::string tool_upper_case(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// "A.PCX" is a PCX file; "A.B.PCX" is not (its kind would be "B.PCX").
inline PictureKind picture_kind(std::string_view name)
{
    std::string_view file = dos_file_part(name);
    std::size_t dot = file.find('.');
    if (dot == std::string_view::npos)
        return PictureKind::unknown;
    std::string kind = tool_upper_case(file.substr(dot + 1));
    if (kind == "PCX")
        return PictureKind::pcx;
    if (kind == "TIF")
        return PictureKind::tiff;
    if (kind == "GIF")
        return PictureKind::gif;
    if (kind == "PIC")
        return PictureKind::pic;
    if (kind == "VMG")
        return PictureKind::vmg;
    if (kind == "PNG")
        return PictureKind::png;
    return PictureKind::unknown;
}

// The directories as given, then the upper-cased file name with everything
// from its last "." replaced by ".TGA" (".TGA" appended when it has no ".").
inline std::string targa_output_name(std::string_view name)
{
    std::string_view file = dos_file_part(name);
    std::string_view directories = name.substr(0, name.size() - file.size());
    std::string upper = tool_upper_case(file);
    std::size_t dot = upper.rfind('.');
    if (dot != std::string::npos)
        upper.erase(dot);
    return std::string(directories) + upper + ".TGA";
}
