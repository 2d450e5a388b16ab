// The TARGA reader: header checks, row order, caching, packets, and files
// that the peers wrote.
#include "formats/source_image.h"

#include "formats/format_codes.h"
#include "formats/targa.h"
#include "index_image.h"
#include "peer_images.h"
#include "picture_testing.h"
#include "platform/dos_files.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/recording_status.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Fields not set here keep the defaults of TargaHeader, so a test that needs an ID field or a
// colour map sets those itself. Descriptor 0 describes a file with the bottom row first, and 0x20
// one with the top row first.
TargaHeader true_color_header(int width, int height, int depth, bool compressed = false, int descriptor = 0)
{
    TargaHeader header;
    header.image_type = compressed ? targa_true_color_rle : targa_true_color;
    header.width = static_cast<std::uint16_t>(width);
    header.height = static_cast<std::uint16_t>(height);
    header.pixel_depth = static_cast<std::uint8_t>(depth);
    header.descriptor = static_cast<std::uint8_t>(descriptor);
    return header;
}

// after_header is everything behind the 18 header bytes. It must hold the ID field and colour map
// too when the header announces them, since nothing is filled in here.
Bytes file_of(const TargaHeader& header, const Bytes& after_header)
{
    ByteWriter writer;
    write_targa_header_fields(writer, header);
    writer.bytes(after_header.data(), after_header.size());
    return writer.data();
}

// Pixel bytes of picture row r of a test picture, 3 bytes per pixel.
Bytes picture_row(int width, int r)
{
    // The middle byte is the row number, so a row delivered in the wrong place shows in each of
    // its pixels. The values are cut to 8 bits: pixel 2 of row 3 is 2, 3, 6, and pixel 256 repeats
    // pixel 0.
    Bytes row;
    for (int x = 0; x < width; ++x) {
        row.push_back(static_cast<std::uint8_t>(x));
        row.push_back(static_cast<std::uint8_t>(r));
        row.push_back(static_cast<std::uint8_t>(x * r));
    }
    return row;
}

// The whole test picture in file order.
Bytes picture_data(int width, int height, bool top_down)
{
    Bytes data;
    for (int i = 0; i < height; ++i) {
        // For a bottom-up file of 4 rows, i = 0 appends picture row 3 and i = 3 appends row 0.
        Bytes row = picture_row(width, top_down ? i : height - 1 - i);
        data.insert(data.end(), row.begin(), row.end());
    }
    return data;
}

// The store is sized from the header, so read_targa_header must have succeeded on the image first.
// Returns 0 on success, as vm_create does.
[[nodiscard]] int create_pixels(SourceImage& image)
{
    return vm_create(image.pixels, static_cast<std::int32_t>(image.row_bytes()), image.height(), 1, '0', 0);
}

// Works with or without cached rows, because read_source_row chooses where a row comes from. A row
// that fails to read is reported and still added, so the result has one entry for each picture
// row.
std::vector<Bytes> all_rows(SourceImage& image)
{
    std::vector<Bytes> rows;
    for (int r = 0; r < image.height(); ++r) {
        Bytes row(static_cast<std::size_t>(image.row_bytes()));
        EXPECT_EQ(read_source_row(image, r, row.data()), result_ok);
        rows.push_back(row);
    }
    return rows;
}

