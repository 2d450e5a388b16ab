// PCX line coding, header fields and the writer.
#include "formats/pcx.h"

#include "formats/format_codes.h"
#include "index_image.h"
#include "peer_images.h"
#include "picture_testing.h"
#include "platform/dos_files.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Runs the line coder alone, with no file or header around it, and returns just the bytes it
// produced.
Bytes encode(const Bytes& line)
{
    // The coder is passed no output capacity, so the buffer must have the worst-case size before
    // the call.
    Bytes out(pcx_encoded_line_limit(line.size()));
    // The coder returns the length it used. The call finishes before resize starts, so the pointer
    // it was given is still valid while it writes.
    out.resize(pcx_encode_line(line.data(), line.size(), out.data()));
    return out;
}

// Writes the picture with write_pcx and returns the file's bytes.
Bytes write_to_bytes(const std::string& path, SaveGeometry& geometry, int expected = result_ok)
{
    // write_pcx takes an open handle and leaves it open, so creating and closing the file belong
    // to this helper. The file is closed before it is read back, and it is read even when a
    // failure was expected.
    int handle = dos_create(path);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(write_pcx(handle, geometry), expected);
    EXPECT_EQ(dos_close(handle), 0);
    return testkit::read_file(path);
}

} // namespace

TEST(PcxLine, EncodesRunsLiteralsAndHighBytes)
{
    struct Case {
        Bytes line;
        Bytes encoded;
    };
    // A byte with its top two bits set is a count, C0h plus a length up to 63. So 64 fives become
    // FFh 05h for 63 of them and a plain 05h for the last. Pixels from C0h up would be taken for
    // counts and need C1h in front even when alone, while BFh is the highest value that can stand
    // for itself. An empty line gives no bytes.
    const std::vector<Case> cases = {
        {Bytes(64, 5), {0xFF, 5, 5}},          // runs stop at 63
        {{0xE0}, {0xC1, 0xE0}},                // a lone high byte needs a count
        {{0xC0}, {0xC1, 0xC0}},
        {{0xC5, 0xC5}, {0xC2, 0xC5}},
        {{1, 2, 2, 3}, {1, 0xC2, 2, 3}},
        {{0xBF}, {0xBF}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(c.line), c.encoded);
}

TEST(PcxLine, WorstCaseFillsTheLimitExactly)
{
    Bytes line;
    // Alternating C0h and C1h leaves no two equal neighbours, and each value needs its own count
    // byte, so 100 pixels take 200 bytes. A smaller limit would let the coder overrun its buffer;
    // a larger one fails here too.
    for (int i = 0; i < 100; ++i)
        line.push_back(static_cast<std::uint8_t>(0xC0 + (i & 1)));
    EXPECT_EQ(encode(line).size(), pcx_encoded_line_limit(line.size()));
}

TEST(PcxHeader, HundredTwentyEightLittleEndianBytesRoundTrip)
{
    PcxHeader header;
    // The two halves differ, so swapped bytes would show: 34h must come first, at offset 8.
    header.x_max = 0x1234;
    header.y_max = 480;
    header.planes = 4;
    header.bytes_per_line = 81;
    header.palette16[47] = 9;
    ByteWriter writer;
    write_pcx_header_fields(writer, header);
    ASSERT_EQ(writer.size(), 128u);
    EXPECT_EQ(writer.data()[8], 0x34);
    EXPECT_EQ(writer.data()[9], 0x12);
    // The 16-colour palette starts at offset 16, so its last byte, index 47, lies at 63.
    EXPECT_EQ(writer.data()[63], 9);
    EXPECT_EQ(writer.data()[65], 4);
    EXPECT_EQ(writer.data()[66], 81);
    ByteReader reader(writer.data());
    PcxHeader back;
    ASSERT_TRUE(read_pcx_header_fields(reader, back));
    // Compares the whole structure, so the fields left at their defaults have to survive the trip
    // too.
    EXPECT_EQ(back, header);
    // One byte short of a header must be refused, not filled up with zeros.
    ByteReader short_reader(std::span(writer.data()).first(127));
    EXPECT_FALSE(read_pcx_header_fields(short_reader, back));
}

TEST(PcxWriter, ResolutionFieldsFollowTheFileSize)
{
    testkit::TempDir dir;
    struct Case {
        int width, height, horizontal, vertical;
    };
    // One pixel too many moves the fields up a step: 640 wide keeps 640, 641 asks for 800, and 321
    // x 200 goes from 320 x 200 to 640 x 480.
    for (Case c : {Case{640, 480, 640, 480}, Case{641, 10, 800, 480}, Case{320, 200, 320, 200}, Case{321, 200, 640, 480}}) {
        MemoryIndexRows image(c.width, c.height);
        SaveGeometry geometry;
        whole_image_geometry(geometry, image, 256);
        Bytes file = write_to_bytes(dir.file("r.pcx"), geometry);
        // More than the header and the 769-byte trailer means that line data was written too. It
        // also guards the fixed offsets read below.
        ASSERT_GT(file.size(), 128u + 769u);
        EXPECT_EQ(load_u16(&file[12]), c.horizontal) << c.width << "x" << c.height;
        EXPECT_EQ(load_u16(&file[14]), c.vertical);
    }
}

TEST(PcxWriter, WritesHeaderLinesAndTrailerOfA256ColourImage)
{
    testkit::TempDir dir;
    MemoryIndexRows image(3, 2);
    image.at(0, 0) = 1; image.at(1, 0) = 1; image.at(2, 0) = 0xC8;
    image.at(0, 1) = 7; image.at(1, 1) = 8; image.at(2, 1) = 9;
    // The palette is global and keeps what earlier tests put there, so it is cleared before the
    // entries under test are set.
    current_palette.fill(RgbTriple{});
    current_palette[1] = RgbTriple{10, 20, 30};
    current_palette[255] = RgbTriple{1, 2, 3};
    SaveGeometry geometry;
    whole_image_geometry(geometry, image, 256);
    Bytes file = write_to_bytes(dir.file("a.pcx"), geometry);
    // Row 0 is a run of two ones and a lone C8h, C2h 01h C1h C8h, so 4 bytes; row 1 is three plain
    // values, 3 bytes. The trailer is a marker byte and 256 entries of 3 bytes.
    ASSERT_EQ(file.size(), 128u + 4 + 3 + 769);
    EXPECT_EQ(file[0], 0x0A);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(file[3], 8);
    // The limits count from 1 and include both ends: 3 - 1 + 1 gives the width 3. The files built
    // by hand further down rely on the same rule.
    EXPECT_EQ(load_u16(&file[4]), 1);
    EXPECT_EQ(load_u16(&file[6]), 1);
    EXPECT_EQ(load_u16(&file[8]), 3);
    EXPECT_EQ(load_u16(&file[10]), 2);
    EXPECT_EQ(file[65], 1);
    EXPECT_EQ(load_u16(&file[66]), 3);
    EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 135), (Bytes{0xC2, 1, 0xC1, 0xC8, 7, 8, 9}));
    EXPECT_EQ(file[135], 0x0C);
    // Entry 1 starts 3 bytes into the palette, which follows the marker at 135.
    EXPECT_EQ(file[136 + 3], 10);
    EXPECT_EQ(file[136 + 5], 30);
    EXPECT_EQ(file.back(), 3);
}

