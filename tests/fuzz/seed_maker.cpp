// Writes small valid files of our own formats as starting points for the
// fuzz harnesses: seed_maker DIRECTORY makes DIRECTORY/<harness>/<file>.
#include "formats/gif.h"
#include "formats/pic.h"
#include "formats/png.h"
#include "formats/save_geometry.h"
#include "formats/targa.h"
#include "formats/tiff.h"
#include "formats/vmg.h"
#include "platform/dos_files.h"
#include "tests/tools/microtek_file.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// An image computed on demand: one row buffer is refilled for each request, so a pointer from
// index_row holds its row only until the next call. A pixel depends only on its column and row, so
// rows may be asked for in any order and more than once.
class PatternRows final : public IndexRows {
public:
    PatternRows(int width, int height, int colors) : width_(width), row_(static_cast<std::size_t>(width))
    {
        (void)height;
        colors_ = colors;
    }
    const std::uint8_t* index_row(std::int32_t row) override
    {
        // The remainder keeps every index below the colour count, and x / 3 makes runs of three
        // equal pixels. With 16 colours, row 3 and x 6 give (2 * 7 + 3 * 5) % 16 = 13, the same as
        // x 7 and 8.
        for (int x = 0; x < width_; ++x)
            row_[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(((x / 3) * 7 + row * 5) % colors_);
        return row_.data();
    }

private:
    int width_;
    int colors_ = 256;
    std::vector<std::uint8_t> row_;
};

using Writer = int (*)(int, SaveGeometry&);

// Writes one seed through the given writer and returns false when the file can't be created or the
// writer returns non-zero. Width and height must fit in 16 signed bits, as the casts below narrow
// them.
bool make(const std::filesystem::path& path, Writer writer, int width, int height, int colors)
{
    PatternRows rows(width, height, colors);
    SaveGeometry geometry;
    // The geometry only points at rows, so both stay local here until the writer has returned.
    geometry.image = &rows;
    geometry.area = SaveArea{0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
    geometry.colors = static_cast<std::int16_t>(colors);
    setup_save_geometry(geometry, width + 2, height + 1, width, height);
    // The palette is a global that is filled before the writer runs. All 256 entries are set even
    // for fewer colours; the third component wraps at 256, so entry 100 gets 300 - 256 = 44.
    for (int i = 0; i < 256; ++i)
        current_palette[i] = RgbTriple{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                       static_cast<std::uint8_t>(i * 3)};
    int handle = dos_create(path.string());
    if (handle < 0)
        return false;
    int result = writer(handle, geometry);
    dos_close(handle);
    return result == 0;
}

// A Microtek scanner file of width x height, its planes a pattern.
bool make_microtek(const std::filesystem::path& path, int width, int height)
{
    tool_fixtures::MicrotekFile f;
    f.width = width;
    f.height = height;
    // One byte for each pixel in each of three planes, wrapping at 256: a 7 x 3 picture takes 63
    // bytes, the last being 62 * 7 = 434, stored as 178.
    for (int i = 0; i < 3 * width * height; ++i)
        f.planes.push_back(static_cast<std::uint8_t>(i * 7));
    const std::vector<std::uint8_t> file = tool_fixtures::microtek_bytes(f);
    int handle = dos_create(path.string());
    if (handle < 0)
        return false;
    bool written = dos_write_exact(handle, file.data(), file.size());
    // The close stands first so that the handle is released even after a failed write; a failure
    // of either makes the result false.
    return dos_close(handle) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: seed_maker directory\n");
        return 1;
    }
    const std::filesystem::path out = argv[1];
    struct Seed { const char* harness; const char* name; Writer writer; int width, height, colors; };
    const Seed seeds[] = {
        {"gif_lzw", "ours256.gif", write_gif, 21, 9, 256},
        {"gif_lzw", "ours16.gif", write_gif, 5, 4, 16},
        {"pic", "ours256.pic", write_pic, 17, 6, 256},
        {"pic", "ours16.pic", write_pic, 19, 5, 16},
        {"vmg", "ours256.vmg", write_vmg, 6, 3, 256},
        {"vmg", "ours16.vmg", write_vmg, 11, 4, 16},
        {"tiff", "ours256.tif", write_tiff, 9, 4, 256},
        {"tiff", "ours16.tif", write_tiff, 7, 5, 16},
        {"tiff", "oursrgb.tif", write_tiff_rgb, 5, 3, 256},
        {"source_load", "oursrgb.tif", write_tiff_rgb, 6, 4, 256},
        {"png_palette", "ours256.png", write_png, 13, 5, 256},
        {"png_palette", "ours16.png", write_png, 9, 4, 16},
        {"png_palette", "ours2.png", write_png, 17, 3, 2},
    };
    // True-colour TARGA files of each depth, plain and packed, for the
    // readers of the program and the tools; the colour-mapped packed one for
    // tgaplain.
    const Writer targa_writers[] = {
        [](int h, SaveGeometry& g) { return write_targa(h, g, Targa16, false); },
        [](int h, SaveGeometry& g) { return write_targa(h, g, Targa24, false); },
        [](int h, SaveGeometry& g) { return write_targa(h, g, Targa32, false); },
        [](int h, SaveGeometry& g) { return write_targa(h, g, Targa16, true); },
        [](int h, SaveGeometry& g) { return write_targa(h, g, Targa24, true); },
        [](int h, SaveGeometry& g) { return write_targa(h, g, ColorMapped, true); },
    };
    bool ok = true;
    for (const Seed& seed : seeds) {
        std::filesystem::create_directories(out / seed.harness);
        // make stands before ok so that the remaining seeds are still written after one fails,
        // while ok remembers the failure for the exit code.
        ok = make(out / seed.harness / seed.name, seed.writer, seed.width, seed.height, seed.colors) && ok;
    }
    for (const char* harness : {"targa", "source_load", "nuvekq_input", "tgafit_input", "tgaplain_input"}) {
        std::filesystem::create_directories(out / harness);
        // Numbering restarts in each directory, so all five get the same ours0.tga to ours5.tga,
        // numbered in the order of targa_writers.
        int n = 0;
        for (Writer writer : targa_writers)
            ok = make(out / harness / ("ours" + std::to_string(n++) + ".tga"), writer, 13, 6, 256) && ok;
    }
    std::filesystem::create_directories(out / "scanconv_input");
    ok = make_microtek(out / "scanconv_input" / "microtek.tif", 7, 3) && ok;
    return ok ? 0 : 1;
}