// Reads a file as the load command does: header, then rows cached, packets decoded.
std::vector<Bytes> load_rows(const std::string& path, bool cache_packets = true)
{
    SourceImage image;
    EXPECT_EQ(read_targa_header(image, path), result_ok);
    // EXPECT_EQ records a refused header but does not leave the function, so this check keeps the
    // steps below from running on an image without an open file. Callers then get an empty vector.
    if (image.file < 0)
        return {};
    EXPECT_EQ(create_pixels(image), 0);
    if (image.header.image_type == targa_true_color_rle) {
        if (cache_packets) {
            // Rounds up to whole blocks. The count is taken from the full file length, header
            // included, so the store is at least as large as the packets: 30118 bytes give (30118
            // + 10239) / 10240 = 3 blocks.
            std::int32_t blocks = static_cast<std::int32_t>((image.file_length + packed_block_bytes - 1) / packed_block_bytes);
            EXPECT_EQ(vm_create(image.packed, packed_block_bytes, blocks, 1, '0', 0), 0);
            EXPECT_EQ(cache_packed_data(image), result_ok);
        }
        // Without the packet cache image.packed was not created, and the decoder takes its packets
        // straight from the file. Both ways must fill the same pixel store.
        EXPECT_EQ(decode_targa_rle(image), result_ok);
    } else {
        EXPECT_EQ(cache_targa_rows(image), result_ok);
    }
    auto rows = all_rows(image);
    // The rows were copied out above, so they outlive the stores and the file handle given up
    // here.
    release_source_image(image);
    return rows;
}

} // namespace

TEST(TargaReader, RefusesMalformedHeadersWithTheirCodes)
{
    testkit::TempDir dir;
    struct Case {
        const char* name;
        Bytes file;
        int expected;
    };
    Bytes row = picture_row(2, 0);
    // Starts from a 2 x 1, 24-bit file that has its whole row and changes one header field, so
    // that field is the sole reason for a refusal.
    auto with = [&](auto change) {
        TargaHeader header = true_color_header(2, 1, 24);
        change(header);
        return file_of(header, row);
    };
    // The 17-byte file is one byte short of a header. A missing header or a zero dimension counts
    // as an invalid image, while a well-formed header with an unhandled type, interleaving or
    // depth counts as unsupported.
    const std::vector<Case> cases = {
        {"empty", {}, result_invalid_image},
        {"short header", Bytes(17, 0), result_invalid_image},
        {"colour-mapped", with([](TargaHeader& h) { h.image_type = targa_color_mapped; }), result_unsupported_type},
        {"colour-mapped packets", with([](TargaHeader& h) { h.image_type = targa_color_mapped_rle; }), result_unsupported_type},
        {"no image", with([](TargaHeader& h) { h.image_type = 0; }), result_unsupported_type},
        {"interleaved", with([](TargaHeader& h) { h.descriptor = 0x40; }), result_unsupported_type},
        {"8-bit", with([](TargaHeader& h) { h.pixel_depth = 8; }), result_unsupported_type},
        {"15-bit", with([](TargaHeader& h) { h.pixel_depth = 15; }), result_unsupported_type},
        {"zero width", with([](TargaHeader& h) { h.width = 0; }), result_invalid_image},
        {"zero height", with([](TargaHeader& h) { h.height = 0; }), result_invalid_image},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::write_file(dir.file("bad.tga"), c.file);
        SourceImage image;
        EXPECT_EQ(read_targa_header(image, dir.file("bad.tga")), c.expected);
        // A refused file must not leave an open handle in the image, since the tests release
        // nothing after a failure.
        EXPECT_EQ(image.file, -1);
    }
    SourceImage image;
    EXPECT_EQ(read_targa_header(image, dir.file("missing.tga")), result_cannot_open);
}

TEST(TargaReader, DataOffsetSkipsTheIdFieldAndColourMap)
{
    testkit::TempDir dir;
    TargaHeader header = true_color_header(2, 1, 24);
    header.id_length = 23;
    // The image type stays true-colour, so the map has no use for the pixels and is merely
    // skipped.
    header.color_map_type = 1;
    header.color_map_length = 256;
    header.color_map_entry_bits = 24;
    // The filler differs from the bytes of the row, so an offset that falls inside the ID field or
    // the map shows up in the rows read below.
    Bytes rest(23 + 768, 0xEE);
    Bytes row = picture_row(2, 0);
    rest.insert(rest.end(), row.begin(), row.end());
    testkit::write_file(dir.file("m.tga"), file_of(header, rest));
    SourceImage image;
    ASSERT_EQ(read_targa_header(image, dir.file("m.tga")), result_ok);
    // 18 header bytes + 23 ID bytes + 256 map entries of 3 bytes = 809. The one row of 2 pixels
    // adds the 6 bytes in the file length.
    EXPECT_EQ(image.data_offset, 809);
    EXPECT_EQ(image.file_length, 809 + 6);
    EXPECT_EQ(image.bytes_per_pixel, 3);
    EXPECT_EQ(image.depth_code, 1);
    EXPECT_EQ(all_rows(image), std::vector<Bytes>{row});
    release_source_image(image);
}

