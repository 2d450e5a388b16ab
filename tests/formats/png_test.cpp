// PNG files: the palette writer through the save geometry checked by the
// peers (pngcheck, ImageMagick, netpbm), the board's RGB file, the PLTE
// chunk of Load Palette and palmix, and the palette-file decoder.
#include "formats/png.h"

#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "platform/dos_files.h"
#include "tests/formats/peer_images.h"
#include "tests/formats/picture_testing.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using picture_testing::IndexPicture;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Each outside check needs its program: pngcheck for structure and checksums, convert for
// ImageMagick, pngtopnm and ppmtoppm for netpbm. If one is missing, the calling tests skip rather
// than fail.
bool have_peers()
{
    return testkit::have_program("pngcheck") && testkit::have_program("convert")
        && testkit::have_program("pngtopnm") && testkit::have_program("ppmtoppm");
}

// The picture the file must show: the area turned clockwise by a quarter
// per rotation step, centred in a file of file_width x file_height on index 0.
IndexPicture expected_file(const IndexPicture& area, int rotate, int file_width, int file_height)
{
    const bool quarter = rotate == rotate_90 || rotate == rotate_270;
    const int w = quarter ? area.height : area.width;
    const int h = quarter ? area.width : area.height;
    IndexPicture file = area;
    // A file size of 0 stands for the area's own size, since the larger of the two is taken.
    file.width = std::max(file_width, w);
    file.height = std::max(file_height, h);
    file.pixels.assign(static_cast<std::size_t>(file.width) * file.height, 0);
    // Integer division leaves an odd pixel on the right or at the bottom: 13 in 24 gives 5 columns
    // on the left and 6 on the right, and 6 in 19 gives 6 rows above and 7 below.
    const int left = (file.width - w) / 2;
    const int top = (file.height - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t index = 0;
            switch (rotate) {
            case rotate_none: index = area.at(x, y); break;
            // For each file pixel this looks up where it came from. In a 13 x 6 area the file's
            // top left pixel is area pixel (0, 5), the bottom left corner; for rotate_270 below it
            // is (12, 0), the top right.
            case rotate_90: index = area.at(y, area.height - 1 - x); break;
            case rotate_180: index = area.at(area.width - 1 - x, area.height - 1 - y); break;
            default: index = area.at(area.width - 1 - y, x); break;
            }
            file.pixels[static_cast<std::size_t>(top + y) * file.width + left + x] = index;
        }
    return file;
}

// The PLTE as pngcheck lists it ("   3:  ( 17, 40,200) = ...").
std::vector<RgbTriple> pngcheck_palette(const std::string& output)
{
    std::vector<RgbTriple> entries;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        int index = 0, r = 0, g = 0, b = 0;
        // sscanf returns 4 only for a line with an index and three numbers, and %d skips the
        // padding blanks. Taking just the index that comes next drops other lines that happen to
        // match and keeps entry i at position i.
        if (std::sscanf(line.c_str(), " %d: (%d,%d,%d)", &index, &r, &g, &b) == 4
            && index == static_cast<int>(entries.size()))
            entries.push_back(RgbTriple{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                        static_cast<std::uint8_t>(b)});
    }
    return entries;
}

// pngcheck finds no fault, and the picture both peers decode.
void expect_peers_decode(const std::string& png, const RgbPicture& expected, const std::string& header_text,
                         testkit::TempDir& dir)
{
    testkit::RunResult check = testkit::run_shell("pngcheck -v '" + png + "' 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find(header_text), std::string::npos) << check.output;
    EXPECT_EQ(peer_to_ppm(png, dir.file("im.ppm")), expected) << "ImageMagick";
    // read_ppm accepts only P6, while pngtopnm may write a bitmap or graymap, so ppmtoppm turns
    // its output into a PPM. A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_TRUE(run_peer("pngtopnm '" + png + "' | ppmtoppm > '" + dir.file("nb.ppm") + "'"));
    EXPECT_EQ(read_ppm(dir.file("nb.ppm")), expected) << "netpbm";
}

Bytes read_bytes(const std::string& path) { return testkit::read_file(path); }

} // namespace

