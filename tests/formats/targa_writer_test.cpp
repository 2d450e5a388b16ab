// The TARGA writers: packets, headers, row order, and what the peers read.
#include "formats/targa.h"

#include "formats/buffer_image.h"
#include "formats/format_codes.h"
#include "formats/save_geometry.h"
#include "index_image.h"
#include "peer_images.h"
#include "platform/dos_files.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Packet headers of an encoded row of one-byte pixels: (run?, count) pairs.
std::vector<std::pair<bool, int>> packets_of(const Bytes& row, int pixel_bytes = 1)
{
    // row must hold whole pixels, since the division drops a remainder.
    int width = static_cast<int>(row.size()) / pixel_bytes;
    Bytes out(targa_encoded_row_limit(width, pixel_bytes));
    out.resize(targa_pack_row(row.data(), width, pixel_bytes, out.data()));
    std::vector<std::pair<bool, int>> packets;
    std::size_t p = 0;
    int pixels = 0;
    while (p < out.size()) {
        bool run = targa_packet_is_run(out[p]);
        int n = targa_packet_pixels(out[p]);
        packets.emplace_back(run, n);
        // Steps over one header byte and its data: a single pixel value for a run, n values for a
        // raw packet. A run of 2 two-byte pixels takes 1 + 2 = 3 bytes, and a raw packet of 2
        // takes 5.
        p += 1 + std::size_t(run ? 1 : n) * pixel_bytes;
        pixels += n;
    }
    // The walk must land exactly on the end. Overshooting it would mean that a header count
    // disagrees with the data behind it.
    EXPECT_EQ(p, out.size());
    EXPECT_EQ(pixels, width);
    return packets;
}

// The values wrap after 255, but neighbours still differ, so no run can form at any length.
Bytes differing(int count)
{
    Bytes row;
    for (int i = 0; i < count; ++i)
        row.push_back(static_cast<std::uint8_t>(i));
    return row;
}

// Fills the global palette that the writers read, so it must run before a test compares colours.
// Red equals the index, so all 256 entries differ, and entry 1 is red 1, green 254, blue 7.
void set_test_palette()
{
    for (int i = 0; i < 256; ++i)
        current_palette[i] = RgbTriple{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                       static_cast<std::uint8_t>(i * 7)};
}

// A picture whose rows and columns can be told apart.
MemoryIndexRows test_image(int width, int height)
{
    MemoryIndexRows image(width, height);
    // Each group of three columns starts with a single pixel, followed by two equal ones: row 0
    // begins 0, 100, 100, 16, 116, 116. Compressed rows therefore mix raw packets with short runs.
    // The row number is part of each value, which exposes swapped rows.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = static_cast<std::uint8_t>((x / 3) * 16 + y % 16 + (x % 3 == 0 ? 0 : 100));
    return image;
}

// Hands the writer an open handle and closes it before the file is read back. The checks here do
// not leave the function, so the handle is closed and the bytes written so far are returned even
// when the writer gives an unexpected result.
Bytes write_with(const std::string& path, const std::function<int(int)>& writer, int expected = result_ok)
{
    int handle = dos_create(path);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(writer(handle), expected);
    EXPECT_EQ(dos_close(handle), 0);
    return testkit::read_file(path);
}

} // namespace