TEST(PcxWriter, SixteenColourLinesAreFourBitPlanesPaddedWithZeroBits)
{
    testkit::TempDir dir;
    // Nine pixels are one more than a byte holds, so each plane line needs a second byte with a
    // single used bit.
    MemoryIndexRows image(9, 1);
    for (int x = 0; x < 9; ++x)
        image.at(x, 0) = 15;
    current_palette[2] = RgbTriple{200, 100, 50};
    SaveGeometry geometry;
    // For this 16-colour file the resolution fields are expected to repeat the screen size, 640 x
    // 350, and not a size derived from the 9 x 1 picture.
    geometry.screen_width = 640;
    geometry.screen_height = 350;
    whole_image_geometry(geometry, image, 16);
    Bytes file = write_to_bytes(dir.file("b.pcx"), geometry);
    EXPECT_EQ(file[3], 1);
    EXPECT_EQ(file[65], 4);
    EXPECT_EQ(load_u16(&file[66]), 2);
    EXPECT_EQ(load_u16(&file[12]), 640);
    EXPECT_EQ(load_u16(&file[14]), 350);
    // Entry 2 of the header palette begins at 16 + 2 * 3 = 22.
    EXPECT_EQ(file[16 + 6], 200);
    // Each plane line FFh 80h: the high byte needs a count, 80h stands alone.
    Bytes plane{0xC1, 0xFF, 0x80};
    Bytes expected;
    for (int k = 0; k < 4; ++k)
        expected.insert(expected.end(), plane.begin(), plane.end());
    // The comparison runs to the end of the file, so it also proves that a 16-colour file carries
    // no palette trailer.
    EXPECT_EQ(Bytes(file.begin() + 128, file.end()), expected);
}