TEST(TargaReader, TopDownAndBottomUpFilesGiveTheSameRows)
{
    testkit::TempDir dir;
    const int width = 5, height = 4;
    std::vector<Bytes> expected;
    for (int r = 0; r < height; ++r)
        expected.push_back(picture_row(width, r));
    for (bool top_down : {false, true}) {
        SCOPED_TRACE(top_down);
        std::string path = dir.file(top_down ? "t.tga" : "b.tga");
        testkit::write_file(path, file_of(true_color_header(width, height, 24, false, top_down ? 0x20 : 0),
                                          picture_data(width, height, top_down)));
        SourceImage image;
        ASSERT_EQ(read_targa_header(image, path), result_ok);
        EXPECT_EQ(image.top_down, top_down ? 1 : 0);
        // No pixel store exists yet, so these rows come from the file, and the position of each
        // must be worked out from top_down. load_rows below repeats the check through the cache.
        EXPECT_EQ(all_rows(image), expected) << "read from the file";
        release_source_image(image);
        EXPECT_EQ(load_rows(path), expected) << "cached";
    }
}

TEST(TargaReader, UncompressedFileShorterThanItsRowsIsRefused)
{
    testkit::TempDir dir;
    // The full data is 3 rows of 12 bytes, 36 in all. The cuts take the last byte, more than one
    // row, and all of the data, which leaves a bare header.
    for (std::size_t missing : {std::size_t{1}, std::size_t{14}, std::size_t{36}}) {
        SCOPED_TRACE(missing);
        Bytes data = picture_data(4, 3, true);
        data.resize(data.size() - missing);
        testkit::write_file(dir.file("s.tga"), file_of(true_color_header(4, 3, 24, false, 0x20), data));
        SourceImage image;
        EXPECT_EQ(read_targa_header(image, dir.file("s.tga")), result_invalid_image);
        EXPECT_EQ(image.file, -1);
    }
    // Bytes after the rows (a footer) are no fault.
    Bytes data = picture_data(4, 3, true);
    // The length check is a lower bound: 36 bytes are needed, 62 are there, and the extra 26 must
    // not shift the rows of a top-down file.
    data.resize(data.size() + 26, 0);
    testkit::write_file(dir.file("f.tga"), file_of(true_color_header(4, 3, 24, false, 0x20), data));
    EXPECT_EQ(load_rows(dir.file("f.tga")), (std::vector<Bytes>{picture_row(4, 0), picture_row(4, 1), picture_row(4, 2)}));
}

TEST(TargaReader, RowsWiderThanAChunkAreCachedOneAtATime)
{
    testkit::TempDir dir;
    const int width = 20000, height = 3; // 60000 bytes per row
    testkit::write_file(dir.file("w.tga"), file_of(true_color_header(width, height, 24), picture_data(width, height, false)));
    std::vector<Bytes> rows = load_rows(dir.file("w.tga"));
    // load_rows returns nothing when the header is refused, so the count must stop the test before
    // rows[r] is indexed.
    ASSERT_EQ(rows.size(), 3u);
    for (int r = 0; r < height; ++r)
        EXPECT_EQ(rows[r], picture_row(width, r));
}