TEST(TargaPacketEncoder, CutsRowsIntoRunsAndRawPackets)
{
    using P = std::vector<std::pair<bool, int>>;
    // A packet holds at most 128 pixels, so 300 equal ones become 128 + 128 + 44.
    EXPECT_EQ(packets_of(Bytes(300, 9)), (P{{true, 128}, {true, 128}, {true, 44}}));
    // The cut falls at 127 and not 128 when more pixels follow, yet the row of exactly 128 below
    // fits in one raw packet.
    EXPECT_EQ(packets_of(differing(130)), (P{{false, 127}, {false, 3}}));
    EXPECT_EQ(packets_of(differing(128)), (P{{false, 128}}));
    // The pixel left after the run has no equal neighbour and becomes a raw packet of one, as does
    // a row of a single pixel.
    EXPECT_EQ(packets_of(Bytes{4, 4, 5}), (P{{true, 2}, {false, 1}}));
    EXPECT_EQ(packets_of(Bytes{4}), (P{{false, 1}}));
    EXPECT_EQ(packets_of(Bytes{1, 2, 3, 3, 3, 4}), (P{{false, 2}, {true, 3}, {false, 1}}));
    // Pixels compare as whole byte groups: 1,2 and 1,3 differ although they share a byte.
    EXPECT_EQ(packets_of(Bytes{1, 2, 1, 2, 1, 3}, 2), (P{{true, 2}, {false, 1}}));
}

TEST(TargaPacketEncoder, RunPacketCarriesOnePixelValue)
{
    Bytes row{7, 8, 9, 7, 8, 9, 7, 8, 9};
    Bytes out(targa_encoded_row_limit(3, 3));
    out.resize(targa_pack_row(row.data(), 3, 3, out.data()));
    // 0x82 is the run bit plus 3 - 1. Nine bytes of pixels shrink to the header and one 3-byte
    // value.
    EXPECT_EQ(out, (Bytes{0x82, 7, 8, 9}));
}

TEST(TargaWriter, HeaderIdTextAndColourMapOfEachKind)
{
    testkit::TempDir dir;
    set_test_palette();
    MemoryIndexRows image = test_image(5, 3);
    struct Case {
        int kind;
        bool compressed;
        int colors;
        std::uint8_t image_type, depth, descriptor;
        std::size_t data_offset;
    };
    // The offsets add 18 header bytes, 23 ID bytes and 3 bytes per map entry: two colours give 47,
    // and kinds without a map give 41. Packets raise the image type by 8, from 1 to 9 and from 2
    // to 10. Descriptor 1 declares one attribute bit in 16-bit pixels.
    for (Case c : {Case{ColorMapped, false, 2, 1, 8, 0, 18 + 23 + 6}, Case{ColorMapped, true, 256, 9, 8, 0, 18 + 23 + 768},
                   Case{Targa16, false, 256, 2, 16, 1, 41}, Case{Targa24, true, 256, 10, 24, 0, 41},
                   Case{Targa32, false, 256, 2, 32, 0, 41}}) {
        SCOPED_TRACE(c.kind);
        SaveGeometry geometry;
        whole_image_geometry(geometry, image, c.colors);
        Bytes file = write_with(dir.file("h.tga"), [&](int h) { return write_targa(h, geometry, c.kind, c.compressed); });
        ByteReader reader(file);
        TargaHeader header;
        ASSERT_TRUE(read_targa_header_fields(reader, header));
        EXPECT_EQ(header.id_length, 23);
        EXPECT_EQ(header.image_type, c.image_type);
        EXPECT_EQ(header.pixel_depth, c.depth);
        EXPECT_EQ(header.descriptor, c.descriptor);
        EXPECT_EQ(header.width, 5);
        EXPECT_EQ(header.height, 3);
        EXPECT_EQ(targa_data_offset(header), c.data_offset);
        EXPECT_EQ(std::string(file.begin() + 18, file.begin() + 41), std::string(targa_id_text));
        if (c.kind == ColorMapped) {
            EXPECT_EQ(header.color_map_length, c.colors);
            EXPECT_EQ(header.color_map_entry_bits, 24);
            // Entry 1: blue, green, red.
            EXPECT_EQ(Bytes(file.begin() + 44, file.begin() + 47), (Bytes{7, 254, 1}));
        }
        // The size of a plain file follows from its 5 * 3 = 15 pixels, for example 30 bytes of
        // data at 16 bits. That of a compressed file depends on its packets.
        if (!c.compressed) {
            EXPECT_EQ(file.size(), c.data_offset + 15u * (c.depth / 8));
        }
    }
}

