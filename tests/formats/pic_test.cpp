// PIC files: run packing, blocks, palettes.
#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "formats/pic.h"
#include "tests/formats/picture_testing.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

using namespace picture_testing;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Checks write_pic, read_pic_palette and decode_pic against PIC bytes spelled out by hand. The
// writer tests save a generated picture through save_picture and inspect the raw result: header
// fields at fixed offsets, then the block list that blocks_of walks from the palette to the end of
// the file. The palette and decoder tests go the other way and feed hand-built files to the
// readers, so a mistake shared by writer and reader cannot cancel out. Multi-byte fields are
// stored low byte first.
IndexPicture filled(int width, int height, int colors, std::uint8_t value)
{
    IndexPicture picture = make_picture(width, height, colors, 1);
    std::fill(picture.pixels.begin(), picture.pixels.end(), value);
    return picture;
}

// Sizes from one block header. packed counts the five header bytes as well as the data, so it is
// also the distance to the next block; unpacked is what the data expands to.
struct Block {
    int packed;
    int unpacked;
};

// The block count and the blocks that follow the palette.
std::vector<Block> blocks_of(const Bytes& file, int palette_bytes, int& count)
{
    // The fixed header is 17 bytes, so with a 768-byte palette the block count sits at byte 785
    // and the first block at 787.
    std::size_t pos = 17 + static_cast<std::size_t>(palette_bytes);
    count = load_u16(&file[pos]);
    pos += 2;
    std::vector<Block> blocks;
    while (pos + 5 <= file.size()) {
        Block block{load_u16(&file[pos]), load_u16(&file[pos + 2])};
        // The fifth header byte is the run marker. The writer is expected to use 1, while a file
        // to be decoded may name another, as the AAh block further down does.
        EXPECT_EQ(file[pos + 4], 1);
        blocks.push_back(block);
        pos += static_cast<std::size_t>(block.packed);
    }
    // Stray bytes after the last block, or a packed size that reaches past the end, make the
    // position miss the file size.
    EXPECT_EQ(pos, file.size());
    return blocks;
}

} // namespace

TEST(PicWriter, HeaderOfEachColourCount)
{
    testkit::TempDir dir;
    struct Case { int colors; std::uint8_t plane_info; char mode; int type; int size; };
    for (Case c : {Case{256, 0x08, 'L', 4, 768}, Case{16, 0x31, 'M', 5, 48}, Case{2, 0x01, 'O', 0, 0}}) {
        IndexPicture picture = make_picture(7, 3, c.colors, 2);
        picture.palette[1] = RgbTriple{255, 4, 3};
        Bytes file = save_picture(write_pic, dir.file("h.pic"), picture);
        // This has to stop the test on failure, because the lines below index the vector without a
        // bounds check. 19 is the header plus the block count.
        ASSERT_GT(file.size(), 19u + static_cast<std::size_t>(c.size));
        EXPECT_EQ(load_u16(&file[0]), 0x1234);
        EXPECT_EQ(load_u16(&file[2]), 7);
        EXPECT_EQ(load_u16(&file[4]), 3);
        EXPECT_EQ(file[10], c.plane_info);
        EXPECT_EQ(file[11], 0xFF);
        EXPECT_EQ(file[12], c.mode);
        EXPECT_EQ(load_u16(&file[13]), c.type);
        EXPECT_EQ(load_u16(&file[15]), c.size);
        if (c.size > 0) {
            // Entry 1 starts at 17 + 3 = 20. Channels are cut from eight bits to six by dropping
            // the low two: 255 becomes 63, 4 becomes 1 and 3 becomes 0.
            EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 23), (Bytes{63, 1, 0}));
        }
    }
}

