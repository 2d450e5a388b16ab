// palmix: gives several palette pictures one common palette. The entries
// each file uses (those that are not black) are merged, provided no two
// files give the same entry different colours, and the merged palette is
// written back into every file in place; the pixel data is not touched.
//
//   palmix filenames...
//
// Every file is read and checked, and then opened for writing, before the
// first one is changed, so an error leaves no file half-merged.
#include "platform/dos_files.h"
#include "tools/common/tool_names.h"
#include "tools/palmerge/palette_files.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// give_reason: the host refused to open or write a file for writing, and says why.
[[noreturn]] void fail(int code, const std::string& name, const std::vector<int>& open_files, bool give_reason = false)
{
    for (int handle : open_files)
        dos_close(handle);
    switch (code) {
    case palmix_cannot_open: std::printf("Could not open %s\n", name.c_str()); break;
    case palmix_different_size: std::printf("Different size palette found in file %s\n", name.c_str()); break;
    case palmix_unknown_type: std::printf("Don't know the type of file %s\n", name.c_str()); break;
    case palmix_conflict: std::puts("Cannot merge palettes due to conflicts."); break;
    default: std::printf("Unknown error while processing file %s\n", name.c_str()); break;
    }
    if (give_reason)
        print_failure_reason();
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    print_tool_banner("PALMIX", "palette merge tool");
    if (argc < 2) {
        std::puts("Usage: palmix filenames...");
        std::puts("");
        std::puts("Supported input file types are: PCX, GIF, TIF, PIC, and VMG.");
        return 1;
    }

    std::puts("Reading palettes...");
    PaletteMerge merge;
    std::vector<FilePalette> palettes;
    for (int i = 1; i < argc; ++i) {
        const std::string shown = tool_upper_case(argv[i]);
        // The file is opened first; its kind is judged once it is there.
        const int handle = dos_open(argv[i], DosAccess::read);
        if (handle < 0)
            fail(palmix_cannot_open, shown, {});
        FilePalette palette;
        int result = read_file_palette(handle, picture_kind(argv[i]), palette);
        if (result == 0)
            result = merge_palette(merge, palette);
        dos_close(handle);
        if (result != 0)
            fail(result, shown, {});
        palettes.push_back(palette);
        std::printf("     %s\n", shown.c_str());
    }

    std::puts("");
    std::puts("Writing merged palette to files...");
    std::vector<int> handles;
    for (int i = 1; i < argc; ++i) {
        const int handle = dos_open(argv[i], DosAccess::read_write);
        if (handle < 0)
            fail(palmix_cannot_open, tool_upper_case(argv[i]), handles, true);
        handles.push_back(handle);
    }
    for (int i = 1; i < argc; ++i) {
        const std::size_t file = static_cast<std::size_t>(i - 1);
        const int handle = handles[file];
        if (write_file_palette(handle, palettes[file], merge.palette) != 0 || dos_close(handle) != 0) {
            handles.erase(handles.begin(), handles.begin() + static_cast<std::ptrdiff_t>(file) + 1);
            fail(palmix_io_error, tool_upper_case(argv[i]), handles, true);
        }
        std::printf("     %s\n", tool_upper_case(argv[i]).c_str());
    }
    return 0;
}