TEST(TargaWriter, WritesTheBottomRowFirstWithMarginsAroundTheArea)
{
    testkit::TempDir dir;
    set_test_palette();
    MemoryIndexRows image(2, 2);
    image.at(0, 0) = 1; image.at(1, 0) = 2;
    image.at(0, 1) = 3; image.at(1, 1) = 4;
    SaveGeometry geometry;
    // The geometry is set up by hand because this test needs a file larger than the picture, which
    // whole_image_geometry is not asked for elsewhere.
    geometry.image = &image;
    geometry.area = SaveArea{0, 0, 2, 2};
    setup_save_geometry(geometry, 4, 5, 2, 2); // pads 1, 1, top 1, bottom 2
    Bytes file = write_with(dir.file("p.tga"), [&](int h) { return write_targa(h, geometry, ColorMapped, false); });
    // Skips the header, the ID text and a map of 256 entries, which leaves the 4 * 5 = 20 one-byte
    // pixels.
    Bytes pixels(file.begin() + 18 + 23 + 768, file.end());
    // In file order: two bottom margin rows of zeros, then picture row 1 as 0 3 4 0, row 0 as 0 1
    // 2 0, and the top margin row.
    EXPECT_EQ(pixels, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0, 1, 2, 0, 0, 0, 0, 0}));
}

TEST(TargaWriter, UnknownKindAndFailedWritesAreReported)
{
    testkit::TempDir dir;
    MemoryIndexRows image = test_image(4, 4);
    SaveGeometry geometry;
    whole_image_geometry(geometry, image, 256);
    // The refused write still leaves k.tga on disk, and the next step depends on that when it
    // opens the file.
    write_with(dir.file("k.tga"), [&](int h) { return write_targa(h, geometry, 4, false); }, result_unsupported_type);
    // A handle opened for reading makes the writes fail, which brings out the I/O error without a
    // full disk.
    int handle = dos_open(dir.file("k.tga"), DosAccess::read);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(write_targa(handle, geometry, Targa24, true), result_io_error);
    dos_close(handle);
}

// Every kind, plain and compressed, rotated, as ImageMagick and netpbm read it.
TEST(TargaWriterInterop, PeersReadTheSamePixels)
{
    if (!testkit::have_program("convert") || !testkit::have_program("tgatoppm"))
        GTEST_SKIP() << "ImageMagick or netpbm missing";
    testkit::TempDir dir;
    set_test_palette();
    MemoryIndexRows image = test_image(150, 7); // rows wider than one packet
    for (int kind = 0; kind < targa_kind_count; ++kind)
        for (bool compressed : {false, true})
            for (int rotate : {rotate_none, rotate_90}) {
                SCOPED_TRACE(::testing::Message() << "kind " << kind << " compressed " << compressed << " rotate " << rotate);
                SaveGeometry geometry;
                whole_image_geometry(geometry, image, 256, rotate);
                std::string tga = dir.file("i.tga");
                write_with(tga, [&](int h) { return write_targa(h, geometry, kind, compressed); });
                for (const std::string& peer : {std::string("convert"), std::string("tgatoppm")}) {
                    SCOPED_TRACE(peer);
                    RgbPicture seen;
                    // The 16-bit files say they carry one attribute bit, which is 0;
                    // ImageMagick takes it for transparency.
                    if (peer == "convert")
                        seen = peer_to_ppm(tga, dir.file("i.ppm"), kind == Targa16 ? "-alpha off" : "");
                    else if (run_peer("tgatoppm '" + tga + "' | pamdepth 255 > '" + dir.file("n.ppm") + "'"))
                        seen = read_ppm(dir.file("n.ppm"));
                    ASSERT_EQ(seen.width, geometry.file_width);
                    ASSERT_EQ(seen.height, geometry.file_height);
                    for (int y = 0; y < seen.height; ++y)
                        for (int x = 0; x < seen.width; ++x) {
                            // Maps a file pixel back to the image. With rotate_90 the file is 7
                            // wide and 150 high, and its top left pixel (0, 0) comes from image
                            // column 0, row 6, the bottom left corner: a clockwise quarter turn.
                            int ix = rotate == rotate_none ? x : y;
                            int iy = rotate == rotate_none ? y : image.height() - 1 - x;
                            RgbTriple want = current_palette[image.at(ix, iy)];
                            RgbTriple got = seen.at(x, y);
                            // 16-bit files keep the top 5 bits of a channel, and what a peer puts
                            // in the low 3 bits may vary. Shifting by 3 compares just the bits
                            // that were saved: 255 and 248 both give 31.
                            int shift = kind == Targa16 ? 3 : 0;
                            ASSERT_EQ(got.red >> shift, want.red >> shift) << x << "," << y;
                            ASSERT_EQ(got.green >> shift, want.green >> shift) << x << "," << y;
                            ASSERT_EQ(got.blue >> shift, want.blue >> shift) << x << "," << y;
                        }
                }
            }
}

