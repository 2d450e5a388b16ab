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
#include <map>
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
        {"PLANTILE.TIF", "tiffcp -p separate -t -w 16 -l 16 plain.tif PLANTILE.TIF", list_tiff_rgb},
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

TEST_F(NuvekPhotos, PhotographNamedOnTheCommandLineLoadsAsIfChosen)
{
    ASSERT_TRUE(peer("convert -seed 7 -size 64x48 plasma:fractal -depth 8 in.ppm"
                     " && convert in.ppm -quality 90 photo.jpg && convert in.ppm PNG24:picture.png"));
    const Bytes jpeg = testkit::read_file(dir.file("photo.jpg"));
    const Bytes png = testkit::read_file(dir.file("picture.png"));
    testkit::write_file(dir.file("cut.jpg"), Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2)));
    testkit::write_file(dir.file("cut.png"), Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)));
    Bytes header = png;
    header.at(30) ^= 0xFF; // the header's checksum fails
    testkit::write_file(dir.file("header.png"), header);
    struct Case {
        const char* argument;
        const char* saved; // the offered save name, or nullptr when the load fails
    };
    const Case cases[] = {
        {"photo.jpg", "photo.pcx"}, {"picture.png", "picture.pcx"}, {"cut.jpg", nullptr},
        {"cut.png", nullptr},       {"header.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const std::string photo = c.argument;
        const std::string source = photo.ends_with(".jpg") ? "photo.jpg" : "picture.png";
        ASSERT_TRUE(write_twin(source, 64, 48, "TWIN.TGA"));
        // Save as with the offered name, or OK for the error window; then
        // the program goes on: the twin loads and saves.
        const std::string script = start + (c.saved ? "key Alt-S\nkey Enter\n" : "key Enter\n")
            + load_and_save(list_tga, "TWIN.TGA", "TWIN.PCX") + quit;
        const NuvekRun run = run_nuvek(dir, script, {photo});
        EXPECT_EQ(run.result.status, 0) << trace_text(run);
        std::vector<std::string> expected = {"command: Load image argument"};
        expected.push_back(c.saved ? "command: Save as" : "error window: -10");
        expected.insert(expected.end(), {"command: Load image", "command: Save as"});
        EXPECT_EQ(run.trace, expected) << trace_text(run);
        const Bytes twin = saved("TWIN.PCX");
        ASSERT_GT(twin.size(), 128u + 769u);
        if (c.saved) {
            EXPECT_TRUE(saved(c.saved) == twin);
        }
        std::filesystem::remove(dir.file("TWIN.PCX"));
    }
}

TEST_F(NuvekPhotos, LargePhotographGoesThroughSwapFilesAsItsTwinDoes)
{
    // 1600 x 1200: 5.76 MB of rows, with 3 MB of memory and 2 MB of EMS.
    ASSERT_TRUE(peer("convert -seed 3 -size 1600x1200 plasma:fractal -quality 85 BIG.JPG"));
    ASSERT_TRUE(write_twin("BIG.JPG", 1600, 1200, "TWIN.TGA"));
    std::filesystem::create_directory(dir.file("tmp"));
    std::map<std::string, std::string> environment = {
        {"NUVEK_MEMORY", "3M"}, {"NUVEK_EMS_PAGES", "128"}, {"TMPDIR", dir.file("tmp")}};
    const NuvekRun run = run_nuvek(dir, start + load_and_save(list_jpeg, "BIG.JPG", "BIG.PCX")
                                            + load_and_save(list_tga, "TWIN.TGA", "TWIN.PCX") + quit,
                                   {}, environment);
    ASSERT_FALSE(has_error(run)) << trace_text(run);
    EXPECT_EQ(run.result.status, 0) << trace_text(run);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp"))) << "a swap file outlived the run";
    const Bytes photo = saved("BIG.PCX");
    ASSERT_GT(photo.size(), 128u + 769u);
    EXPECT_TRUE(photo == saved("TWIN.PCX"));

    // Without room for swap files the same load runs out of memory
    // ("Out of memory error."), and leaves no swap file either.
    environment["NUVEK_SWAP_FREE"] = "0";
    const NuvekRun cramped = run_nuvek(dir, start + choose("Alt-L", true, list_jpeg, "BIG.JPG", true) + "key Enter\n"
                                               + quit, {}, environment);
    EXPECT_EQ(cramped.trace, (std::vector<std::string>{"command: Load image", "error window: -2"}))
        << trace_text(cramped);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp"))) << "a swap file outlived the run";
}

TEST_F(NuvekPhotos, LoadPaletteFromPicturesTheRunSaved)
{
    // A's reduction saved as PCX, GIF and palette TIFF, the TIFF also in
    // Motorola order by tiffcp; each is then chosen for "Load Palette from
    // picture" and the photograph B reloaded and saved with it.
    ASSERT_TRUE(peer("convert -seed 5 -size 64x48 plasma:fractal -depth 8 a.ppm"
                     " && convert -seed 9 -size 50x40 plasma:fractal PNG24:B.PNG"));
    testkit::write_file(dir.file("A.TGA"), targa_of(read_ppm(dir.file("a.ppm"))));
    constexpr int save_pcx = 0, save_tiff = 1, save_gif = 3;
    const std::string saves = start + choose("Alt-L", true, list_tga, "A.TGA", true)
        + choose("Alt-S", false, save_pcx, "A.PCX", true) + choose("Alt-S", false, save_gif, "A.GIF", true)
        + choose("Alt-S", false, save_tiff, "A.TIF", true) + quit;
    NuvekRun run = run_nuvek(dir, saves);
    ASSERT_FALSE(has_error(run)) << trace_text(run);
    ASSERT_TRUE(peer("tiffcp -B A.TIF MM.TIF"));

    struct Source {
        const char* file;
        int list_place; // in the load-palette list
    };
    constexpr Source sources[] = {{"A.PCX", 0}, {"A.GIF", 2}, {"A.TIF", 1}, {"MM.TIF", 1}};
    std::string script = start + choose("Alt-L", true, list_png, "B.PNG", true) + choose("Alt-S", false, 0, "B.PCX", true);
    std::vector<std::string> expected = {"command: Load image", "command: Save as"};
    for (std::size_t i = 0; i < std::size(sources); ++i) {
        // "L" chooses the method, which opens the Load Palette selector.
        script += choose("Alt-R L", true, sources[i].list_place, sources[i].file, true);
        script += "key Ctrl-L\n" + choose("Alt-S", false, 0, "OUT" + std::to_string(i) + ".PCX");
        expected.insert(expected.end(), {"command: Reduction Method", "command: Reload current", "command: Save as"});
    }
    run = run_nuvek(dir, script + quit);
    EXPECT_EQ(run.trace, expected) << trace_text(run);

    // The palette is the last 768 bytes of a PCX file.
    auto palette = [](const Bytes& pcx) { return Bytes(pcx.end() - std::min<std::ptrdiff_t>(768, std::ssize(pcx)), pcx.end()); };
    const Bytes source = saved("A.PCX");
    ASSERT_GT(source.size(), 128u + 769u);
    EXPECT_NE(palette(saved("B.PCX")), palette(source)) << "B's own palette is no test";
    for (std::size_t i = 0; i < std::size(sources); ++i) {
        SCOPED_TRACE(sources[i].file);
        const Bytes out = saved("OUT" + std::to_string(i) + ".PCX");
        ASSERT_GT(out.size(), 128u + 769u);
        EXPECT_TRUE(palette(out) == palette(source));
        // The same palette over the same picture: the same file.
        EXPECT_TRUE(out == saved("OUT0.PCX"));
    }
}