TEST(PcxWriter, FailedRowReadOrWriteIsReported)
{
    testkit::TempDir dir;
    MemoryIndexRows image(4, 4);
    // Rows 0 and 1 can still be read, so the failure comes in the middle of the picture, after
    // output has begun.
    image.failing_row = 2;
    SaveGeometry geometry;
    whole_image_geometry(geometry, image, 256);
    write_to_bytes(dir.file("c.pcx"), geometry, result_io_error);

    image.failing_row = -1;
    // The file exists because the first half of the test created it. Opened for reading only, it
    // makes the writes fail while the rows, with failing_row reset, are readable again.
    int handle = dos_open(dir.file("c.pcx"), DosAccess::read);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(write_pcx(handle, geometry), result_io_error);
    dos_close(handle);
}

// ---- Decoder and palette reader ----

using picture_testing::IndexPicture;
using picture_testing::PictureSink;

namespace {

// A PCX file by hand: header of the layout, then the given data (and trailer).
Bytes pcx_file(int width, int height, int bits, int planes, int bytes_per_line, const Bytes& data, bool trailer)
{
    PcxHeader header;
    header.bits_per_pixel = static_cast<std::uint8_t>(bits);
    header.planes = static_cast<std::uint8_t>(planes);
    header.x_max = static_cast<std::uint16_t>(width);
    header.y_max = static_cast<std::uint16_t>(height);
    header.bytes_per_line = static_cast<std::uint16_t>(bytes_per_line);
    // Entry i becomes (3i + 1, 3i + 2, 3i + 3), so entry 15 is 46, 47, 48, which the tests below
    // look for.
    for (int i = 0; i < 48; ++i)
        header.palette16[i] = static_cast<std::uint8_t>(i + 1);
    ByteWriter writer;
    write_pcx_header_fields(writer, header);
    // The data goes in as given, already coded. The decoder is thereby tested on byte sequences
    // that the writer would not produce.
    writer.bytes(data.data(), data.size());
    if (trailer) {
        writer.u8(0x0C);
        // The values count down from 255 and start again after 256 bytes: entry 1 is 252, 251,
        // 250, and entry 255, at byte 765, is 2, 1, 0.
        for (int i = 0; i < 768; ++i)
            writer.u8(static_cast<std::uint8_t>(255 - i % 256));
    }
    return writer.data();
}

int decode_bytes(const Bytes& file, IndexPicture& picture)
{
    MemorySource source(file);
    PictureSink sink;
    int result = decode_pcx(source, sink);
    // Copied whatever the result is, so a test can look at the rows delivered before a failure.
    picture = sink.picture;
    return result;
}

} // namespace

