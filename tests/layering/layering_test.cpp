// The layers only look down: platform/ includes nothing of the program above
// it; no production code outside platform/ includes SDL or the host's POSIX
// headers (tests and benchmarks may use the host); only platform/devices
// includes SDL; only formats/ includes the image libraries (libpng,
// libjpeg, libtiff); the file formats know nothing of the window library
// (formats/ includes nothing of ui/); the window library, the palette editor
// and the capture layer know nothing of the program (ui/, palette/ and
// capture/ include nothing of app/). The whole source tree is scanned, so a
// new directory is covered the day it appears.
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Top-level directories that are not the program's own code.
bool outside_the_program(const std::string& top)
{
    return top == "tests" || top == "bench" || top == "scripts" || top == "demo" || top.starts_with("build")
           || top.starts_with(".");
}

bool source_file(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".cc" || extension == ".c";
}

bool host_header(const std::string& header)
{
    static const char* const names[] = {"unistd.h", "fcntl.h", "dirent.h", "termios.h", "pthread.h",
                                        "poll.h",   "dlfcn.h", "glob.h",   "fnmatch.h", "pwd.h", "spawn.h"};
    return header.starts_with("sys/") || std::find(std::begin(names), std::end(names), header) != std::end(names);
}

bool sdl_header(const std::string& header) { return header.starts_with("SDL"); }

// The image libraries' headers, named with angle brackets (our own
// formats/tiff.h is quoted with its path).
bool image_library_header(const std::string& header, bool quoted)
{
    static const char* const names[] = {"png.h",   "pngconf.h", "jpeglib.h", "jerror.h",   "jconfig.h",
                                        "jmorecfg.h", "tiffio.h", "tiff.h",   "tiffconf.h", "tiffvers.h"};
    return !quoted && std::find(std::begin(names), std::end(names), header) != std::end(names);
}

// The program's own headers are included with quotes and their path in the
// tree; every one outside platform/ belongs to a layer above it.
bool program_header(const std::string& header, bool quoted)
{
    return quoted && !header.starts_with("platform/");
}

// The header an #include line names and whether it is quoted; false for any
// other line. Read by hand: GCC 12 warns falsely inside std::regex at -O2.
bool include_line(const std::string& line, std::string& header, bool& quoted)
{
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return false;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return false;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '<' && line[at] != '"'))
        return false;
    quoted = line[at] == '"';
    const std::size_t end = line.find(quoted ? '"' : '>', at + 1);
    if (end == std::string::npos || end == at + 1)
        return false;
    header = line.substr(at + 1, end - at - 1);
    return true;
}

// Every include that breaks a rule, as "path: header", for the tree at root.
std::vector<std::string> layering_faults(const fs::path& root)
{
    std::vector<std::string> faults;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        const std::string top = relative.begin()->string();
        if (it->is_directory()) {
            if (it.depth() == 0 && (top.starts_with("build") || top.starts_with(".")))
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !source_file(it->path()))
            continue;
        const std::string name = relative.generic_string();
        const bool in_platform = top == "platform";
        const bool in_devices = name.starts_with("platform/devices/");
        const bool in_formats = top == "formats";
        const bool below_the_program = top == "ui" || top == "palette" || top == "capture";
        const bool production = !in_platform && !outside_the_program(top);
        std::ifstream file(it->path());
        std::string line;
        std::string header;
        bool quoted = false;
        while (std::getline(file, line)) {
            if (!include_line(line, header, quoted))
                continue;
            if ((in_platform && program_header(header, quoted)) || (production && host_header(header))
                || (!in_devices && sdl_header(header)) || (!in_formats && image_library_header(header, quoted))
                || (in_formats && quoted && header.starts_with("ui/"))
                || (below_the_program && quoted && header.starts_with("app/")))
                faults.push_back(name + ": " + header);
        }
    }
    std::sort(faults.begin(), faults.end());
    return faults;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

TEST(Layering, TheScanFindsEachKindOfFault)
{
    testkit::TempDir dir;
    auto write = [&](const std::string& name, const std::string& text) {
        const fs::path path = dir.path() / name;
        fs::create_directories(path.parent_path());
        testkit::write_text(path.string(), text);
    };
    write("platform/dos_files.cpp", "#include \"platform/dos_files.h\"\n#include <unistd.h>\n");
    write("platform/devices/screen.cpp", "#include <SDL.h>\n");
    write("platform/boards/picture.cpp", "#  include \"formats/targa.h\"\n");
    write("engine/mapping.cpp", "#include <vector>\n#include <sys/stat.h>\n");
    write("palette/editor.h", "#include \"ui/menu.h\"\n#include <dirent.h>\n");
    write("tools/setup/setup.cpp", "#include <SDL2/SDL.h>\n");
    write("tests/vmm/vmm_test.cpp", "#include <unistd.h>\n#include <SDL.h>\n");
    write("bench/vmm/vmm_bench.cpp", "#include <fcntl.h>\n");
    write("build-asan/generated.cpp", "#include <SDL.h>\n");
    write("README.md", "#include <unistd.h>\n");
    write("formats/photo.cpp", "#include \"formats/tiff.h\"\n#include <png.h>\n#include <tiffio.h>\n");
    write("graphics/picture.cpp", "#include <jpeglib.h>\n");
    write("ui/tiff_view.cpp", "#include \"formats/tiff.h\"\n");
    write("formats/save_geometry.h", "#include \"formats/file_types.h\"\n#include \"ui/file_selector.h\"\n");
    write("ui/menu.cpp", "#include \"ui/ui.h\"\n#include \"app/program_state.h\"\n");
    write("palette/editor_model.cpp", "#include \"app/config_file.h\"\n");
    write("capture/fb_setup.cpp", "#include \"app/messages.h\"\n");
    write("app/menus.cpp", "#include \"app/menu_commands.h\"\n#include \"ui/ui.h\"\n");
    EXPECT_EQ(joined(layering_faults(dir.path())), "capture/fb_setup.cpp: app/messages.h\n"
                                                   "engine/mapping.cpp: sys/stat.h\n"
                                                   "formats/save_geometry.h: ui/file_selector.h\n"
                                                   "graphics/picture.cpp: jpeglib.h\n"
                                                   "palette/editor.h: dirent.h\n"
                                                   "palette/editor_model.cpp: app/config_file.h\n"
                                                   "platform/boards/picture.cpp: formats/targa.h\n"
                                                   "tests/vmm/vmm_test.cpp: SDL.h\n"
                                                   "tools/setup/setup.cpp: SDL2/SDL.h\n"
                                                   "ui/menu.cpp: app/program_state.h\n");
}

TEST(Layering, TheTreeKeepsItsLayers)
{
    const fs::path source = NUVEK_SOURCE_DIR;
    // The scan must see the tree, or an empty answer proves nothing.
    ASSERT_TRUE(fs::exists(source / "platform" / "devices" / "screen.cpp"));
    EXPECT_EQ(joined(layering_faults(source)), "");
}

} // namespace