// Runs 32 cases: four colour counts by four rotations by two file sizes. Each file is judged
// against expected_file, which works out the picture without the save geometry, so a mistake in
// the geometry can't hide in both.
TEST(PngWriter, PeersReadEveryDepthRotationAndSaveSizeExactly)
{
    if (!have_peers())
        GTEST_SKIP() << "pngcheck, ImageMagick or netpbm missing";
    testkit::TempDir dir;
    struct Case {
        int colors;
        int rotate;
        bool screen_size; // a 24 x 19 screen around the 13 x 6 area
        int depth;
    };
    std::vector<Case> cases;
    // The depth is the fewest bits that hold the indices: 16 colours need 4 bits, 256 need 8.
    for (auto [colors, depth] : {std::pair{2, 1}, std::pair{4, 2}, std::pair{16, 4}, std::pair{256, 8}})
        for (int rotate : {rotate_none, rotate_90, rotate_180, rotate_270})
            for (bool screen : {false, true})
                cases.push_back({colors, rotate, screen, depth});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colors) + " colours, rotation " + std::to_string(c.rotate)
                     + (c.screen_size ? ", screen size" : ", image size"));
        IndexPicture area = picture_testing::make_picture(13, 6, c.colors, 7 + c.colors);
        current_palette = area.palette;
        MemoryIndexRows rows = picture_testing::index_rows(area);
        SaveGeometry geometry;
        // The area, colours and rotation have to be in place before setup_save_geometry, which
        // works out the turned size, the pads and the row bytes from them.
        geometry.image = &rows;
        geometry.area = SaveArea{0, 0, 13, 6};
        geometry.colors = static_cast<std::int16_t>(c.colors);
        geometry.rotate_type = static_cast<std::int16_t>(c.rotate);
        // The turned area, 6 x 13, also fits a 24 x 19 screen, so the file keeps the screen size
        // in all four rotations.
        if (c.screen_size)
            setup_save_geometry(geometry, 24, 19, 13, 6);
        else
            setup_save_geometry(geometry, 13, 6, 13, 6);
        int result = -99;
        const std::string png = dir.file("ours.png");
        picture_testing::save_file(write_png, png, geometry, result);
        ASSERT_EQ(result, result_ok);

        IndexPicture expected =
            expected_file(area, c.rotate, c.screen_size ? 24 : 0, c.screen_size ? 19 : 0);
        const std::string header = std::to_string(expected.width) + " x " + std::to_string(expected.height)
            + " image, " + std::to_string(c.depth) + "-bit palette";
        expect_peers_decode(png, picture_testing::to_rgb(expected), header, dir);
        testkit::RunResult listing = testkit::run_shell("pngcheck -p '" + png + "' 2>&1");
        // Only the first c.colors entries belong in the file. Comparing whole vectors also checks
        // that the PLTE has no more and no fewer of them.
        EXPECT_EQ(pngcheck_palette(listing.output),
                  std::vector<RgbTriple>(area.palette.begin(), area.palette.begin() + c.colors));
    }
}

TEST(PngWriter, BoardPictureIsA24BitRgbFile)
{
    if (!have_peers())
        GTEST_SKIP() << "pngcheck, ImageMagick or netpbm missing";
    // Three board pixels of 24 bits (blue, green, red) a row.
    class Board final : public BufferImage {
    public:
        int buffer_width() const override { return 3; }
        int buffer_height() const override { return 2; }
        int buffer_pixel_format() const override { return buffer_pixels_24; }
        bool read_buffer_row(int row, std::uint8_t* out) override
        {
            // Board bytes come blue first: 0, 0, 255 is a red pixel and must reach the file as
            // 255, 0, 0. The second row has unequal values, where 1, 2, 3 has to become 3, 2, 1,
            // so a misplaced channel shows.
            const std::uint8_t rows[2][9] = {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {1, 2, 3, 40, 50, 60, 200, 210, 220}};
            std::copy_n(rows[row], 9, out);
            return true;
        }
    } board;
    testkit::TempDir dir;
    const std::string png = dir.file("board.png");
    int handle = dos_create(png);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(write_buffer_png(handle, board), result_ok);
    dos_close(handle);
    RgbPicture expected{3, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {3, 2, 1}, {60, 50, 40}, {220, 210, 200}}};
    expect_peers_decode(png, expected, "3 x 2 image, 24-bit RGB", dir);
}