namespace {

// A board without hardware: each pixel is computed from its position, so a test can tell which row
// and column a written pixel came from.
class FakeBoard : public BufferImage {
public:
    FakeBoard(int width, int height, int format) : width_(width), height_(height), format_(format) {}
    int buffer_width() const override { return width_; }
    int buffer_height() const override { return height_; }
    int buffer_pixel_format() const override { return format_; }
    bool read_buffer_row(int row, std::uint8_t* destination) override
    {
        // Simulates a read failure on one chosen row, leaving the destination untouched.
        if (row == failing_row)
            return false;
        for (int x = 0; x < width_; ++x) {
            std::uint8_t* p = destination + x * buffer_pixel_bytes(format_);
            if (format_ == buffer_pixels_16) {
                // The column is not masked to 5 bits, so from x = 32 on it spills into the red
                // bits. fake_board_color must pack its pixels the same way to predict the result.
                store_u16(p, static_cast<std::uint16_t>((row << 10) | (x << 5) | 31));
            } else {
                p[0] = static_cast<std::uint8_t>(x);
                p[1] = static_cast<std::uint8_t>(row);
                p[2] = 200;
                // The fourth byte has a value of its own, so a test can see whether it reaches a
                // 32-bit file.
                p[3] = 77;
            }
        }
        return true;
    }
    // Rows count from 0, so -1 makes no read fail.
    int failing_row = -1;

private:
    int width_, height_, format_;
};

} // namespace

TEST(TargaBufferWriter, ConvertsBoardPixelsAndWritesBottomRowFirst)
{
    testkit::TempDir dir;
    FakeBoard board16(3, 2, buffer_pixels_16);
    Bytes file = write_with(dir.file("b.tga"), [&](int h) { return write_buffer_targa(h, board16, Targa24, false); });
    // Header, ID text, and 3 * 2 pixels of 3 bytes.
    ASSERT_EQ(file.size(), 18u + 23 + 18);
    EXPECT_EQ(file[16], 24);
    // Bottom row (1) first: pixel 0 is red 1, green 0, blue 31, each shifted up 3.
    EXPECT_EQ(Bytes(file.begin() + 41, file.begin() + 44), (Bytes{248, 0, 8}));

    FakeBoard board32(3, 2, buffer_pixels_32);
    file = write_with(dir.file("c.tga"), [&](int h) { return write_buffer_targa(h, board32, Targa16, true); });
    // Type 10 shows that the packets were asked for and written, and the 1 in the descriptor below
    // declares the attribute bit of 16-bit pixels.
    EXPECT_EQ(file[2], 10);
    EXPECT_EQ(file[17], 1);
    file = write_with(dir.file("d.tga"), [&](int h) { return write_buffer_targa(h, board32, Targa32, false); });
    // The file starts with the bottom row, so the first pixel is x = 0, row = 1. A 32-bit board
    // pixel goes into a 32-bit file unchanged, including its fourth byte.
    EXPECT_EQ(Bytes(file.begin() + 41, file.begin() + 45), (Bytes{0, 1, 200, 77}));

    write_with(dir.file("e.tga"), [&](int h) { return write_buffer_targa(h, board32, ColorMapped, false); },
               result_unsupported_type);
    // The bottom row goes out first, so row 0 is the last one read. The error must be reported
    // even though row 1 has already been read without trouble.
    board32.failing_row = 0;
    write_with(dir.file("f.tga"), [&](int h) { return write_buffer_targa(h, board32, Targa24, false); }, result_io_error);
}

