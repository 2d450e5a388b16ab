// PNG and JPEG photographs as loaded images, against the pixels the peers
// decode (ImageMagick for PNG, libjpeg-turbo's djpeg for JPEG).
#include "formats/file_dispatch.h"
#include "formats/format_codes.h"
#include "formats/photo.h"
#include "tests/formats/peer_images.h"
#include "tests/testkit/recording_status.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The loaded rows, in TARGA order blue, green, red, as an RGB picture.
RgbPicture loaded_picture(SourceImage& image)
{
    RgbPicture picture{image.width(), image.height(), {}};
    Bytes row(static_cast<std::size_t>(image.row_bytes()));
    for (int y = 0; y < image.height(); ++y) {
        // A failed row is reported but does not stop the loop, so the picture still gets its full
        // number of pixels and the later comparison stays meaningful.
        EXPECT_EQ(read_source_row(image, y, row.data()), result_ok);
        for (int x = 0; x < image.width(); ++x)
            picture.pixels.push_back(RgbTriple{row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return picture;
}

int load(const std::string& path, int code, SourceImage& image, bool use_ems = true)
{
    // The status lines are dropped with this object. A test that wants to see them calls
    // load_image_file itself.
    RecordingStatus status;
    SourceLoadSettings settings;
    settings.use_ems = use_ems;
    return load_image_file(path, code, image, settings, status);
}

} // namespace

TEST(PhotoPeers, EachFileDecodesToThePixelsThePeerDecodes)
{
    if (!testkit::have_program("convert") || !testkit::have_program("djpeg") || !testkit::have_program("pnmtopng"))
        GTEST_SKIP() << "ImageMagick, netpbm or djpeg is not installed";
    testkit::TempDir dir;
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // The fixed seed makes the fractal repeatable, and the odd sizes leave partly filled blocks at
    // the right and bottom edges in JPEG.
    ASSERT_TRUE(run_peer(cd + "convert -seed 5 -size 61x37 plasma:fractal -depth 8 in.ppm"));
    const RgbPicture original = read_ppm(dir.file("in.ppm"));
    // Where the expected pixels come from. Lossless RGB files must give back the original.
    // Palette, gray and alpha files change the pixels when they are made, so the finished file is
    // read again by ImageMagick and composed over black. JPEG is lossy, and there djpeg's output
    // is the measure.
    enum class Expect { as_made, composed, djpeg };
    struct Case {
        const char* file;
        const char* command;
        int code;
        Expect expect;
    };
    // The alpha formulas cover the whole range: (i%5)/4 repeats 0, 1/4, 1/2, 3/4 and 1 from column
    // to column, j/36 reaches 1 on the last of 37 rows and i/60 on the last of 61 columns. In the
    // 16-bit files made from 8-bit samples each value is v * 257, which rounds back to v, so they
    // can be held against the original.
    const Case cases[] = {
        {"rgb8.png", "convert in.ppm PNG24:rgb8.png", load_png, Expect::as_made},
        {"rgb16.png", "convert in.ppm -depth 16 PNG48:rgb16.png", load_png, Expect::as_made},
        {"interlaced.png", "convert in.ppm -interlace PNG PNG24:interlaced.png", load_png, Expect::as_made},
        {"palette.png", "convert in.ppm -colors 200 PNG8:palette.png", load_png, Expect::composed},
        {"gray.png", "convert in.ppm -colorspace Gray PNG:gray.png", load_png, Expect::composed},
        {"alpha8.png", "convert in.ppm -alpha set -channel A -fx '(i%5)/4' +channel PNG32:alpha8.png", load_png,
         Expect::composed},
        {"alpha16.png", "convert in.ppm -alpha set -channel A -fx 'j/36' +channel -depth 16 PNG64:alpha16.png",
         load_png, Expect::composed},
        {"alpha_interlaced.png",
         "convert in.ppm -alpha set -channel A -fx 'i/60' +channel -interlace PNG PNG32:alpha_interlaced.png",
         load_png, Expect::composed},
        {"baseline.jpg", "convert in.ppm -quality 85 baseline.jpg", load_jpeg, Expect::djpeg},
        {"progressive.jpeg", "convert in.ppm -quality 90 -interlace JPEG progressive.jpeg", load_jpeg,
         Expect::djpeg},
        {"subsampled.jpg", "convert in.ppm -sampling-factor 2x2 -quality 70 subsampled.jpg", load_jpeg,
         Expect::djpeg},
        // The same kinds from netpbm.
        {"netpbm.png", "pnmtopng in.ppm > netpbm.png", load_png, Expect::as_made},
        {"netpbm_interlaced.png", "pnmtopng -interlace in.ppm > netpbm_interlaced.png", load_png, Expect::as_made},
        {"netpbm16.png", "pamdepth 65535 in.ppm | pnmtopng > netpbm16.png", load_png, Expect::as_made},
        {"netpbm.jpg", "pnmtojpeg -quality=80 in.ppm > netpbm.jpg", load_jpeg, Expect::djpeg},
        {"netpbm_progressive.jpg", "pnmtojpeg -progressive in.ppm > netpbm_progressive.jpg", load_jpeg,
         Expect::djpeg},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run_peer(cd + c.command)) << c.file;
        const std::string path = dir.file(c.file);
        RgbPicture expected;
        switch (c.expect) {
        case Expect::as_made: expected = original; break;
        // The size is passed in because raw RGBA data carries none; it must match the one in the
        // command that makes in.ppm.
        case Expect::composed: expected = peer_over_black(path, dir.file("rgba"), 61, 37); break;
        case Expect::djpeg:
            ASSERT_TRUE(run_peer("djpeg '" + path + "' > '" + dir.file("djpeg.ppm") + "'"));
            expected = read_ppm(dir.file("djpeg.ppm"));
            break;
        }
        // The same file is loaded with and without EMS, and both ways have to give identical
        // pixels.
        for (bool use_ems : {true, false}) {
            SourceImage image;
            ASSERT_EQ(load(path, c.code, image, use_ems), result_ok) << c.file;
            // loaded_picture steps through a row by three bytes, so its result means something
            // only if this holds.
            EXPECT_EQ(image.bytes_per_pixel, 3);
            EXPECT_TRUE(loaded_picture(image) == expected) << c.file << (use_ems ? "" : " without EMS");
            release_source_image(image);
        }
    }
}

TEST(PhotoFiles, DamagedFilesAndKindsNotReadGiveTheirCodesAndKeepTheLoadedImage)
{
    if (!testkit::have_program("convert") || !testkit::have_program("pnmtopng"))
        GTEST_SKIP() << "ImageMagick or netpbm is not installed";
    testkit::TempDir dir;
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // Makes all the undamaged sources in one chain, where a failing step stops the rest. The last
    // one is a single white row of 70000 pixels, wider than a 16-bit size can express.
    ASSERT_TRUE(run_peer(cd + "convert -seed 5 -size 64x48 plasma:fractal -depth 8 in.ppm"
                              " && convert in.ppm PNG24:good.png && convert in.ppm -quality 90 good.jpg"
                              " && convert in.ppm -quality 90 -interlace JPEG progressive.jpg"
                              " && convert in.ppm -colorspace CMYK cmyk.jpg"
                              " && pbmmake -white 70000 1 | pnmtopng > wide.png"));
    const Bytes png = testkit::read_file(dir.file("good.png"));
    const Bytes jpeg = testkit::read_file(dir.file("good.jpg"));
    const Bytes progressive = testkit::read_file(dir.file("progressive.jpg"));
    // Returns the path it has written, so the table below can create its files while it is being
    // initialized.
    auto write = [&](const char* name, const Bytes& bytes) {
        testkit::write_file(dir.file(name), bytes);
        return dir.file(name);
    };
    auto cut = [](Bytes bytes, std::size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    auto flipped = [](Bytes bytes, std::size_t at) {
        // Inverts all eight bits, so the byte is certain to change whatever its value was.
        bytes.at(at) ^= 0xFF;
        return bytes;
    };
    struct Case {
        const char* what;
        std::string path;
        int code;
        int expected;
    };
    // In a PNG 20 bytes reach to the end of the width field, with the height missing. Offset 30
    // lies in the header's checksum, which fills bytes 29 to 32 after the signature (8), length
    // and type (8) and header data (13). libjpeg by itself only warns when the data ends early and
    // fills in the rest, so the cut JPEG rows pin down that the loader reports a failure instead.
    const Case cases[] = {
        {"missing file", dir.file("none.png"), load_png, result_cannot_open},
        {"empty PNG", write("empty.png", {}), load_png, result_invalid_image},
        {"JPEG named PNG", write("jpeg.png", jpeg), load_png, result_invalid_image},
        {"PNG header cut", write("header.png", cut(png, 20)), load_png, result_invalid_image},
        {"PNG data cut", write("data.png", cut(png, png.size() / 2)), load_png, result_invalid_image},
        {"PNG header checksum", write("crc.png", flipped(png, 30)), load_png, result_invalid_image},
        {"PNG data damaged", write("zlib.png", flipped(png, png.size() / 2)), load_png, result_invalid_image},
        {"empty JPEG", write("empty.jpg", {}), load_jpeg, result_invalid_image},
        {"PNG named JPEG", write("png.jpg", png), load_jpeg, result_invalid_image},
        {"JPEG header cut", write("header.jpg", cut(jpeg, 100)), load_jpeg, result_invalid_image},
        {"JPEG data cut", write("data.jpg", cut(jpeg, jpeg.size() / 2)), load_jpeg, result_invalid_image},
        {"progressive JPEG cut", write("pcut.jpg", cut(progressive, progressive.size() / 2)), load_jpeg,
         result_invalid_image},
        {"CMYK JPEG", dir.file("cmyk.jpg"), load_jpeg, result_unsupported_type},
        {"PNG wider than 65535", dir.file("wide.png"), load_png, result_unsupported_type},
    };
    for (const Case& c : cases) {
        SourceImage image;
        // Each bad file is loaded over a good picture of 64 x 48, since what happens to the
        // picture already there is part of the test.
        ASSERT_EQ(load(dir.file("good.png"), load_png, image), result_ok);
        EXPECT_EQ(load(c.path, c.code, image), c.expected) << c.what;
        // A refused header leaves the loaded picture; a damaged body leaves no rows.
        EXPECT_EQ(image.width(), 64) << c.what;
        release_source_image(image);
    }
}

TEST(TiffLibraryPeers, RgbFilesTheDescribedReaderRefusesReadThroughLibtiff)
{
    if (!testkit::have_program("convert") || !testkit::have_program("tiffcp") || !testkit::have_program("pnmtotiff"))
        GTEST_SKIP() << "ImageMagick, tiffcp or netpbm is not installed";
    testkit::TempDir dir;
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    // The 8-bit file is the source of most conversions below, and the 16-bit one of sixteen.tif.
    // Both are uncompressed, so each tiffcp command alone decides the layout and the compression.
    ASSERT_TRUE(run_peer(cd + "convert -seed 5 -size 61x37 plasma:fractal -depth 8 in.ppm"
                              " && convert in.ppm -compress none plain.tif"
                              " && convert in.ppm -depth 16 -compress none plain16.tif"));
    const RgbPicture original = read_ppm(dir.file("in.ppm"));
    struct Case {
        const char* file;
        const char* command;
    };
    // All of these are lossless, so each must return the original. They vary compression,
    // predictor, byte order, planes and tiling. No tile size divides 61 or 37, so the last tiles
    // stick out over the picture: 16 x 16 tiles need 4 columns and 3 rows, whose last column
    // covers 13 pixels and whose last row 5.
    const Case cases[] = {
        {"lzw.tif", "tiffcp -c lzw plain.tif lzw.tif"},
        {"predictor.tif", "tiffcp -c lzw:2 plain.tif predictor.tif"},
        {"zip.tif", "tiffcp -c zip plain.tif zip.tif"},
        {"packbits.tif", "tiffcp -c packbits plain.tif packbits.tif"},
        {"motorola.tif", "tiffcp -B plain.tif motorola.tif"},
        {"motorola_lzw.tif", "tiffcp -B -c lzw plain.tif motorola_lzw.tif"},
        {"tiled.tif", "tiffcp -t -w 32 -l 32 plain.tif tiled.tif"},
        // Tiles of 768 and 6912 bytes, which the library's RGBA tile reader refuses.
        {"tiled16.tif", "tiffcp -t -w 16 -l 16 plain.tif tiled16.tif"},
        {"tiled48.tif", "tiffcp -B -t -w 48 -l 48 plain.tif tiled48.tif"},
        {"tiled_lzw.tif", "tiffcp -c lzw -t -w 16 -l 16 plain.tif tiled_lzw.tif"},
        {"tiled_planar.tif", "tiffcp -p separate -t -w 16 -l 16 plain.tif tiled_planar.tif"},
        {"planar.tif", "tiffcp -p separate plain.tif planar.tif"},
        {"sixteen.tif", "tiffcp -c zip plain16.tif sixteen.tif"},
        // netpbm's compressed files.
        {"netpbm_lzw.tif", "pnmtotiff -truecolor -lzw -predictor=2 in.ppm > netpbm_lzw.tif 2>/dev/null"},
        {"netpbm_packbits.tif", "pnmtotiff -truecolor -packbits -rowsperstrip=4 in.ppm > netpbm_packbits.tif 2>/dev/null"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run_peer(cd + c.command)) << c.file;
        SourceImage image;
        ASSERT_EQ(load(dir.file(c.file), load_tiff_rgb, image), result_ok) << c.file;
        // Shows which reader took the file. Right pixels alone would not tell, because plain files
        // are read with photo_kind 0 further down.
        EXPECT_EQ(image.photo_kind, photo_tiff) << c.file;
        EXPECT_TRUE(loaded_picture(image) == original) << c.file;
        release_source_image(image);
    }
    // JPEG inside TIFF (YCbCr, lossy): the pixels ImageMagick decodes, through libtiff as well.
    for (const char* command : {"tiffcp -c jpeg:90 plain.tif jpeg.tif", "tiffcp -c jpeg:r plain.tif jpeg.tif",
                                "tiffcp -c jpeg -t -w 32 -l 32 plain.tif jpeg.tif"}) {
        // The three commands overwrite the same jpeg.tif, so each result is loaded and compared
        // before the next one runs. The quality r stores RGB instead of YCbCr.
        ASSERT_TRUE(run_peer(cd + command)) << command;
        SourceImage image;
        ASSERT_EQ(load(dir.file("jpeg.tif"), load_tiff_rgb, image), result_ok) << command;
        // The compression is lossy, so the original cannot serve as the expected picture here.
        EXPECT_TRUE(loaded_picture(image) == peer_to_ppm(dir.file("jpeg.tif"), dir.file("jpeg.ppm"))) << command;
        release_source_image(image);
    }
    // 16-bit samples that are not whole 8-bit steps are rounded, alike from tiles and strips.
    ASSERT_TRUE(run_peer(cd + "convert -size 61x37 gradient:'#123456789abc'-'#fedcba987654' -depth 16 -compress none"
                              " ramp16.tif && tiffcp -c zip -r 5 ramp16.tif ramp16_strips.tif"
                              " && tiffcp -t -w 16 -l 16 ramp16.tif ramp16_tiles.tif"));
    // The same ramp is stored in strips of 5 rows and in tiles of 16 x 16. Rounding and cutting
    // short differ here: a sample of 4800 is 18.68 steps of 257 and rounds to 19, while its high
    // byte is 18. Comparing the two layouts catches a reader that treats them differently, and the
    // comparison with the peer catches one that treats both wrongly.
    SourceImage strips, tiles;
    ASSERT_EQ(load(dir.file("ramp16_strips.tif"), load_tiff_rgb, strips), result_ok);
    ASSERT_EQ(load(dir.file("ramp16_tiles.tif"), load_tiff_rgb, tiles), result_ok);
    EXPECT_TRUE(loaded_picture(strips) == loaded_picture(tiles));
    // ImageMagick's own 8-bit output cuts the samples short; its 16-bit samples, rounded, are the pixels.
    EXPECT_TRUE(loaded_picture(strips) == peer_over_black(dir.file("ramp16.tif"), dir.file("ramp16.rgba"), 61, 37));
    release_source_image(strips);
    release_source_image(tiles);

    // The described reader keeps the files it reads (netpbm's plain one too).
    ASSERT_TRUE(run_peer(cd + "pnmtotiff -truecolor in.ppm > netpbm.tif 2>/dev/null"));
    for (const char* file : {"plain.tif", "netpbm.tif"}) {
        SourceImage plain;
        ASSERT_EQ(load(dir.file(file), load_tiff_rgb, plain), result_ok) << file;
        // 0 means that libtiff was not needed. Without this check the test would also pass if
        // plain files took the other way.
        EXPECT_EQ(plain.photo_kind, 0) << file;
        EXPECT_TRUE(loaded_picture(plain) == original) << file;
        release_source_image(plain);
    }

    // Damaged data, and pictures that are not RGB.
    ASSERT_TRUE(run_peer(cd + "convert in.ppm -colors 16 -type palette palette.tif"
                              " && convert in.ppm -colorspace gray -compress lzw gray.tif"));
    // tiffcp puts the strips before the directory: half the file keeps the
    // directory out of reach, so the strips are cut from a copy that keeps it.
    ASSERT_TRUE(run_peer(cd + "tiffcp -c zip -r 8 plain.tif zip8.tif"));
    Bytes zip = testkit::read_file(dir.file("zip8.tif"));
    // Starts behind the 8-byte TIFF header, whose directory offset must survive, and stops at a
    // third of the file, well ahead of the directory at the end. The file therefore opens normally
    // and fails only when its strips are unpacked.
    for (std::size_t i = 16; i < zip.size() / 3; ++i)
        zip[i] = static_cast<std::uint8_t>(i * 7);
    testkit::write_file(dir.file("damaged.tif"), zip);
    // Only the first element spells out std::pair; the type of the list is deduced from it and the
    // others convert. Palette and gray files are intact but of a kind not read here, so they get
    // another code than damaged data.
    for (auto [file, expected] : {std::pair{"palette.tif", result_unsupported_type},
                                  {"gray.tif", result_unsupported_type},
                                  {"damaged.tif", result_invalid_image}}) {
        SourceImage image;
        EXPECT_EQ(load(dir.file(file), load_tiff_rgb, image), expected) << file;
        // Called after failed loads as well.
        release_source_image(image);
    }
}

TEST(PhotoFiles, InterlacedPngShowsItsProgressOverAllPasses)
{
    if (!testkit::have_program("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    testkit::TempDir dir;
    ASSERT_TRUE(run_peer("convert -size 61x200 gradient:red-blue -interlace PNG PNG24:'" + dir.file("i.png") + "'"));
    // The progress lines are the subject here, so the status object is kept by the test instead of
    // going through load.
    RecordingStatus status;
    SourceImage image;
    ASSERT_EQ(load_image_file(dir.file("i.png"), load_png, image, SourceLoadSettings{}, status), result_ok);
    release_source_image(image);
    std::vector<int> percents;
    // Other messages are recorded too, so the lines are picked by their ending. stoi reads the
    // leading number and stops at the percent sign.
    for (const std::string& text : status.texts())
        if (text.ends_with("% complete"))
            percents.push_back(std::stoi(text));
    // Seven passes of 200 rows, a line every 42 rows of each.
    ASSERT_EQ(percents.size(), 28u);
    // Percentages counted over all 7 * 200 = 1400 rows keep rising. Counted for each pass they
    // would fall back at the start of the next one, and the first line would already say 21.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // The first line comes after about 42 of 1400 rows, 3 percent. The last comes near row 168 of
    // the seventh pass, 1368 of 1400, close to 98 percent.
    EXPECT_LT(percents.front(), 5);
    EXPECT_GT(percents.back(), 95);
}
