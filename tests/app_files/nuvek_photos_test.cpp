// nuvek run headless on PNG and JPEG photographs and on the TIFF files only
// libtiff reads, chosen as a user chooses them: through the file selector's
// type list or as the picture named on the command line. Each one reduces
// and saves to the same bytes as its TARGA twin, the same pixels as the peer
// programs decode them, loaded in the same run with the same options.
#include "tests/app/plain_targa.h"
#include "tests/app_files/selector_runs.h"
#include "tests/formats/peer_images.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string start = "key Enter\n"; // ends the About window
const std::string quit = "key Ctrl-X\n";

// Places in the load-image type list.
constexpr int list_tga = 0, list_tiff_rgb = 4, list_png = 5, list_jpeg = 6;

Bytes targa_of(const RgbPicture& picture)
{
    Bytes bgr;
    for (const RgbTriple& p : picture.pixels)
        bgr.insert(bgr.end(), {p.blue, p.green, p.red});
    return plain_targa(picture.width, picture.height, 3, bgr);
}

// Load a file of the list's type, save what it reduced to as PCX.
std::string load_and_save(int list_place, const std::string& name, const std::string& saved)
{
    return choose("Alt-L", true, list_place, name, true) + choose("Alt-S", false, 0, saved);
}

class NuvekPhotos : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* peer : {"convert", "djpeg", "tiffcp"})
            if (!testkit::have_program(peer))
                GTEST_SKIP() << peer << " is not installed";
        configure(dir, 0, 0);
    }

    bool peer(const std::string& command) { return run_peer("cd '" + dir.path().string() + "' && " + command); }

    // The file's pixels as its peer decodes them, written as a TARGA file:
    // djpeg at its defaults for JPEG; ImageMagick's 16-bit decode for the
    // rest, rounded to 8 bits with any alpha composed over black.
    bool write_twin(const std::string& name, int width, int height, const std::string& twin)
    {
        const std::string scratch = dir.file(twin + ".peer");
        RgbPicture picture;
        if (name.find(".JP") == std::string::npos)
            picture = peer_over_black(dir.file(name), scratch, width, height);
        else if (peer("djpeg '" + name + "' > '" + scratch + "'"))
            picture = read_ppm(scratch);
        EXPECT_EQ(picture.pixels.size(), std::size_t(width) * height) << name;
        testkit::write_file(dir.file(twin), targa_of(picture));
        return picture.pixels.size() == std::size_t(width) * height;
    }

    Bytes saved(const std::string& name) const { return testkit::read_file(dir.file(name)); }

    testkit::TempDir dir;
};

TEST_F(NuvekPhotos, EachKindChosenInTheTypeListSavesAsItsTargaTwin)
{
    // A plasma of 16-bit channels, so the 16-bit files hold more than 8 bits.
    ASSERT_TRUE(peer("convert -seed 5 -size 61x37 plasma:fractal -depth 16 in.ppm"
                     " && convert in.ppm -depth 8 -compress none plain.tif"
                     " && convert in.ppm -depth 16 -compress none plain16.tif"));
    struct Case {
        const char* file;
        const char* command;
        int list_place;
    };
    const Case cases[] = {
        {"RGB8.PNG", "convert in.ppm -depth 8 PNG24:RGB8.PNG", list_png},
        {"RGB16.PNG", "convert in.ppm -depth 16 PNG48:RGB16.PNG", list_png},
        {"INTER.PNG", "convert in.ppm -depth 8 -interlace PNG PNG24:INTER.PNG", list_png},
        {"ALPHA8.PNG", "convert in.ppm -depth 8 -alpha set -channel A -fx '(i%5)/4' +channel PNG32:ALPHA8.PNG",
         list_png},
        {"ALPHA16.PNG", "convert in.ppm -alpha set -channel A -fx 'j/36' +channel -depth 16 PNG64:ALPHA16.PNG",
         list_png},
        {"BASE.JPG", "convert in.ppm -depth 8 -quality 85 BASE.JPG", list_jpeg},
        {"PROG.JPEG", "convert in.ppm -depth 8 -quality 90 -interlace JPEG PROG.JPEG", list_jpeg},
        {"LZW.TIF", "tiffcp -c lzw:2 plain.tif LZW.TIF", list_tiff_rgb},
        {"ZIP.TIF", "tiffcp -c zip plain.tif ZIP.TIF", list_tiff_rgb},
        {"PACKBITS.TIF", "tiffcp -c packbits plain.tif PACKBITS.TIF", list_tiff_rgb},
        {"MM.TIF", "tiffcp -B -c lzw plain.tif MM.TIF", list_tiff_rgb},
        {"TILED.TIF", "tiffcp -t -w 16 -l 16 plain.tif TILED.TIF", list_tiff_rgb},
        {"PLANAR.TIF", "tiffcp -p separate plain.tif PLANAR.TIF", list_tiff_rgb},
        {"SIXTEEN.TIF", "tiffcp -B -c zip plain16.tif SIXTEEN.TIF", list_tiff_rgb},
    };
    std::string script = start;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ASSERT_TRUE(peer(c.command)) << c.file;
        const std::string twin = "T" + std::to_string(i) + ".TGA";
        ASSERT_TRUE(write_twin(c.file, 61, 37, twin));
        script += load_and_save(c.list_place, c.file, "P" + std::to_string(i) + ".PCX");
        script += load_and_save(list_tga, twin, "T" + std::to_string(i) + ".PCX");
    }
    const NuvekRun run = run_nuvek(dir, script + quit);
    ASSERT_FALSE(has_error(run)) << trace_text(run);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        const Bytes photo = saved("P" + std::to_string(i) + ".PCX");
        ASSERT_GT(photo.size(), 128u + 769u);
        EXPECT_TRUE(photo == saved("T" + std::to_string(i) + ".PCX"));
    }
}

} // namespace