TEST(PngWriter, FullDiskIsAnIoError)
{
    if (!testkit::FileSizeLimit::enforced())
        GTEST_SKIP() << "file sizes can't be limited here";
    testkit::TempDir dir;
    // 300 x 200 pixels of 256 colours are 60000 bytes before compression, and the palette alone
    // takes 768, so the file can't stay within the 2000 bytes allowed below.
    IndexPicture area = picture_testing::make_picture(300, 200, 256, 3);
    current_palette = area.palette;
    MemoryIndexRows rows = picture_testing::index_rows(area);
    SaveGeometry geometry;
    whole_image_geometry(geometry, rows, 256);
    int handle = dos_create(dir.file("full.png"));
    ASSERT_GE(handle, 0);
    {
        // The limit lives only in this block, so closing the file and clearing the directory run
        // without it.
        testkit::FileSizeLimit limit(2000);
        EXPECT_EQ(write_png(handle, geometry), result_io_error);
    }
    dos_close(handle);
}

TEST(PngPalette, ChunkIsFoundAndRewrittenWithItsCrc)
{
    IndexPicture picture = picture_testing::make_picture(9, 4, 16, 5);
    testkit::TempDir dir;
    Bytes file = picture_testing::save_picture(write_png, dir.file("p.png"), picture);
    MemorySource source(file);
    PngPaletteChunk chunk;
    ASSERT_EQ(read_png_palette_chunk(source, chunk), result_ok);
    EXPECT_EQ(chunk.entries, 16);
    EXPECT_EQ(chunk.bit_depth, 4);
    EXPECT_EQ(chunk.palette, picture.palette);
    // The offset points at the first colour byte; the four bytes before it are the chunk's type.
    const auto chunk_at = file.begin() + static_cast<std::ptrdiff_t>(chunk.offset);
    EXPECT_EQ(std::string(chunk_at - 4, chunk_at), "PLTE");

    // A new palette in place: pngcheck (which checks every CRC) still passes,
    // and the file shows the new colours.
    Palette changed = picture.palette;
    changed[3] = RgbTriple{1, 2, 3};
    Bytes patch = png_palette_chunk_bytes(changed, 16);
    // 16 colours of 3 bytes and a 4-byte CRC make 52 bytes. The chunk's length doesn't change, so
    // the patch lies exactly over the old colours and CRC and nothing behind them moves.
    ASSERT_EQ(patch.size(), 16u * 3 + 4);
    std::copy(patch.begin(), patch.end(), chunk_at);
    MemorySource again(file);
    ASSERT_EQ(read_png_palette_chunk(again, chunk), result_ok);
    EXPECT_EQ(chunk.palette, changed);
    if (testkit::have_program("pngcheck")) {
        testkit::write_file(dir.file("q.png"), file);
        EXPECT_EQ(testkit::run_shell("pngcheck -q '" + dir.file("q.png") + "'").status, 0);
    }
}

