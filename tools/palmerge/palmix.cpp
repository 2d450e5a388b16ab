// palmix: gives several palette pictures one common palette. The entries
// each file uses (those that are not black) are merged, provided no two
// files give the same entry different colours, and the merged palette is
// written back into every file in place; the pixel data is not touched.
//
//   palmix filenames...
//
// Every file is read and checked, and then opened for writing, before the
// first one is changed, so an error leaves no file half-merged.
#include "tools/palmerge/palmix.h"

#include "platform/dos_files.h"
#include "tools/common/tool_names.h"
#include "tools/palmerge/palette_files.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Closes the files still open and shows the failure; the tool's status then
// is 1. give_reason: the host refused to open or write a file for writing,
// and says why.
int fail(Console& console, int code, const std::string& name, const std::vector<int>& open_files,
         bool give_reason = false)
{
    for (int handle : open_files)
        dos_close(handle);
    switch (code) {
    case palmix_cannot_open: console.print("Could not open %s\n", name.c_str()); break;
    case palmix_different_size: console.print("Different size palette found in file %s\n", name.c_str()); break;
    case palmix_unknown_type: console.print("Don't know the type of file %s\n", name.c_str()); break;
    case palmix_conflict: console.line("Cannot merge palettes due to conflicts."); break;
    default: console.print("Unknown error while processing file %s\n", name.c_str()); break;
    }
    if (give_reason)
        print_failure_reason(console);
    return 1;
}

} // namespace

int palmix_main(const std::vector<std::string>& arguments, Console& console)
{
    print_tool_banner(console, "PALMIX", "palette merge tool");
    if (arguments.empty()) {
        console.line("Usage: palmix filenames...");
        console.line("");
        console.line("Supported input file types are: PCX, GIF, TIF, PIC, VMG, and PNG.");
        return 1;
    }

    console.line("Reading palettes...");
    PaletteMerge merge;
    std::vector<FilePalette> palettes;
    for (const std::string& name : arguments) {
        const std::string shown = tool_upper_case(name);
        // The file is opened first; its kind is judged once it is there.
        const int handle = dos_open(name, DosAccess::read);
        if (handle < 0)
            return fail(console, palmix_cannot_open, shown, {});
        FilePalette palette;
        int result = read_file_palette(handle, picture_kind(name), palette);
        if (result == 0)
            result = merge_palette(merge, palette);
        dos_close(handle);
        if (result != 0)
            return fail(console, result, shown, {});
        palettes.push_back(palette);
        console.print("     %s\n", shown.c_str());
    }

    console.line("");
    console.line("Writing merged palette to files...");
    std::vector<int> handles;
    for (const std::string& name : arguments) {
        const int handle = dos_open(name, DosAccess::read_write);
        if (handle < 0)
            return fail(console, palmix_cannot_open, tool_upper_case(name), handles, true);
        handles.push_back(handle);
    }
    for (std::size_t file = 0; file < arguments.size(); ++file) {
        const int handle = handles[file];
        if (write_file_palette(handle, palettes[file], merge.palette) != 0 || dos_close(handle) != 0) {
            handles.erase(handles.begin(), handles.begin() + static_cast<std::ptrdiff_t>(file) + 1);
            return fail(console, palmix_io_error, tool_upper_case(arguments[file]), handles, true);
        }
        console.print("     %s\n", tool_upper_case(arguments[file]).c_str());
    }
    return 0;
}