TEST(PcxDecoder, RoundTripsTheWritersPicturesAndPalettes)
{
    testkit::TempDir dir;
    for (int colors : {256, 16})
        for (int width : {1, 9, 64, 300}) {
            SCOPED_TRACE(::testing::Message() << colors << " colours, width " << width);
            IndexPicture picture = picture_testing::make_picture(width, 7, colors, static_cast<std::uint32_t>(width));
            Bytes file = picture_testing::save_picture(write_pcx, dir.file("rt.pcx"), picture);
            IndexPicture back;
            ASSERT_EQ(decode_bytes(file, back), result_ok);
            EXPECT_EQ(back.width, width);
            EXPECT_EQ(back.height, 7);
            EXPECT_EQ(back.colors, colors);
            EXPECT_EQ(back.pixels, picture.pixels);
            for (int i = 0; i < colors; ++i)
                EXPECT_EQ(back.palette[i], picture.palette[i]) << i;
            // The first row handed to the sink must be the top one.
            EXPECT_EQ(back.rows_seen.front(), 0);
        }
}

TEST(PcxDecoder, MarginsAndRotationComeBackAroundTheArea)
{
    testkit::TempDir dir;
    IndexPicture picture = picture_testing::make_picture(5, 3, 256, 4);
    MemoryIndexRows rows = picture_testing::index_rows(picture);
    current_palette = picture.palette;
    SaveGeometry geometry;
    geometry.image = &rows;
    geometry.area = SaveArea{0, 0, 5, 3};
    geometry.rotate_type = rotate_270;
    setup_save_geometry(geometry, 8, 8, 5, 3); // image 3 x 5: pads 2, 3, 1, 2
    int result = -99;
    Bytes file = picture_testing::save_file(write_pcx, dir.file("m.pcx"), geometry, result);
    ASSERT_EQ(result, result_ok);
    IndexPicture back;
    ASSERT_EQ(decode_bytes(file, back), result_ok);
    ASSERT_EQ(back.width, 8);
    ASSERT_EQ(back.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 5 && y >= 1 && y < 6;
            // The rotated image covers x 2 to 4 and y 1 to 5. Its first pixel, file (2, 1), shows
            // picture (4, 0), the top right corner; going down the file walks left through the
            // picture.
            int expected = inside ? picture.at(5 - 1 - (y - 1), x - 2) : 0;
            EXPECT_EQ(back.at(x, y), expected) << x << "," << y;
        }
}

TEST(PcxDecoder, LiteralC0hRunsAcrossLineEndsAndPaddedLines)
{
    IndexPicture back;
    // C0h is a pixel; C4h 07h is a run of four that carries into row 1.
    ASSERT_EQ(decode_bytes(pcx_file(3, 2, 8, 1, 3, {0xC0, 0xC4, 7, 9}, true), back), result_ok);
    // One literal, a run of four and one literal make the 6 pixels of two rows. Row 0 takes two of
    // the sevens and row 1 the other two, so the decoder has to keep an unfinished run between
    // lines.
    EXPECT_EQ(back.pixels, (Bytes{0xC0, 7, 7, 7, 7, 9}));
    EXPECT_EQ(back.palette[1], (RgbTriple{252, 251, 250}));

    // Lines padded to an even length: the padding byte is skipped.
    ASSERT_EQ(decode_bytes(pcx_file(3, 2, 8, 1, 4, {1, 2, 3, 0x55, 4, 5, 6, 0x55}, true), back), result_ok);
    EXPECT_EQ(back.pixels, (Bytes{1, 2, 3, 4, 5, 6}));

    // Four planes of width 9 (2 bytes per line, 3 in the file): plane k sets bit k.
    Bytes planes{0xC1, 0xFF, 0x80, 0, 0x00, 0x00, 0, 0xAA, 0x80, 0, 0x0F, 0x00, 0};
    ASSERT_EQ(decode_bytes(pcx_file(9, 1, 1, 4, 3, planes, false), back), result_ok);
    EXPECT_EQ(back.colors, 16);
    // Plane 0 sets the first nine pixels, plane 2 the even ones and plane 3 pixels 4 to 7. Pixel 0
    // is 1 + 4 = 5, pixel 1 is 1, pixel 4 is 1 + 4 + 8 = 13 and pixel 5 is 1 + 8 = 9.
    EXPECT_EQ(back.pixels, (Bytes{5, 1, 5, 1, 13, 9, 13, 9, 5}));
    EXPECT_EQ(back.palette[15], (RgbTriple{46, 47, 48}));
}