TEST(TargaReader, FailedLoadLeavesTheLoadedImageAsItWas)
{
    testkit::TempDir dir;
    testkit::write_file(dir.file("good.tga"), file_of(true_color_header(3, 2, 24), picture_data(3, 2, false)));
    // This file has both an unsupported depth and no pixel data. The expected code is
    // result_unsupported_type, so the depth must be judged before the length.
    testkit::write_file(dir.file("bad.tga"), file_of(true_color_header(3, 2, 8), {}));
    Bytes cut = picture_data(3, 2, false);
    // Two rows of 9 bytes need 18, and 17 remain. The header is good, so this file is refused at a
    // later step than bad.tga.
    cut.pop_back();
    testkit::write_file(dir.file("short.tga"), file_of(true_color_header(3, 2, 24), cut));
    SourceImage image;
    ASSERT_EQ(read_targa_header(image, dir.file("good.tga")), result_ok);
    EXPECT_EQ(read_targa_header(image, dir.file("bad.tga")), result_unsupported_type);
    EXPECT_EQ(read_targa_header(image, dir.file("short.tga")), result_invalid_image);
    EXPECT_EQ(read_targa_header(image, dir.file("none.tga")), result_cannot_open);
    EXPECT_EQ(image.header.pixel_depth, 24);
    // The image has no row cache, so reading these rows proves that the handle and data offset of
    // good.tga survived the three failed calls, and not just the header fields.
    EXPECT_EQ(all_rows(image), (std::vector<Bytes>{picture_row(3, 0), picture_row(3, 1)}));
    release_source_image(image);
}

TEST(TargaPackets, RunsAndRawPacketsCrossRowEnds)
{
    testkit::TempDir dir;
    // 3 x 2, 16 bits: a run of 4 (row 0 and the start of row 1), then a raw packet of 2.
    Bytes data{0x83, 0x11, 0x22, 0x01, 0x01, 0x00, 0x02, 0x00};
    for (bool top_down : {true, false}) {
        testkit::write_file(dir.file("r.tga"), file_of(true_color_header(3, 2, 16, true, top_down ? 0x20 : 0), data));
        std::vector<Bytes> rows = load_rows(dir.file("r.tga"));
        std::vector<Bytes> expected{{0x11, 0x22, 0x11, 0x22, 0x11, 0x22}, {0x11, 0x22, 0x01, 0x00, 0x02, 0x00}};
        // The packets are the same in both files, but a bottom-up file fills the lower row first,
        // so the row that starts the data becomes picture row 1.
        if (!top_down)
            std::swap(expected[0], expected[1]);
        EXPECT_EQ(rows, expected) << "top_down " << top_down;
    }
}

TEST(TargaPackets, DataEndingEarlyLeavesZerosAndStops)
{
    testkit::TempDir dir;
    // The run fills row 0. 0x05 then announces 6 raw pixels, 18 bytes, of which one is present.
    Bytes data{0x81, 1, 2, 3, 0x05, 9}; // a run of 2, then a raw packet cut short
    testkit::write_file(dir.file("e.tga"), file_of(true_color_header(2, 3, 24, true, 0x20), data));
    for (bool cached : {true, false}) {
        std::vector<Bytes> rows = load_rows(dir.file("e.tga"), cached);
        // The lone 9 is kept, the rest of row 1 and all of row 2 are zero, and load_rows still
        // expects result_ok. Packed files that end early are thus accepted, unlike uncompressed
        // ones, which read_targa_header refuses.
        EXPECT_EQ(rows, (std::vector<Bytes>{{1, 2, 3, 1, 2, 3}, {9, 0, 0, 0, 0, 0}, Bytes(6, 0)})) << "cached " << cached;
    }
}