namespace {

// The colour FakeBoard gives pixel (x, y), at 8 bits a channel (16-bit board
// pixels hold 5 bits, shifted up 3).
RgbTriple fake_board_color(int format, int x, int y)
{
    // A 32-bit board pixel is stored blue, green, red, so x is the blue value, y the green one,
    // and 200 the red one.
    if (format == buffer_pixels_32)
        return RgbTriple{200, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x)};
    // Repeats the packing of FakeBoard, spill included. For x = 40, y = 1 the pixel is 0x051F: red
    // 1, green 8 and blue 31, which become 8, 64 and 248.
    std::uint16_t p = static_cast<std::uint16_t>((y << 10) | (x << 5) | 31);
    return RgbTriple{static_cast<std::uint8_t>(((p >> 10) & 31) << 3), static_cast<std::uint8_t>(((p >> 5) & 31) << 3),
                     static_cast<std::uint8_t>((p & 31) << 3)};
}

} // namespace

TEST(TargaBufferWriterInterop, PeersReadTheBoardPixels)
{
    if (!testkit::have_program("convert") || !testkit::have_program("tgatoppm"))
        GTEST_SKIP() << "ImageMagick or netpbm missing";
    testkit::TempDir dir;
    for (int format : {buffer_pixels_16, buffer_pixels_32})
        for (int kind : {Targa16, Targa24, Targa32})
            for (bool compressed : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "board " << format << " kind " << kind << " compressed " << compressed);
                FakeBoard board(150, 7, format); // rows wider than one packet
                std::string tga = dir.file("b.tga");
                write_with(tga, [&](int h) { return write_buffer_targa(h, board, kind, compressed); });
                for (const std::string& peer : {std::string("convert"), std::string("tgatoppm")}) {
                    SCOPED_TRACE(peer);
                    RgbPicture seen;
                    // The board's attribute bits and alpha bytes are not part of the picture.
                    if (peer == "convert")
                        seen = peer_to_ppm(tga, dir.file("b.ppm"), "-alpha off");
                    else if (run_peer("tgatoppm '" + tga + "' | pamdepth 255 > '" + dir.file("n.ppm") + "'"))
                        seen = read_ppm(dir.file("n.ppm"));
                    ASSERT_EQ(seen.width, 150);
                    ASSERT_EQ(seen.height, 7);
                    // Five bits a channel are all that survive if either the board or the file has
                    // 16-bit pixels, so the low 3 bits are dropped from both sides. A 32-bit board
                    // saved at 24 or 32 bits must match exactly.
                    const int shift = format == buffer_pixels_16 || kind == Targa16 ? 3 : 0;
                    for (int y = 0; y < 7; ++y)
                        for (int x = 0; x < 150; ++x) {
                            RgbTriple want = fake_board_color(format, x, y);
                            RgbTriple got = seen.at(x, y);
                            ASSERT_EQ(got.red >> shift, want.red >> shift) << x << "," << y;
                            ASSERT_EQ(got.green >> shift, want.green >> shift) << x << "," << y;
                            ASSERT_EQ(got.blue >> shift, want.blue >> shift) << x << "," << y;
                        }
                }
            }
}