TEST(PcxDecoder, MalformedFilesGiveTheirCodes)
{
    struct Case {
        const char* name;
        Bytes file;
        int expected;
    };
    Bytes good = pcx_file(3, 2, 8, 1, 3, {1, 2, 3, 4, 5, 6}, true);
    auto changed = [&](std::size_t offset, std::uint8_t value) {
        Bytes file = good;
        file[offset] = value;
        return file;
    };
    Bytes no_marker = good;
    // The marker is the first of the 769 trailer bytes, counted from the end of the file.
    no_marker[no_marker.size() - 769] = 0x0B;
    // Offset 8 is the low byte of Xmax, and 0 puts it below the Xmin of 1. Offset 66 is the line
    // length, and 2 bytes cannot hold 3 pixels of 8 bits. The file without a trailer has 134
    // bytes, fewer than header and trailer need together. In the last case 900 literal bytes fill
    // exactly three rows of 300.
    const std::vector<Case> cases = {
        {"empty", {}, decode_unknown_type},
        {"short header", Bytes(good.begin(), good.begin() + 127), decode_unknown_type},
        {"manufacturer", changed(0, 0x0B), decode_unknown_type},
        {"too short for a trailer", pcx_file(3, 2, 8, 1, 3, {1, 2, 3, 4, 5, 6}, false), decode_unknown_type},
        {"no trailer marker", no_marker, decode_unknown_type},
        {"two colours", pcx_file(8, 1, 1, 1, 1, {0xFF}, true), decode_unsupported},
        {"24-bit", pcx_file(3, 1, 8, 3, 3, Bytes(9, 1), true), decode_unsupported},
        {"Xmax below Xmin", changed(8, 0), result_invalid_image},
        {"lines shorter than the width", changed(66, 2), result_invalid_image},
        // Short by less than the trailer: the trailer is not taken for pixels.
        {"data short of the last row", pcx_file(3, 2, 8, 1, 3, {1, 2, 3}, true), decode_data_ended},
        {"data ends early", pcx_file(300, 200, 8, 1, 300, Bytes(900, 0x01), true), decode_data_ended},
    };
    for (const Case& c : cases) {
        IndexPicture back;
        EXPECT_EQ(decode_bytes(c.file, back), c.expected) << c.name;
    }
    IndexPicture back;
    // Uses the last entry of the table, so the case whose data ends early has to stay last.
    EXPECT_EQ(decode_bytes(cases.back().file, back), decode_data_ended);
    // The three whole rows and the one where the data ends (zeros) are
    // delivered, not the rest.
    EXPECT_EQ(back.rows_seen.size(), 4u);
}