TEST(TargaPackets, WrittenAndDecodedPicturesMatchWithAndWithoutTheCache)
{
    testkit::TempDir dir;
    const int width = 300, height = 80; // more than one 10240-byte block of packets
    Bytes plain;
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) {
            // The first byte changes every 7 pixels and the second breaks the row at multiples of
            // 5, so short runs mix with single pixels. Pixels 5 and 6 differ from their
            // neighbours, while 7 to 9 are a run of three.
            std::uint8_t v = static_cast<std::uint8_t>((x / 7) * 13 + r);
            plain.insert(plain.end(), {v, static_cast<std::uint8_t>(x % 5 == 0 ? x : 0), 3, 0xFF});
        }
    Bytes packets;
    for (int r = 0; r < height; ++r) {
        // The buffer is given the worst-case size for the encoder and then cut to the length it
        // returns. Rows are packed one by one, so no packet in this file crosses a row end.
        Bytes out(targa_encoded_row_limit(width, 4));
        out.resize(targa_pack_row(&plain[std::size_t(r) * width * 4], width, 4, out.data()));
        packets.insert(packets.end(), out.begin(), out.end());
    }
    // If the packets fitted in one block, the cached load would not have to cross a block boundary
    // and the comparison would prove little.
    ASSERT_GT(packets.size(), std::size_t(packed_block_bytes));
    testkit::write_file(dir.file("p.tga"), file_of(true_color_header(width, height, 32, true, 0x20), packets));
    std::vector<Bytes> expected;
    for (int r = 0; r < height; ++r)
        expected.emplace_back(plain.begin() + std::size_t(r) * width * 4, plain.begin() + std::size_t(r + 1) * width * 4);
    EXPECT_EQ(load_rows(dir.file("p.tga"), true), expected);
    EXPECT_EQ(load_rows(dir.file("p.tga"), false), expected);
}

TEST(TargaPackets, PacketBlockThatCannotBeReadBackIsAnIoError)
{
    testkit::TempDir dir;
    const int width = 100, height = 100; // 301 bytes of packets a row: three blocks
    Bytes packets;
    for (int r = 0; r < height; ++r) {
        // A header of 99 is a raw packet of 100 pixels: 1 + 300 bytes a row and 30100 bytes in
        // all, which is more than two blocks and less than three.
        packets.push_back(static_cast<std::uint8_t>(width - 1));
        Bytes row = picture_row(width, r);
        packets.insert(packets.end(), row.begin(), row.end());
    }
    testkit::write_file(dir.file("p.tga"), file_of(true_color_header(width, height, 24, true, 0x20), packets));
    // The packet store lies wholly in its swap file; blocks never written
    // there cannot be read back.
    for (std::int32_t written : {0, 1, 2}) {
        SCOPED_TRACE(written);
        SourceImage image;
        ASSERT_EQ(read_targa_header(image, dir.file("p.tga")), result_ok);
        ASSERT_EQ(create_pixels(image), 0);
        ASSERT_EQ(vm_create(image.packed, packed_block_bytes, 3, 0, '0', std::int64_t{1} << 50), 0);
        for (std::int32_t block = 0; block < written; ++block) {
            // At most blocks 0 and 1 are copied. They end at byte 20480 of 30100, so a full block
            // can be taken each time.
            std::memcpy(image.packed.row_buffer, packets.data() + block * packed_block_bytes, packed_block_bytes);
            ASSERT_EQ(vm_put_row(image.packed, block), 0);
        }
        // Set by hand because cache_packed_data is not called here. It makes the decoder take its
        // packets from the store and not from the file.
        image.packed_cached = 1;
        EXPECT_EQ(decode_targa_rle(image), result_io_error);
        // Two good blocks hold 68 whole rows, but a partly decoded picture must not pass for a
        // cached one.
        EXPECT_EQ(image.rows_cached, 0);
        release_source_image(image);
    }
}

TEST(TargaPackets, ProgressIsReportedEvery42Rows)
{
    testkit::TempDir dir;
    Bytes data;
    // 0x80 is a run of one pixel, so each row is a single 3-byte packet and the row count alone
    // drives the progress.
    for (int r = 0; r < 100; ++r)
        data.insert(data.end(), {0x80, 1, 2});
    testkit::write_file(dir.file("g.tga"), file_of(true_color_header(1, 100, 16, true), data));
    SourceImage image;
    ASSERT_EQ(read_targa_header(image, dir.file("g.tga")), result_ok);
    // The failed call must leave the image usable, because the same image is decoded again once it
    // has a store.
    EXPECT_EQ(decode_targa_rle(image), result_out_of_memory) << "no store for the rows";
    ASSERT_EQ(create_pixels(image), 0);
    std::vector<int> reported;
    ASSERT_EQ(decode_targa_rle(image, [&](int percent) { reported.push_back(percent); }), result_ok);
    // The reports come at rows 0, 42 and 84. With 100 rows the percentage equals the row number.
    EXPECT_EQ(reported, (std::vector<int>{0, 42, 84}));
    release_source_image(image);
}