TEST(PngPalette, DamagedAndOtherFilesAreRefused)
{
    IndexPicture picture = picture_testing::make_picture(9, 4, 256, 5);
    testkit::TempDir dir;
    const Bytes good = picture_testing::save_picture(write_png, dir.file("p.png"), picture);
    MemorySource good_source(good);
    PngPaletteChunk found;
    ASSERT_EQ(read_png_palette_chunk(good_source, found), result_ok);
    const auto plte = static_cast<std::size_t>(found.offset);
    // Each case starts from its own copy of the good file, so the changes don't add up.
    auto with = [&](auto change) {
        Bytes bytes = good;
        change(bytes);
        return bytes;
    };
    // An RGB picture: the IHDR's colour type 2, its CRC made right again.
    Bytes rgb = with([](Bytes& b) { b[25] = 2; });
    // Byte 25 is the colour type in the IHDR. The CRC covers the chunk's type and its 13 data
    // bytes, 17 from offset 12, and is stored high byte first at 29 to 32. With the old CRC the
    // file would count as damaged, not as an unsupported type.
    const std::uint32_t crc = png_crc(rgb.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        rgb[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    struct Case {
        const char* name;
        Bytes bytes;
        int expected;
    };
    // plte is the offset of the first colour, and the chunk's length sits in the 4 bytes from plte
    // - 8. For 256 colours it is 768, 0x00000300: a last byte of 1 makes 769, which 3 doesn't
    // divide, and a first byte of 0xFF makes a length far beyond the file's end. Byte 20 belongs
    // to the height, and plte + 5 to the second colour.
    const std::vector<Case> cases = {
        {"no signature", with([](Bytes& b) { b[1] = 'Q'; }), result_invalid_image},
        {"header CRC wrong", with([](Bytes& b) { b[20] ^= 1; }), result_invalid_image},
        {"PLTE CRC wrong", with([&](Bytes& b) { b[plte + 5] ^= 1; }), result_invalid_image},
        {"cut inside the PLTE", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(plte) + 100),
         result_invalid_image},
        {"PLTE length not whole triples", with([&](Bytes& b) { b[plte - 5] = 1; }), result_invalid_image},
        {"huge chunk length", with([&](Bytes& b) { b[plte - 8] = 0xFF; }), result_invalid_image},
        {"RGB picture", rgb, result_unsupported_type},
        {"empty", {}, result_invalid_image},
    };
    for (const Case& c : cases) {
        MemorySource source(c.bytes);
        PngPaletteChunk chunk;
        EXPECT_EQ(read_png_palette_chunk(source, chunk), c.expected) << c.name;
    }
}

TEST(PngPalette, LoadPaletteTakesTheDisplaysCountOnly)
{
    testkit::TempDir dir;
    IndexPicture sixteen = picture_testing::make_picture(5, 3, 16, 2);
    picture_testing::save_picture(write_png, dir.file("p16.png"), sixteen);
    IndexPicture two = picture_testing::make_picture(5, 3, 2, 4);
    picture_testing::save_picture(write_png, dir.file("p2.png"), two);
    Palette before{};
    // Entry 20 is a marker beyond a 16-colour palette: it must survive the load.
    before[20] = RgbTriple{9, 9, 9};
    Palette loaded = before;
    ASSERT_EQ(read_png_palette(dir.file("p16.png"), 16, loaded), result_ok);
    EXPECT_TRUE(std::equal(sixteen.palette.begin(), sixteen.palette.begin() + 16, loaded.begin()));
    EXPECT_EQ(loaded[20], before[20]);
    loaded = before;
    ASSERT_EQ(read_png_palette(dir.file("p2.png"), 2, loaded), result_ok);
    EXPECT_EQ(loaded[1], two.palette[1]);

    testkit::write_file(dir.file("text.png"), Bytes{'n', 'o', 't'});
    struct Case {
        const char* file;
        int display;
        int expected;
    };
    // Whatever the reason for the refusal, the palette passed in must come out as it went in, so a
    // failed load can't leave it half changed.
    for (Case c : {Case{"p16.png", 256, result_palette_mismatch}, Case{"p2.png", 16, result_palette_mismatch},
                   Case{"text.png", 16, result_no_palette}, Case{"missing.png", 16, result_cannot_open}}) {
        loaded = before;
        EXPECT_EQ(read_png_palette(dir.file(c.file), c.display, loaded), c.expected) << c.file;
        EXPECT_EQ(loaded, before) << c.file;
    }
}

TEST(PngDecoder, OursAndPeersPaletteFilesDecodeAsThePeersShowThem)
{
    if (!testkit::have_program("convert"))
        GTEST_SKIP() << "ImageMagick missing";
    testkit::TempDir dir;
    struct Case {
        const char* name;
        std::string command; // makes x.png
        int colors;
        bool check_colors;
    };
    const std::string x = "'" + dir.file("x.png") + "'";
    // The fixed seed asks for the same plasma on each run. 23 pixels fill no whole number of bytes
    // at 1, 2 or 4 bits, so those rows end in padding bits.
    const std::string plasma = "convert -seed 5 -size 23x9 plasma:fractal ";
    const std::vector<Case> cases = {
        {"1 bit", plasma + "-colors 2 -define png:bit-depth=1 PNG8:" + x, 2, false},
        {"2 bits", plasma + "-colors 4 -define png:bit-depth=2 PNG8:" + x, 4, false},
        {"4 bits interlaced", plasma + "-colors 16 -interlace PNG -define png:bit-depth=4 PNG8:" + x, 16, false},
        {"8 bits", plasma + "-colors 200 PNG8:" + x, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run_peer(c.command));
        Bytes file = read_bytes(dir.file("x.png"));
        MemorySource source(file);
        picture_testing::PictureSink sink;
        ASSERT_EQ(decode_png_palette(source, sink), result_ok);
        // -colors sets an upper bound and ImageMagick may use fewer, so the count can't be
        // compared for equality.
        EXPECT_LE(sink.picture.colors, c.colors);
        EXPECT_EQ(picture_testing::to_rgb(sink.picture), peer_to_ppm(dir.file("x.png"), dir.file("x.ppm")));
    }
    // Our own files of each depth come back index for index.
    for (int colors : {2, 4, 16, 256}) {
        // A width of 17 leaves the last byte of a row partly filled below 8 bits: at 1 bit, 17
        // pixels take 3 bytes.
        IndexPicture picture = picture_testing::make_picture(17, 5, colors, 9);
        Bytes file = picture_testing::save_picture(write_png, dir.file("o.png"), picture);
        MemorySource source(file);
        picture_testing::PictureSink sink;
        ASSERT_EQ(decode_png_palette(source, sink), result_ok) << colors;
        EXPECT_EQ(sink.picture.colors, colors);
        EXPECT_EQ(sink.picture.pixels, picture.pixels) << colors;
        EXPECT_EQ(sink.picture.palette, picture.palette) << colors;
    }
}

TEST(PngDecoder, OtherAndDamagedFilesGiveTheirCodes)
{
    testkit::TempDir dir;
    IndexPicture picture = picture_testing::make_picture(40, 30, 256, 9);
    const Bytes good = picture_testing::save_picture(write_png, dir.file("o.png"), picture);
    struct Case {
        const char* name;
        Bytes bytes;
        int expected;
    };
    // The IEND chunk takes the last 12 bytes and the CRC before it 4, so losing 200 bytes cuts
    // into the image data. A file that ends early and a damaged one have different codes.
    std::vector<Case> cases = {
        {"no PNG", Bytes{'G', 'I', 'F', '8', '7', 'a', 0, 0, 0}, decode_unknown_type},
        {"cut in the image data", Bytes(good.begin(), good.end() - 200), decode_data_ended},
    };
    Bytes damaged = good;
    // XOR with 0x55 changes the byte whatever it was, and the file keeps its length, so the data
    // doesn't end early here.
    damaged[damaged.size() - 100] ^= 0x55; // the IDAT's CRC no longer holds
    cases.push_back({"damaged data", damaged, result_invalid_image});
    // The other cases need no outside program, so only the RGB one depends on ImageMagick.
    if (testkit::have_program("convert")) {
        ASSERT_TRUE(run_peer("convert -size 4x3 gradient: PNG24:'" + dir.file("rgb.png") + "'"));
        cases.push_back({"RGB picture", read_bytes(dir.file("rgb.png")), decode_unsupported});
    }
    for (const Case& c : cases) {
        MemorySource source(c.bytes);
        picture_testing::PictureSink sink;
        EXPECT_EQ(decode_png_palette(source, sink), c.expected) << c.name;
    }
}