TEST(PcxPalette, ReadsTrailerOrHeaderColoursForTheDisplaysPlanes)
{
    testkit::TempDir dir;
    // Copied into loaded before each read, so whatever a read leaves alone can be recognized
    // afterwards.
    const Palette before = picture_testing::make_palette(256, 9);
    testkit::write_file(dir.file("p256.pcx"), pcx_file(3, 1, 8, 1, 3, {1, 2, 3}, true));
    testkit::write_file(dir.file("p16.pcx"), pcx_file(8, 1, 1, 4, 1, {1, 2, 3, 4}, false));
    // Long enough for a trailer, 1028 bytes, but the place of the marker holds a pixel byte of 1.
    // The next file, 131 bytes, is too short for a trailer at all. Both must give the same code.
    testkit::write_file(dir.file("none.pcx"), pcx_file(3, 300, 8, 1, 3, Bytes(900, 1), false));
    testkit::write_file(dir.file("tiny.pcx"), pcx_file(3, 1, 8, 1, 3, {1, 2, 3}, false));

    Palette loaded = before;
    EXPECT_EQ(read_pcx_palette(dir.file("p256.pcx"), 1, loaded), result_ok);
    EXPECT_EQ(loaded[0], (RgbTriple{255, 254, 253}));
    EXPECT_EQ(loaded[255], (RgbTriple{2, 1, 0}));

    loaded = before;
    EXPECT_EQ(read_pcx_palette(dir.file("p16.pcx"), 4, loaded), result_ok);
    EXPECT_EQ(loaded[0], (RgbTriple{1, 2, 3}));
    EXPECT_EQ(loaded[15], (RgbTriple{46, 47, 48}));
    // A 16-colour file replaces entries 0 to 15 and leaves the ones after them alone.
    EXPECT_EQ(loaded[16], before[16]);

    struct Case {
        const char* file;
        int planes;
        int expected;
    };
    // The second value is the number of planes asked for: 1 goes with 256 colours and 4 with 16,
    // and the other pairing is a mismatch even though the file itself is valid.
    for (Case c : {Case{"p16.pcx", 1, result_palette_mismatch}, Case{"p256.pcx", 4, result_palette_mismatch},
                   Case{"none.pcx", 1, result_no_palette}, Case{"tiny.pcx", 1, result_no_palette},
                   Case{"missing.pcx", 1, result_cannot_open}}) {
        loaded = before;
        EXPECT_EQ(read_pcx_palette(dir.file(c.file), c.planes, loaded), c.expected) << c.file;
        // A failed read must leave the caller's palette as it was, entry for entry.
        EXPECT_EQ(loaded, before) << c.file;
    }
}

TEST(PcxInterop, PeersReadOurFiles)
{
    if (!testkit::have_program("convert") || !testkit::have_program("pcxtoppm"))
        GTEST_SKIP() << "ImageMagick or netpbm missing";
    testkit::TempDir dir;
    for (int colors : {256, 16}) {
        SCOPED_TRACE(colors);
        IndexPicture picture = picture_testing::make_picture(43, 9, colors, 11);
        std::string pcx = dir.file("ours.pcx");
        picture_testing::save_picture(write_pcx, pcx, picture);
        // The peers return RGB pixels and not indexes, so the picture is first put through its
        // palette.
        RgbPicture expected = picture_testing::to_rgb(picture);
        EXPECT_EQ(peer_to_ppm(pcx, dir.file("im.ppm")), expected) << "ImageMagick";
        ASSERT_TRUE(run_peer("pcxtoppm '" + pcx + "' > '" + dir.file("nb.ppm") + "'"));
        EXPECT_EQ(read_ppm(dir.file("nb.ppm")), expected) << "netpbm";
    }
}

TEST(PcxInterop, PeersFilesDecodeInOurs)
{
    if (!testkit::have_program("convert") || !testkit::have_program("ppmtopcx"))
        GTEST_SKIP() << "ImageMagick or netpbm missing";
    testkit::TempDir dir;
    std::string source = dir.file("src.ppm");
    struct Case {
        const char* name;
        std::string command;
        int colors;
    };
    // Both commands write the same x.pcx, so each file has to be decoded before the next command
    // runs. The expected count is what the file layout can hold, 256 or 16, not the number of
    // colours the picture uses.
    const std::vector<Case> cases = {
        {"ImageMagick 8-bit", "convert -seed 3 -size 37x11 plasma:fractal -colors 200 ppm:- | convert ppm:- -type Palette 'pcx:" + dir.file("x.pcx") + "'", 256},
        {"netpbm 4 planes", "convert -seed 5 -size 37x11 plasma:fractal -colors 16 ppm:- | ppmtopcx > '" + dir.file("x.pcx") + "'", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run_peer(c.command));
        IndexPicture back;
        Bytes file = testkit::read_file(dir.file("x.pcx"));
        ASSERT_EQ(decode_bytes(file, back), result_ok);
        EXPECT_EQ(back.colors, c.colors);
        // Compared as colours, because a peer is free to number its palette as it likes.
        EXPECT_EQ(picture_testing::to_rgb(back), peer_to_ppm(dir.file("x.pcx"), dir.file("x.ppm")));
    }
}