// Files that ImageMagick writes, top row first and bottom row first, plain
// and in packets, read as ImageMagick reads them. ImageMagick 6 writes its
// rows in memory order whatever the orientation says, so the bottom-up
// fixture is flipped first.
TEST(TargaReaderInterop, ReadsFilesWrittenByImageMagick)
{
    if (!testkit::have_program("convert"))
        GTEST_SKIP() << "ImageMagick missing";
    testkit::TempDir dir;
    RgbPicture picture;
    picture.width = 37;
    picture.height = 11;
    // Red identifies the column and green the row, up to 36 * 6 = 216 and 10 * 20 = 200, so both
    // fit in a byte without wrapping. Blue jumps at column 20.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(RgbTriple{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 20),
                                               static_cast<std::uint8_t>(x < 20 ? 50 : 200)});
    write_ppm(dir.file("src.ppm"), picture);
    for (const char* orient : {"TopLeft", "BottomLeft"})
        for (const char* compress : {"None", "RLE"}) {
            SCOPED_TRACE(::testing::Message() << orient << " " << compress);
            std::string tga = dir.file("im.tga");
            std::string flip = std::string(orient) == "BottomLeft" ? " -flip" : "";
            ASSERT_TRUE(run_peer(std::string("convert '") + dir.file("src.ppm") + "'" + flip + " -orient " + orient + " -compress " +
                                 compress + " -type TrueColor 'tga:" + tga + "'"));
            SourceImage image;
            ASSERT_EQ(read_targa_header(image, tga), result_ok);
            // Checks that the peer really wrote packets (10) or plain rows (2) as asked. Otherwise
            // one of the two paths could go untested unnoticed.
            EXPECT_EQ(image.header.image_type, std::string(compress) == "RLE" ? 10 : 2);
            release_source_image(image);
            std::vector<Bytes> rows = load_rows(tga);
            RgbPicture seen = peer_to_ppm(tga, dir.file("seen.ppm"));
            ASSERT_EQ(rows.size(), std::size_t(picture.height));
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    ASSERT_EQ(targa_pixel_color(&rows[y][x * 3], 3), seen.at(x, y)) << x << "," << y;
            // The peer's view must also match the source picture. Agreement between the loader and
            // the peer alone would not show that the file holds the right picture.
            EXPECT_EQ(seen, picture);
        }
}

TEST(TargaReader, TheEngineReadsTheLoadedImageThroughItsRowSource)
{
    testkit::TempDir dir;
    testkit::write_file(dir.file("e.tga"), file_of(true_color_header(4, 3, 24), picture_data(4, 3, false)));
    SourceImage image;
    ASSERT_EQ(read_targa_header(image, dir.file("e.tga")), result_ok);
    SourceImageRows rows(image);
    RowSource& source = rows;
    EXPECT_EQ(source.width(), 4);
    EXPECT_EQ(source.height(), 3);
    EXPECT_EQ(source.pixel_bytes(), 3);
    Bytes row(12);
    ASSERT_EQ(source.read_source_row(2, row.data()), result_ok);
    // Row numbers count from the top of the picture: row 2 is the last row, although this
    // bottom-up file stores it first.
    EXPECT_EQ(row, picture_row(4, 2));
    // The picture has rows 0 to 2, so row 3 must be reported as an error.
    EXPECT_EQ(source.read_source_row(3, row.data()), result_io_error);
    release_source_image(image);
}

