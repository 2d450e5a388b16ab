// tgaplain end to end: packets across rows and past the end, colour-mapped
// and 15-bit files, the name fallback, refusals and truncated inputs.
#include "formats/targa.h"
#include "platform/dos_files.h"
#include "tests/tools/tool_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tool_fixtures;
using testkit::run_program;
using testkit::TempDir;

namespace {

// Leaves the ID and map of the Targa empty, so targa_bytes writes the header and then rest as it
// stands. Callers put the ID field, colour map and pixel data or packets into rest themselves, in
// file order, and the lengths in the header must already agree with them.
std::vector<std::uint8_t> header_and(const TargaHeader& header, std::vector<std::uint8_t> rest)
{
    Targa picture;
    picture.header = header;
    picture.pixels = std::move(rest);
    return targa_bytes(picture);
}

// Differs from plain_header in the image type alone, so a packed input and its expected plain
// output can be built from the same width, height and depth.
TargaHeader packed_header(int width, int height, int depth, std::uint8_t type = targa_true_color_rle)
{
    TargaHeader header = plain_header(width, height, depth);
    header.image_type = type;
    return header;
}

} // namespace

// Each case is written to a file of its own, expanded by the tool and compared with the complete
// expected file, not just its pixels.
TEST(Tgaplain, ExpandsPackets)
{
    struct Case {
        std::string name;
        TargaHeader header;
        std::vector<std::uint8_t> id_and_map;
        std::vector<std::uint8_t> packets;
        std::vector<std::uint8_t> pixels;
    };
    // The lengths here must match the nine bytes of id_and_map in the colour-mapped case: 3 for
    // the ID, then 2 entries of 24 bits, which make 6.
    TargaHeader mapped = packed_header(3, 2, 8, targa_color_mapped_rle);
    mapped.color_map_type = 1;
    mapped.color_map_length = 2;
    mapped.color_map_entry_bits = 24;
    mapped.id_length = 3;
    // In a packet's first byte the high bit marks a run and the low seven bits hold the count less
    // one. So 0x87 repeats one pixel 8 times, 0x00 is followed by a single raw pixel, and 0x01
    // announces two raw pixels of which a 1 x 1 picture takes one. The 0xEE after the cut run is
    // left over and must not reach the output.
    const Case cases[] = {
        // One run of 8 equal pixels fills a 4 x 2 picture.
        {"run across rows", packed_header(4, 2, 24), {}, {0x87, 1, 2, 3},
         {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {"raw then run", packed_header(3, 1, 24), {}, {0x00, 9, 8, 7, 0x81, 4, 5, 6},
         {9, 8, 7, 4, 5, 6, 4, 5, 6}},
        // A run of 128 into a 2 x 1 picture is cut at the last pixel.
        {"cut run", packed_header(2, 1, 16), {}, {0xFF, 0x34, 0x12, 0xEE}, {0x34, 0x12, 0x34, 0x12}},
        {"cut raw", packed_header(1, 1, 32), {}, {0x01, 1, 2, 3, 4}, {1, 2, 3, 4}},
        // Colour-mapped pixels are one byte; the ID field and the map are copied.
        {"colour-mapped", mapped, {'a', 'b', 'c', 0, 0, 0, 255, 255, 255}, {0x82, 1, 0x02, 0, 1, 0},
         {1, 1, 1, 0, 1, 0}},
        {"15 bits", packed_header(2, 1, 15), {}, {0x81, 0xFF, 0x7F}, {0xFF, 0x7F, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::uint8_t> input = c.id_and_map;
        input.insert(input.end(), c.packets.begin(), c.packets.end());
        testkit::write_file(dir.file("in.tga"), header_and(c.header, input));
        auto run = run_program("tgaplain", {"in.tga", "out.tga"}, dir.path().string());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Uncompressing in.tga to out.tga...done.\n"), std::string::npos) << run.output;
        // The output header equals the input header except for the image type, which turns from
        // the packed kind to the plain kind of the same family. ID length, map fields and depth
        // stay.
        TargaHeader plain = c.header;
        plain.image_type = c.header.image_type == targa_color_mapped_rle ? targa_color_mapped : targa_true_color;
        std::vector<std::uint8_t> expected = c.id_and_map;
        expected.insert(expected.end(), c.pixels.begin(), c.pixels.end());
        // Comparing whole files also catches stray bytes after the last pixel.
        EXPECT_EQ(testkit::read_file(dir.file("out.tga")), header_and(plain, expected));
    }
}

// Only PHOTO.TGA exists, so the bare name fails first. The message must show the name that was
// really opened.
TEST(Tgaplain, TriesTheNameWithTgaAppended)
{
    TempDir dir;
    testkit::write_file(dir.file("PHOTO.TGA"), header_and(packed_header(1, 1, 24), {0x80, 1, 2, 3}));
    auto run = run_program("tgaplain", {"PHOTO", "plain.tga"}, dir.path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Uncompressing PHOTO.TGA to plain.tga..."), std::string::npos) << run.output;
    EXPECT_EQ(testkit::read_file(dir.file("plain.tga")), header_and(plain_header(1, 1, 24), {1, 2, 3}));
}

TEST(Tgaplain, RefusalsLeaveNoOutput)
{
    TempDir dir;
    testkit::write_file(dir.file("plain.tga"), header_and(plain_header(1, 1, 24), {1, 2, 3}));
    // 0x8F announces a run of 16 pixels, enough for the picture, but only two of the three bytes
    // of its pixel follow.
    testkit::write_file(dir.file("short.tga"), header_and(packed_header(4, 4, 24), {0x8F, 1, 2}));
    // The one packet is complete and gives 1 pixel of the 16 needed, so the data ends between
    // packets.
    testkit::write_file(dir.file("few.tga"), header_and(packed_header(4, 4, 24), {0x80, 1, 2, 3}));
    testkit::write_file(dir.file("ok.tga"), header_and(packed_header(1, 1, 24), {0x80, 1, 2, 3}));
    // Three bytes end inside the fixed 18-byte header.
    testkit::write_file(dir.file("tiny.tga"), {0, 0, 10});
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{}, "Usage: tgaplain infile outfile\n"},
        {{"ok.tga"}, "Usage: tgaplain infile outfile\n"},
        {{"missing.tga", "out.tga"}, "Could not open input file.\n"},
        {{"plain.tga", "out.tga"}, "Image is not RLE compressed.\n"},
        {{"short.tga", "out.tga"}, "Input file is truncated.\n"},
        {{"few.tga", "out.tga"}, "Input file is truncated.\n"},
        {{"tiny.tga", "out.tga"}, "Input file is truncated.\n"},
        {{"ok.tga", "ok.tga"}, "Could not open output file.\n"},
        {{"ok.tga", "nodir/out.tga"}, "Could not open output file.\n"},
    };
    // Kept for the case that names ok.tga as both input and output: the refusal must come before
    // the input is overwritten.
    const auto original = testkit::read_file(dir.file("ok.tga"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto run = run_program("tgaplain", c.arguments, dir.path().string());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // Checked after every case, so a truncated input may not leave a partial out.tga either.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.tga")));
    }
    EXPECT_EQ(testkit::read_file(dir.file("ok.tga")), original);
}

TEST(Tgaplain, OutputOfAPeerEncoderMatchesItsPlainFile)
{
    if (!testkit::have_program("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    ASSERT_EQ(run_program("nvsample", {"-w", "37", "-h", "23", "-b", "pic.tga"}, dir.path().string()).status, 0);
    ASSERT_EQ(testkit::run_shell("cd '" + dir.path().string() + "' && convert pic.tga -compress RLE rle.tga").status, 0);
    // Byte 2 of the header is the image type. Without this check a file that convert left unpacked
    // would not exercise the expansion at all.
    ASSERT_EQ(testkit::read_file(dir.file("rle.tga"))[2], targa_true_color_rle);
    ASSERT_EQ(run_program("tgaplain", {"rle.tga", "out.tga"}, dir.path().string()).status, 0);
    // Compared as decoded pixels, since two encoders may write different headers for the same
    // picture.
    EXPECT_EQ(imagemagick_rgb(dir.file("out.tga")), imagemagick_rgb(dir.file("pic.tga")));
    Targa out = read_targa(dir.file("out.tga"));
    EXPECT_EQ(out.header.image_type, targa_true_color);
}

namespace {

// A picture saved the way the interactive program saves it: header, its
// image-ID text, then rows encoded by its row coder, packed or plain.
void save_like_the_program(const std::string& path, bool compressed, int width, int height,
                           const std::vector<std::uint8_t>& rows)
{
    ByteWriter head;
    TargaHeader header = targa_header_for(Targa24, compressed, width, height, 256);
    write_targa_header_fields(head, header);
    // The ID text follows the header fields directly, ahead of the first row.
    head.text(targa_id_text);
    const int file = dos_create(path);
    ASSERT_GE(file, 0);
    ASSERT_TRUE(dos_write_exact(file, head.data().data(), head.size()));
    // One buffer with room for the longest encoded row of 3-byte pixels, used again for each row.
    std::vector<std::uint8_t> scratch(targa_encoded_row_limit(width, 3));
    for (int r = 0; r < height; ++r)
        ASSERT_EQ(targa_write_row(file, 3, compressed, rows.data() + static_cast<std::size_t>(r) * width * 3, width,
                                   scratch.data()),
                  0);
    ASSERT_EQ(dos_close(file), 0);
}

} // namespace

TEST(Tgaplain, PackedSaveOfTheProgramExpandsToItsPlainSave)
{
    TempDir dir;
    const int width = 300, height = 7;
    // Long runs, short runs and noise, so that both kinds of packet occur.
    std::vector<std::uint8_t> rows = noise_bytes(static_cast<std::size_t>(width) * height * 3, 5);
    // The first 3150 of 6300 bytes hold one value for 600 bytes at a time, which is 200 pixels and
    // more than one packet's 128. A row is 900 bytes, so the value changes within rows; the noise
    // starts in the middle of the fourth row.
    for (std::size_t i = 0; i < rows.size() / 2; ++i)
        rows[i] = static_cast<std::uint8_t>(i / 600 % 3);
    save_like_the_program(dir.file("packed.tga"), true, width, height, rows);
    save_like_the_program(dir.file("plain.tga"), false, width, height, rows);
    ASSERT_EQ(run_program("tgaplain", {"packed.tga", "out.tga"}, dir.path().string()).status, 0);
    std::vector<std::uint8_t> out = testkit::read_file(dir.file("out.tga"));
    std::vector<std::uint8_t> plain = testkit::read_file(dir.file("plain.tga"));
    ASSERT_EQ(out.size(), plain.size());
    EXPECT_EQ(out[2], targa_true_color);
    // The type byte has been checked by itself above; copying it leaves every other byte, ID text
    // included, to the comparison.
    out[2] = plain[2];
    EXPECT_EQ(out, plain);
}