TEST(PicWriter, RunsAreCodedAsTheFormatWants)
{
    testkit::TempDir dir;
    struct Case { const char* what; IndexPicture picture; Bytes data; };
    IndexPicture mixed = filled(4, 1, 256, 9);
    mixed.pixels = {1, 5, 5, 6};
    // A run is marker, length, value. A length over 255 is written as 0 followed by 16 bits, so
    // 640 = 0280h gives 80h, 02h. A pixel equal to the marker must be coded as a run of one, or a
    // reader would take it for the start of a run; other single bytes stand as they are.
    const Case cases[] = {
        {"640 equal bytes", filled(640, 1, 256, 7), {1, 0, 0x80, 0x02, 7}},
        {"lone marker, pair, lone byte", mixed, {1, 1, 1, 1, 2, 5, 6}},
        {"one pixel", filled(1, 1, 256, 200), {200}},
    };
    for (const Case& c : cases) {
        Bytes file = save_picture(write_pic, dir.file("r.pic"), c.picture);
        int count = 0;
        std::vector<Block> blocks = blocks_of(file, 768, count);
        EXPECT_EQ(count, 1) << c.what;
        ASSERT_EQ(blocks.size(), 1u) << c.what;
        EXPECT_EQ(blocks[0].unpacked, c.picture.width) << c.what;
        // Data of the first block starts after header, palette, block count and the block's own
        // five bytes, at 792.
        EXPECT_EQ(Bytes(file.begin() + 17 + 768 + 2 + 5, file.end()), c.data) << c.what;
    }
}

TEST(PicWriter, BlocksExpandToAtMost8000Bytes)
{
    testkit::TempDir dir;
    struct Case {
        const char* what;
        IndexPicture picture;
        std::vector<int> unpacked;   // of the blocks in the file
        int counted;
    };
    // Sixteen-colour planes hold one bit per pixel in whole bytes: 20 pixels take 3 bytes, and 10
    // rows make 30 per plane. No block spans two planes. 80 pixels take 10 bytes, so 800 rows fill
    // a block exactly.
    const Case cases[] = {
        {"100 x 100 of 256 colours", make_picture(100, 100, 256, 4), {8000, 2000}, 2},
        {"exactly 8000 bytes", make_picture(80, 100, 256, 5), {8000}, 1},
        {"16 colours: a block per plane", make_picture(20, 10, 16, 6), {30, 30, 30, 30}, 4},
        // Planes of exactly 8000 bytes leave an empty, counted block after
        // each of the first three.
        {"16-colour planes of 8000 bytes", make_picture(80, 800, 16, 7), {8000, 0, 8000, 0, 8000, 0, 8000}, 7},
    };
    for (const Case& c : cases) {
        Bytes file = save_picture(write_pic, dir.file("b.pic"), c.picture);
        int count = 0;
        std::vector<Block> blocks = blocks_of(file, c.picture.colors == 256 ? 768 : 48, count);
        EXPECT_EQ(count, c.counted) << c.what;
        std::vector<int> unpacked;
        for (const Block& block : blocks)
            unpacked.push_back(block.unpacked);
        EXPECT_EQ(unpacked, c.unpacked) << c.what;
    }
}