// What the program saves as true-colour TARGA it loads again with the same
// pixels; its colour-mapped files are not loadable images.
TEST(TargaReader, LoadsWhatTheWritersSave)
{
    testkit::TempDir dir;
    // 131 pixels are more than the 128 that one packet can hold, so compressed rows need at least
    // two packets.
    picture_testing::IndexPicture picture = picture_testing::make_picture(131, 5, 256, 2);
    for (int kind : {Targa16, Targa24, Targa32, ColorMapped})
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " compressed " << compressed);
            MemoryIndexRows rows = picture_testing::index_rows(picture);
            SaveGeometry geometry;
            whole_image_geometry(geometry, rows, 256);
            // The writer takes its colours from this global and not from the geometry, so it must
            // be set before write_targa is called.
            current_palette = picture.palette;
            std::string path = dir.file("back.tga");
            int handle = dos_create(path);
            ASSERT_GE(handle, 0);
            ASSERT_EQ(write_targa(handle, geometry, kind, compressed), result_ok);
            // The handle must be closed before load_rows opens the same path to read it back.
            dos_close(handle);
            if (kind == ColorMapped) {
                SourceImage image;
                EXPECT_EQ(read_targa_header(image, path), result_unsupported_type);
                continue;
            }
            std::vector<Bytes> back = load_rows(path);
            ASSERT_EQ(back.size(), 5u);
            int pixel_bytes = targa_kind_bytes(kind);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 131; ++x) {
                    RgbTriple want = picture.color(x, y);
                    // 16-bit files keep 5 bits a channel, so the wanted colour goes through the
                    // same reduction to a key and back before the exact comparison.
                    if (kind == Targa16)
                        want = key_color(make_key(want.red, want.green, want.blue));
                    ASSERT_EQ(targa_pixel_color(&back[y][x * pixel_bytes], pixel_bytes), want) << x << "," << y;
                }
        }
}

namespace {

// Sets an environment variable for the life of the object.
class ScopedSetting {
public:
    // The name is kept as a pointer, so it must outlive the object; the string literals passed in
    // this file do. The old value is copied, because setenv may invalidate what getenv returned.
    ScopedSetting(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        // Tells a variable that was unset from one that was set to an empty text. old_ is empty in
        // both cases, but the destructor must unset the first and restore the second.
        had_ = std::getenv(name) != nullptr;
        setenv(name, value, 1);
    }
    ~ScopedSetting()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Holds copies of what a test checks, because load_with releases the image before it returns.
struct LoadOutcome {
    std::vector<std::string> status;
    bool rows_cached = false;
    std::vector<Bytes> rows;
};

LoadOutcome load_with(const std::string& path, const SourceLoadSettings& settings)
{
    LoadOutcome outcome;
    SourceImage image;
    EXPECT_EQ(read_targa_header(image, path), result_ok);
    RecordingStatus status;
    // Unlike load_rows, no store is created beforehand: load_source_rows decides from the settings
    // whether to make one, and whether to cache rows or packets.
    EXPECT_EQ(load_source_rows(image, settings, status), result_ok);
    outcome.status = status.texts();
    outcome.rows_cached = image.rows_cached != 0;
    EXPECT_EQ(image.packed_cached, 0) << "the packet cache is released after decoding";
    // Works whether or not the rows were cached, so callers can compare the pixels in both cases.
    outcome.rows = all_rows(image);
    release_source_image(image);
    return outcome;
}

} // namespace

TEST(SourceLoad, UncompressedRowsAreCachedOnlyWhenTheStoreMostlyFitsInMemory)
{
    testkit::TempDir dir;
    const int width = 1000, height = 100; // 300000 bytes of rows
    std::string path = dir.file("u.tga");
    testkit::write_file(path, file_of(true_color_header(width, height, 24), picture_data(width, height, false)));
    std::vector<Bytes> expected;
    for (int r = 0; r < height; ++r)
        expected.push_back(picture_row(width, r));

    SourceLoadSettings settings;
    LoadOutcome cached = load_with(path, settings);
    EXPECT_TRUE(cached.rows_cached);
    EXPECT_EQ(cached.status, std::vector<std::string>{"Reading file into memory..."});
    EXPECT_EQ(cached.rows, expected);

    // Without EMS the loader leaves the rows in the file. It reports no status, and each row is
    // read from the file on request.
    settings.use_ems = false;
    LoadOutcome from_file = load_with(path, settings);
    EXPECT_FALSE(from_file.rows_cached);
    EXPECT_TRUE(from_file.status.empty());
    EXPECT_EQ(from_file.rows, expected);

    // No EMS and room for a quarter of the rows: the store would lie mostly on disk.
    ScopedSetting no_ems("NUVEK_EMS_PAGES", "0");
    ScopedSetting small_memory("NUVEK_MEMORY", "210000");
    // Allows EMS again, so the refusal below comes from the lack of memory set up above and not
    // from the setting.
    settings.use_ems = true;
    EXPECT_FALSE(load_with(path, settings).rows_cached);
    // Lifts that refusal: the memory is as small as before, but the rows are now cached and must
    // still read back unchanged.
    settings.cache_on_disk = true;
    LoadOutcome on_disk = load_with(path, settings);
    EXPECT_TRUE(on_disk.rows_cached);
    EXPECT_EQ(on_disk.rows, expected);
}

TEST(SourceLoad, CompressedFilesAreDecodedWithOrWithoutThePacketCache)
{
    testkit::TempDir dir;
    std::string path = dir.file("c.tga");
    Bytes data;
    // Each row is one packet, 0x81, which repeats the pixel r, 0, 0 twice. The last row can then
    // be checked as 49, 0, 0, 49, 0, 0.
    for (int r = 0; r < 50; ++r)
        data.insert(data.end(), {0x81, static_cast<std::uint8_t>(r), 0, 0});
    testkit::write_file(path, file_of(true_color_header(2, 50, 24, true, 0x20), data));
    for (bool ems : {true, false}) {
        SCOPED_TRACE(ems);
        SourceLoadSettings settings;
        settings.use_ems = ems;
        LoadOutcome outcome = load_with(path, settings);
        EXPECT_TRUE(outcome.rows_cached);
        // Progress comes every 42 rows, so 50 rows give reports at row 0 and at row 42, which is
        // 42 * 100 / 50 = 84 percent.
        std::vector<std::string> expected{"Uncompressing image...", "0% complete", "84% complete"};
        // The EMS setting decides only whether the packets are cached first, which adds this
        // message. The decoded rows are cached either way.
        if (ems)
            expected.insert(expected.begin(), "Reading file into memory...");
        EXPECT_EQ(outcome.status, expected);
        ASSERT_EQ(outcome.rows.size(), 50u);
        EXPECT_EQ(outcome.rows[49], (Bytes{49, 0, 0, 49, 0, 0}));
    }
}

TEST(TargaReader, PicturesWiderThan32767PixelsSaveAndLoad)
{
    testkit::TempDir dir;
    // Too large for a signed 16-bit number but within the unsigned 16-bit width field. A row also
    // takes 120000 bytes at 24 bits, more than 16 bits can count.
    const int width = 40000;
    MemoryIndexRows image(width, 2);
    for (int x = 0; x < width; ++x) {
        // Row 0 has runs of 300 equal pixels, longer than one packet can hold, and row 1 has no
        // equal neighbours. The encoder thus has to split both long runs and long raw stretches.
        image.at(x, 0) = static_cast<std::uint8_t>(x / 300);
        image.at(x, 1) = static_cast<std::uint8_t>(x % 7);
    }
    // Red equals the index, so two different indexes cannot give the same colour and a misplaced
    // pixel is noticed.
    for (int i = 0; i < 256; ++i)
        current_palette[i] = RgbTriple{static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)};
    SaveGeometry geometry;
    whole_image_geometry(geometry, image, 256);
    int handle = dos_create(dir.file("wide.tga"));
    ASSERT_GE(handle, 0);
    ASSERT_EQ(write_targa(handle, geometry, Targa24, true), result_ok);
    dos_close(handle);
    std::vector<Bytes> rows = load_rows(dir.file("wide.tga"));
    ASSERT_EQ(rows.size(), 2u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(targa_pixel_color(&rows[y][x * 3], 3), current_palette[image.at(x, y)]) << x << "," << y;
}