TEST(PicPalette, SixBitTriplesAndEgaRegisters)
{
    testkit::TempDir dir;
    // Builds a 1 x 1 picture's header and palette with no block count or blocks after it, which is
    // enough for read_pic_palette. The palette size field follows the bytes passed in, so a case
    // can disagree with the colour count just by passing another length.
    auto pic_file = [](std::uint8_t plane_info, int type, const Bytes& palette) {
        Bytes file{0x34, 0x12, 1, 0, 1, 0, 0, 0, 0, 0, plane_info, 0xFF, 'M'};
        file.push_back(static_cast<std::uint8_t>(type));
        file.push_back(0);
        file.push_back(static_cast<std::uint8_t>(palette.size()));
        file.push_back(static_cast<std::uint8_t>(palette.size() >> 8));
        file.insert(file.end(), palette.begin(), palette.end());
        return file;
    };
    // The largest six-bit value, 63, is expected back as 63 * 4 = 252, not 255.
    testkit::write_file(dir.file("S.PIC"), pic_file(0x31, 5, Bytes(48, 63)));
    Palette palette{};
    palette[16] = RgbTriple{9, 9, 9};
    ASSERT_EQ(read_pic_palette(dir.file("S.PIC"), 16, palette), 0);
    EXPECT_EQ(palette[0], (RgbTriple{252, 252, 252}));
    EXPECT_EQ(palette[15], (RgbTriple{252, 252, 252}));
    EXPECT_EQ(palette[16], (RgbTriple{9, 9, 9}));   // only the entries read change

    // Type 3 stores one register byte per entry instead of three channels. Entry 2 held 252s from
    // the read above, so finding it black shows that a zero register is written too.
    Bytes ega(16, 0);
    ega[0] = 0x3F;
    ega[1] = 0x01;
    testkit::write_file(dir.file("E.PIC"), pic_file(0x31, 3, ega));
    ASSERT_EQ(read_pic_palette(dir.file("E.PIC"), 16, palette), 0);
    EXPECT_EQ(palette[0], (RgbTriple{255, 255, 255}));
    EXPECT_EQ(palette[1], (RgbTriple{0, 0, 170}));
    EXPECT_EQ(palette[2], (RgbTriple{0, 0, 0}));

    struct Case { const char* what; Bytes file; int display_colors; int expected; };
    Bytes no_flag = pic_file(0x31, 5, Bytes(48, 1));
    no_flag[11] = 0;
    Bytes cut = pic_file(0x31, 5, Bytes(48, 1));
    // The header still promises 48 palette bytes, but 30 - 17 leaves just 13 of them.
    cut.resize(30);
    const Case refusals[] = {
        {"planes differ from the display", pic_file(0x31, 5, Bytes(48, 1)), 256, result_palette_mismatch},
        {"palette size not 3 x colours", pic_file(0x31, 5, Bytes(60, 1)), 16, result_palette_mismatch},
        {"unknown palette type", pic_file(0x31, 7, Bytes(48, 1)), 16, result_palette_mismatch},
        {"no palette flag", no_flag, 16, result_no_palette},
        {"palette cut short", cut, 16, result_no_palette},
    };
    for (const Case& c : refusals) {
        testkit::write_file(dir.file("X.PIC"), c.file);
        // The refused files carry nonzero palette bytes, so a reader that stored entries before
        // finding the fault would show up against this zeroed palette.
        Palette untouched{};
        EXPECT_EQ(read_pic_palette(dir.file("X.PIC"), c.display_colors, untouched), c.expected) << c.what;
        EXPECT_EQ(untouched, Palette{}) << c.what;
    }
    EXPECT_EQ(read_pic_palette(dir.file("MISSING.PIC"), 16, palette), result_cannot_open);
}

TEST(PicDecoder, EgaPaletteAndRunsAcrossLines)
{
    // 16 colours in mode "G": 16 register bytes; one run covers all of plane 0
    // and 1 (4 lines of 1 byte), then planes 2 and 3 are zero.
    Bytes file{0x34, 0x12, 8, 0, 2, 0, 0, 0, 0, 0, 0x31, 0xFF, 'G', 3, 0, 16, 0};
    Bytes ega(16, 0);
    ega[3] = 0x3F;
    file.insert(file.end(), ega.begin(), ega.end());
    file.insert(file.end(), {1, 0});                // block count
    // Packed size is the 5 header bytes plus 6 of data; unpacked is 4 planes x 2 lines x 1 byte =
    // 8.
    file.insert(file.end(), {5 + 6, 0, 8, 0, 0xAA}); // marker AAh
    file.insert(file.end(), {0xAA, 4, 0xFF, 0xAA, 4, 0x00});
    MemorySource source(file);
    PictureSink sink;
    ASSERT_EQ(decode_pic(source, sink), 0);
    EXPECT_EQ(sink.picture.palette[3], (RgbTriple{255, 255, 255}));
    // Planes 0 and 1 are all ones and planes 2 and 3 all zeros, so each pixel's index is 1 + 2 =
    // 3.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(sink.picture.at(x, y), 3);
    // Lines are stored from the bottom up, so the decoder hands over row 1 before row 0.
    EXPECT_EQ(sink.picture.rows_seen, (std::vector<int>{1, 0}));
}
