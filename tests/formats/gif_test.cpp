// The LZW coder, the GIF87a decoder and the GIF palette reader.
#include "formats/gif.h"
#include "formats/format_codes.h"
#include "platform/dos_files.h"
#include "tests/formats/picture_testing.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

using namespace picture_testing;

namespace {

// Checks the LZW coder by itself, then whole GIF files that are read, scanned, written and
// exchanged with other programs. Small vector-backed sources and sinks let encode() and decode()
// run the coder in memory, while trace_codes() reads a stream without the decoder to see where
// code widths change. gif_file() wraps encode() output in a GIF87a file and gif89a() adds
// extensions and frames to it, so decoder tests can alter single bytes at known offsets. Checks
// that need an outside program are skipped when it is not installed.
class VectorPixels final : public LzwPixelSource {
public:
    // Only a reference is kept, so the vector must outlive this object.
    explicit VectorPixels(const std::vector<std::uint8_t>& pixels) : pixels_(pixels) {}
    // Pixels come back as 0 to 255, so -1 can mark the end of the input without clashing with a
    // value.
    int next_pixel() override { return next_ < pixels_.size() ? pixels_[next_++] : -1; }

private:
    const std::vector<std::uint8_t>& pixels_;
    std::size_t next_ = 0;
};

class VectorSink final : public LzwByteSink {
public:
    // Returning 0 tells the encoder to go on; a sink that returns a negative value stops it, as
    // the Full sink below does.
    int put_byte(std::uint8_t value) override
    {
        bytes.push_back(value);
        return 0;
    }
    std::vector<std::uint8_t> bytes;
};

class VectorBytes final : public LzwByteSource {
public:
    explicit VectorBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    int next_byte() override { return next_ < bytes_.size() ? bytes_[next_++] : -1; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t next_ = 0;
};

class CollectPixels final : public LzwPixelSink {
public:
    // The decoder hands over runs of pixels, which are appended in order; how they are divided
    // into calls does not matter to the tests.
    int put_pixels(const std::uint8_t* p, int count) override
    {
        pixels.insert(pixels.end(), p, p + count);
        return 0;
    }
    std::vector<std::uint8_t> pixels;
};

std::vector<std::uint8_t> encode(int m, const std::vector<std::uint8_t>& pixels)
{
    VectorPixels source(pixels);
    VectorSink sink;
    // A failure here is recorded but does not stop the test, so callers still get whatever bytes
    // were written.
    EXPECT_EQ(lzw_encode(m, source, sink), 0);
    return sink.bytes;
}

int decode(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& pixels)
{
    VectorBytes source(data);
    CollectPixels sink;
    int result = lzw_decode(source, sink);
    // Copied on failure too, so the caller sees the pixels decoded before the error.
    pixels = sink.pixels;
    return result;
}

// The codes of an encoded stream, read back with the code widths the
// decoder would use (for checking where the width changes).
struct CodeTrace {
    std::vector<int> codes;
    std::vector<int> widths;
};
// Reads a stream independently of lzw_decode: it joins the sub-blocks, then takes codes low bit
// first while counting table entries the way a decoder would. It records each code with the width
// it was read at, including clear and end codes.
CodeTrace trace_codes(const std::vector<std::uint8_t>& data)
{
    int m = data[0];
    std::vector<std::uint8_t> bits_bytes;
    // Each step skips a length byte and its data, so a block of length 2 at position 1 moves pos
    // to 4. The zero-length block stops the walk.
    for (std::size_t pos = 1; pos < data.size() && data[pos] != 0; pos += data[pos] + 1u)
        bits_bytes.insert(bits_bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(pos) + 1,
                          data.begin() + static_cast<std::ptrdiff_t>(pos) + 1 + data[pos]);
    CodeTrace trace;
    // For m = 8 this gives clear code 256, end code 257, first free code 258 and a starting width
    // of 9 bits.
    int clear = 1 << m, bits = m + 1, next = clear + 2;
    std::size_t bit = 0;
    bool first = true;
    for (;;) {
        // Fewer bits than one code are left, so the stream stopped without an end code.
        if (bit + bits > bits_bytes.size() * 8)
            break;
        int code = 0;
        // Codes are packed from the lowest bit of each byte upwards and may cross byte boundaries,
        // so they are gathered bit by bit.
        for (int i = 0; i < bits; ++i, ++bit)
            code |= ((bits_bytes[bit / 8] >> (bit % 8)) & 1) << i;
        trace.codes.push_back(code);
        trace.widths.push_back(bits);
        if (code == clear + 1)
            break;
        // The clear code itself is still read at the old width; only the code after it goes back
        // to m + 1 bits.
        if (code == clear) {
            bits = m + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        // The first code after a clear has no predecessor to extend and so adds no string. Each
        // later one adds one until all 4096 codes are taken.
        if (!first && next < 4096)
            ++next;
        first = false;
        // The width grows as soon as the next free code no longer fits: with 9 bits that is when
        // next reaches 512. It stays at 12 bits once there.
        if (next >= (1 << bits) && bits < 12)
            ++bits;
    }
    return trace;
}

} // namespace

TEST(LzwEncoder, OnePixelOfSixteenColoursIsOneTwoByteBlock)
{
    // Five-bit codes 16 (clear), 0 and 17 (end) pack to 16 + 17 * 1024 = 4410h, stored low byte
    // first as 10h, 44h. Around them stand the code size 4, the block length 2 and the closing
    // zero.
    EXPECT_EQ(encode(4, {0}), (std::vector<std::uint8_t>{4, 2, 0x10, 0x44, 0}));
}

TEST(LzwEncoder, MinimumCodeSizes)
{
    // 1 becomes 2; outside 1..9 nothing is written.
    EXPECT_EQ(encode(1, {1})[0], 2);
    // The size is refused before the code size byte goes out, so the sink has to stay empty.
    for (int m : {0, 10}) {
        std::vector<std::uint8_t> pixels{0};
        VectorPixels source(pixels);
        VectorSink sink;
        EXPECT_EQ(lzw_encode(m, source, sink), -3);
        EXPECT_TRUE(sink.bytes.empty());
    }
}

TEST(LzwEncoder, PixelSourceErrorAbortsAndSinkErrorIsPassedOn)
{
    struct Failing final : LzwPixelSource {
        int calls = 0;
        // Gives two good pixels, then -4. Unlike -1, which ends the picture normally, this must
        // come back as the encoder's result.
        int next_pixel() override { return ++calls < 3 ? 1 : -4; }
    } failing;
    VectorSink sink;
    EXPECT_EQ(lzw_encode(8, failing, sink), -4);

    struct Full final : LzwByteSink {
        // Refuses every byte, so the encoder has to pass on the very first failure it meets.
        int put_byte(std::uint8_t) override { return -4; }
    } full;
    std::vector<std::uint8_t> pixels{1, 2, 3};
    VectorPixels source(pixels);
    EXPECT_EQ(lzw_encode(8, source, full), -4);
}

TEST(LzwEncoder, CodeWidthGrowsRightAfterCode512AndClearsWhenTableIsFull)
{
    // Distinct pairs make a new string at almost every pixel.
    std::vector<std::uint8_t> pixels;
    // Because 7 is odd, i * 7 takes 256 different values modulo 256 in the first 256 steps, so no
    // pair of neighbours repeats there. The length of 40000 is there to fill the table at least
    // once.
    for (int i = 0; i < 40000; ++i)
        pixels.push_back(static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF));
    std::vector<std::uint8_t> data = encode(8, pixels);
    CodeTrace trace = trace_codes(data);
    ASSERT_FALSE(trace.codes.empty());
    EXPECT_EQ(trace.codes.front(), 256);
    // Every pair of the first 256 pixels is new, so data code k (from 1)
    // assigns code 257 + k: code 512 comes with data code 255, and the next
    // code is the first of 10 bits.
    EXPECT_EQ(trace.widths[1], 9);
    EXPECT_EQ(trace.widths[255], 9);
    EXPECT_EQ(trace.widths[256], 10);
    // Table full: a clear code of 12 bits, then codes restart at 9 bits.
    bool saw_clear = false;
    // Starts at 1 to pass over the opening clear code and stops one short of the end because the
    // width of the following code is read too.
    for (std::size_t i = 1; i + 1 < trace.codes.size(); ++i)
        if (trace.codes[i] == 256) {
            EXPECT_EQ(trace.widths[i], 12);
            EXPECT_EQ(trace.widths[i + 1], 9);
            saw_clear = true;
        }
    // Without this the loop above would pass even if the table had never filled.
    EXPECT_TRUE(saw_clear);
    EXPECT_EQ(trace.codes.back(), 257);
    std::vector<std::uint8_t> back;
    ASSERT_EQ(decode(data, back), 0);
    EXPECT_EQ(back, pixels);
}

TEST(LzwEncoder, SubBlocksHoldAtMost255BytesAndEndWithZeroLength)
{
    // The picture size changes with the seed, so the data ends at different places within its last
    // block.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        IndexPicture picture = make_picture(301, 97 + static_cast<int>(seed), 256, seed);
        std::vector<std::uint8_t> data = encode(8, picture.pixels);
        std::size_t pos = 1;
        while (data[pos] != 0) {
            EXPECT_GE(data[pos], 1);
            pos += data[pos] + 1u;
            // Must stop the test at once, since the loop condition reads data[pos] next.
            ASSERT_LT(pos, data.size());
        }
        // The zero-length block has to be the last byte, with nothing written after it.
        EXPECT_EQ(pos + 1, data.size());
    }
}

TEST(LzwCoder, RoundTripsEveryCodeSize)
{
    // Only 2 to 8 are used because the decoder refuses 1 and 9, though the encoder takes both.
    for (int m : {2, 3, 4, 5, 6, 7, 8}) {
        for (int length : {1, 2, 3, 255, 5000, 70000}) {
            IndexPicture picture = make_picture(length, 1, 1 << m, static_cast<std::uint32_t>(m * 100 + length));
            std::vector<std::uint8_t> back;
            ASSERT_EQ(decode(encode(m, picture.pixels), back), 0) << m << " " << length;
            EXPECT_EQ(back, picture.pixels) << m << " " << length;
        }
    }
    // A long single-colour run exercises strings defined by their own code.
    std::vector<std::uint8_t> run(100000, 3);
    std::vector<std::uint8_t> back;
    ASSERT_EQ(decode(encode(2, run), back), 0);
    EXPECT_EQ(back, run);
}

TEST(LzwDecoder, AcceptsACodeEqualToTheNextFreeCode)
{
    // m = 2: clear 4, literal 1, code 6 (= next free, "1 1"), end 5; 3 bits each.
    // Bits: 100 100 011 101 -> bytes 0b11100100 = E4h, 0b00001010... built below.
    std::uint32_t bits = 0;
    int count = 0;
    // The packed value is 4 + 8 + 384 + 2560 = 2956 = 0B8Ch, which is stored as the bytes 8Ch,
    // 0Bh.
    for (int code : {4, 1, 6, 5}) {
        bits |= static_cast<std::uint32_t>(code) << count;
        count += 3;
    }
    std::vector<std::uint8_t> data{2, 2, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8), 0};
    std::vector<std::uint8_t> pixels;
    ASSERT_EQ(decode(data, pixels), 0);
    // Code 1 gives one pixel. Code 6 is not yet in the table, so it must mean the previous string
    // plus its own first pixel, which gives two more.
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{1, 1, 1}));
}

TEST(LzwDecoder, RefusesWhatCannotOccur)
{
    // Packs codes at a fixed m + 1 bits into a single block. This suits only short streams: the
    // width never grows, and everything must fit in 64 bits.
    auto stream = [](int m, std::initializer_list<int> codes) {
        std::vector<std::uint8_t> bytes;
        std::uint64_t bits = 0;
        int count = 0;
        for (int code : codes) {
            bits |= static_cast<std::uint64_t>(code) << count;
            count += m + 1;
        }
        for (int i = 0; i < (count + 7) / 8; ++i)
            bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        std::vector<std::uint8_t> data{static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(bytes.size())};
        data.insert(data.end(), bytes.begin(), bytes.end());
        data.push_back(0);
        return data;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        int expected;
    };
    // With m = 2 the clear code is 4, the end code 5 and the first free code 6. After 4, 1 the
    // highest code allowed is therefore 6, and 7 is refused. In the last case 0Ch holds 4 and 1,
    // so the codes start well and the data then runs out inside the announced 200 bytes. A result
    // of -1 means ended data, -3 a refused code size.
    const Case cases[] = {
        {"code size 1", {1, 1, 0, 0}, -3},
        {"code size 9", {9, 1, 0, 0}, -3},
        {"code size 12", {12, 1, 0, 0}, -3},
        {"no clear code first", stream(2, {1, 5}), lzw_bad_code},
        {"clear code then a non-literal", stream(2, {4, 6, 5}), lzw_bad_code},
        {"code above the next free code", stream(2, {4, 1, 7, 5}), lzw_bad_code},
        {"data ends before the end code", stream(2, {4, 1, 1}), -1},
        {"no data at all", {}, -1},
        {"no block after the code size", {8}, -1},
        {"block longer than the file", {2, 200, 0x0C}, -1},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> pixels;
        EXPECT_EQ(decode(c.data, pixels), c.expected) << c.what;
    }
}

namespace {

// A GIF87a file around encoded data, built by hand.
std::vector<std::uint8_t> gif_file(int width, int height, const IndexPicture& picture, int m, bool interlaced,
                                   bool local_table)
{
    // The signature and the screen fields take 13 bytes, so a global table starts at offset 13.
    // Width and height are separate from the picture so that a test can make the header disagree
    // with the data.
    std::vector<std::uint8_t> file{'G', 'I', 'F', '8', '7', 'a'};
    auto word = [&](int v) {
        file.push_back(static_cast<std::uint8_t>(v));
        file.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    int code = 0;
    // Finds the smallest table of 2 << code entries that holds the colours: 16 colours give code
    // 3, 2 colours give code 0.
    while ((2 << code) < picture.colors)
        ++code;
    word(width);
    word(height);
    // Bit 80h announces a global table. With a local table it is clear, and the same size code
    // goes into the image descriptor instead.
    file.push_back(static_cast<std::uint8_t>(local_table ? 0x00 : 0x80 | code));
    file.push_back(0);
    file.push_back(0);
    auto table = [&] {
        for (int i = 0; i < (2 << code); ++i)
            file.insert(file.end(), {picture.palette[i].red, picture.palette[i].green, picture.palette[i].blue});
    };
    if (!local_table)
        table();
    file.push_back(',');
    word(0);
    word(0);
    word(width);
    word(height);
    file.push_back(static_cast<std::uint8_t>((local_table ? 0x80 | code : 0) | (interlaced ? 0x40 : 0)));
    if (local_table)
        table();
    std::vector<std::uint8_t> order;
    if (!interlaced) {
        order = picture.pixels;
    } else {
        // Rows are stored in four passes. For height 9 the order is 0, 8, then 4, then 2, 6, then
        // 1, 3, 5, 7. The picture must hold at least height rows of the given width.
        for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < height; y += step)
                order.insert(order.end(), picture.pixels.begin() + y * width,
                             picture.pixels.begin() + (y + 1) * width);
    }
    std::vector<std::uint8_t> data = encode(m, order);
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(';');
    return file;
}

} // namespace

TEST(GifDecoder, InterlacedAndLocalTablesGiveThePicture)
{
    // The heights include ones where later passes have no rows at all: with height 1 only the
    // first pass has any.
    for (int height : {1, 2, 3, 5, 8, 9, 17}) {
        for (bool interlaced : {false, true}) {
            for (bool local : {false, true}) {
                IndexPicture picture = make_picture(13, height, 16, static_cast<std::uint32_t>(height));
                std::vector<std::uint8_t> file = gif_file(13, height, picture, 4, interlaced, local);
                MemorySource source(file);
                PictureSink sink;
                ASSERT_EQ(decode_gif(source, sink), 0) << height << interlaced << local;
                EXPECT_EQ(sink.picture.pixels, picture.pixels);
                EXPECT_EQ(sink.picture.colors, 16);
                for (int i = 0; i < 16; ++i)
                    EXPECT_EQ(sink.picture.palette[i], picture.palette[i]);
                // Rows reach the sink in file order, not sorted. The second to arrive is row 8 if
                // the picture has one, else row 4, which needs a height of at least 5.
                if (interlaced && height >= 5) {
                    EXPECT_EQ(sink.picture.rows_seen[1], height > 8 ? 8 : 4);
                }
            }
        }
    }
}

TEST(GifDecoder, PixelsPastThePictureAreDroppedAndShortDataIsAnError)
{
    IndexPicture picture = make_picture(6, 4, 4, 9);
    IndexPicture longer = picture;
    // Thirty pixels are five more rows of 6, so the data holds 54 pixels where the header asks for
    // 24.
    longer.pixels.insert(longer.pixels.end(), 30, 2);
    longer.height = 9;
    // The file says 4 rows; the data holds 9.
    std::vector<std::uint8_t> file = gif_file(6, 4, longer, 2, false, false);
    MemorySource source(file);
    PictureSink sink;
    ASSERT_EQ(decode_gif(source, sink), 0);
    EXPECT_EQ(sink.picture.pixels, picture.pixels);

    // Here the header asks for 36 pixels and the data holds 24. The LZW stream ends properly, so
    // the missing rows alone must cause the error.
    std::vector<std::uint8_t> tall = gif_file(6, 6, picture, 2, false, false);
    MemorySource short_source(tall);
    PictureSink short_sink;
    EXPECT_EQ(decode_gif(short_source, short_sink), decode_data_ended);
}

TEST(GifDecoder, OnlyGifWithAnImageDescriptor)
{
    IndexPicture picture = make_picture(2, 2, 2, 1);
    std::vector<std::uint8_t> good = gif_file(2, 2, picture, 2, false, false);
    std::vector<std::uint8_t> version88 = good;
    version88[4] = '8';
    // A GIF87a has no extensions to skip.
    std::vector<std::uint8_t> extension = good;
    // The table of two colours takes 6 bytes after the 13 of the header, so offset 19 is where the
    // image descriptor's comma stands.
    extension[13 + 6] = '!';
    std::vector<std::uint8_t> trailer_only = good;
    // The file now ends where its image should begin; it is also marked 89a, so the version is not
    // what gets it refused.
    trailer_only[13 + 6] = ';';
    trailer_only[4] = '9';
    std::vector<std::uint8_t> empty = good;
    // The descriptor's width follows the comma and two 16-bit positions, hence the offset of 5.
    empty[13 + 6 + 5] = 0;   // width 0
    for (auto [file, expected] : {std::pair{version88, -3}, {extension, -3}, {trailer_only, -3}, {empty, -10}}) {
        MemorySource source(file);
        PictureSink sink;
        EXPECT_EQ(decode_gif(source, sink), expected);
    }
}

namespace {

// A GIF87a file made GIF89a, with blocks put in front of its image and
// more frames after it.
std::vector<std::uint8_t> gif89a(std::vector<std::uint8_t> file, std::size_t image_at,
                                 const std::vector<std::uint8_t>& extensions, int later_frames)
{
    file[4] = '9';
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(image_at), extensions.begin(), extensions.end());
    // The copy runs from the inserted extensions up to the trailer, so each later frame repeats
    // the extensions as well. A separate vector is needed because inserting into file would
    // invalidate iterators into itself.
    std::vector<std::uint8_t> frame(file.begin() + static_cast<std::ptrdiff_t>(image_at), file.end() - 1);
    for (int i = 0; i < later_frames; ++i)
        file.insert(file.end() - 1, frame.begin(), frame.end());
    return file;
}

// The flag 01h turns transparency on, 10 is the delay and 5 the transparent colour index.
const std::vector<std::uint8_t> control_transparent_5{'!', 0xF9, 4, 0x01, 10, 0, 5, 0};
// Two sub-blocks, of 3 and 2 bytes, so a reader has to follow the chain of lengths to its zero
// rather than skip one block.
const std::vector<std::uint8_t> comment{'!', 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0};
const std::vector<std::uint8_t> netscape_loop{'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                              '2', '.', '0', 3, 1, 0, 0, 0};

} // namespace

TEST(GifDecoder, Gif89aSkipsExtensionsKeepsTheTransparentColourAndCountsLaterFrames)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> extensions;
        int later_frames;
        bool local_table;
    };
    std::vector<std::uint8_t> all = netscape_loop;
    all.insert(all.end(), comment.begin(), comment.end());
    all.insert(all.end(), control_transparent_5.begin(), control_transparent_5.end());
    const Case cases[] = {
        {"no extension", {}, 0, false},
        {"transparency", control_transparent_5, 0, false},
        {"animation with every kind of block", all, 2, false},
        {"local tables", comment, 1, true},
    };
    for (const Case& c : cases) {
        IndexPicture picture = make_picture(11, 7, 16, 5);
        // Sixteen colours take 48 bytes. With a local table nothing lies between the 13 header
        // bytes and the image.
        const std::size_t image_at = c.local_table ? 13 : 13 + 48;
        std::vector<std::uint8_t> file
            = gif89a(gif_file(11, 7, picture, 4, false, c.local_table), image_at, c.extensions, c.later_frames);
        MemorySource source(file);
        PictureSink sink;
        // Starts at a value no count can have, so a decoder that leaves it unset is noticed.
        int later = -1;
        ASSERT_EQ(decode_gif(source, sink, later), 0) << c.what;
        EXPECT_EQ(later, c.later_frames) << c.what;
        EXPECT_EQ(sink.picture.pixels, picture.pixels) << c.what;
        // Colour 5 is the transparent one in two of the cases, and its table entry must come
        // through unchanged.
        EXPECT_EQ(sink.picture.palette[5], picture.palette[5]) << c.what;

        GifImageScan scan;
        // The same source has just been read by decode_gif, so the scan must not depend on where
        // that left it.
        ASSERT_EQ(scan_gif_images(source, scan), 0);
        EXPECT_EQ(scan.images, 1 + c.later_frames) << c.what;
        EXPECT_EQ(scan.local_table, c.local_table) << c.what;
        EXPECT_TRUE(scan.complete) << c.what;

        // Takes off the trailer, the closing zero and the end of the last image's data. A cut file
        // is still a successful scan; only complete tells of it, and it must be set anew because
        // scan is reused.
        file.resize(file.size() - 4);
        MemorySource cut_source(file);
        ASSERT_EQ(scan_gif_images(cut_source, scan), 0);
        EXPECT_FALSE(scan.complete) << c.what;
    }
}

TEST(GifPeers, GifsicleGif89aDecodesToItsFirstFrame)
{
    if (!testkit::have_program("convert") || !testkit::have_program("gifsicle"))
        GTEST_SKIP() << "ImageMagick or gifsicle is not installed";
    testkit::TempDir dir;
    IndexPicture first = make_picture(29, 17, 64, 7);
    IndexPicture second = make_picture(29, 17, 64, 8);
    write_ppm(dir.file("a.ppm"), to_rgb(first));
    write_ppm(dir.file("b.ppm"), to_rgb(second));
    const std::string cd = "cd " + dir.path().string() + " && ";
    ASSERT_EQ(testkit::run_shell(cd + "convert a.ppm GIF87:a.gif && convert b.ppm GIF87:b.gif").status, 0);
    struct Case {
        const char* what;
        std::string command;
        int later_frames;
    };
    const Case cases[] = {
        {"comment and transparency", "gifsicle --comment hello --transparent 3 a.gif", 0},
        {"interlaced", "gifsicle --interlace --comment hello a.gif", 0},
        {"animation", "gifsicle --loopcount=forever --delay 10 a.gif b.gif a.gif", 2},
    };
    for (const Case& c : cases) {
        auto run = testkit::run_shell(cd + c.command + " > out.gif");
        ASSERT_EQ(run.status, 0) << run.errors;
        std::vector<std::uint8_t> file = testkit::read_file(dir.file("out.gif"));
        // Makes sure the program really wrote the newer version, since a GIF87a file would leave
        // the case untested.
        ASSERT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a") << c.what;
        MemorySource source(file);
        PictureSink sink;
        int later = -1;
        ASSERT_EQ(decode_gif(source, sink, later), 0) << c.what;
        EXPECT_EQ(later, c.later_frames) << c.what;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 29; ++x)
                ASSERT_EQ(sink.picture.color(x, y), first.color(x, y)) << c.what << " " << x << "," << y;
    }
}

TEST(GifPalette, ReadsTheGlobalTableOfTheDisplaysSize)
{
    testkit::TempDir dir;
    IndexPicture picture = make_picture(3, 3, 16, 4);
    std::vector<std::uint8_t> file = gif_file(3, 3, picture, 4, false, false);
    testkit::write_file(dir.file("P16.GIF"), file);
    Palette palette{};
    // An entry beyond the 16 requested, set beforehand to show that the reader leaves the rest of
    // the palette alone.
    palette[20] = RgbTriple{1, 2, 3};
    // The file was written as P16.GIF, so the name has to be found regardless of case.
    ASSERT_EQ(read_gif_palette(dir.file("p16.gif"), 16, palette), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(palette[i], picture.palette[i]);
    EXPECT_EQ(palette[20], (RgbTriple{1, 2, 3}));

    Palette untouched{};
    // From here on each call fails for a different reason, and the shared palette must still be
    // empty at the end.
    EXPECT_EQ(read_gif_palette(dir.file("P16.GIF"), 256, untouched), result_palette_mismatch);
    EXPECT_EQ(untouched, Palette{});
    EXPECT_EQ(read_gif_palette(dir.file("NONE.GIF"), 16, untouched), result_cannot_open);

    std::vector<std::uint8_t> not_gif = file;
    not_gif[0] = 'X';
    testkit::write_file(dir.file("BAD.GIF"), not_gif);
    EXPECT_EQ(read_gif_palette(dir.file("BAD.GIF"), 16, untouched), result_no_palette);
    std::vector<std::uint8_t> no_table = file;
    // Clears the bit that announces a global table in the packed byte at offset 10.
    no_table[10] &= 0x7F;
    testkit::write_file(dir.file("NOTAB.GIF"), no_table);
    EXPECT_EQ(read_gif_palette(dir.file("NOTAB.GIF"), 16, untouched), result_no_palette);
    // Twenty bytes leave only 7 of the 48 table bytes after the header.
    std::vector<std::uint8_t> cut(file.begin(), file.begin() + 20);
    testkit::write_file(dir.file("CUT.GIF"), cut);
    EXPECT_EQ(read_gif_palette(dir.file("CUT.GIF"), 16, untouched), result_no_palette);
    EXPECT_EQ(untouched, Palette{});
}

TEST(GifPeers, ImageMagickGif87aDecodesToItsPixels)
{
    if (!testkit::have_program("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    testkit::TempDir dir;
    // The count of 200 is not a power of two, so the file's table must have more entries than the
    // picture has colours.
    for (int colors : {2, 16, 200}) {
        for (bool interlaced : {false, true}) {
            IndexPicture picture = make_picture(37, 23, colors, static_cast<std::uint32_t>(colors));
            write_ppm(dir.file("in.ppm"), to_rgb(picture));
            std::string out = dir.file("out.gif");
            auto run = testkit::run_shell("convert " + dir.file("in.ppm") + (interlaced ? " -interlace GIF" : "")
                                          + " GIF87:" + out);
            ASSERT_EQ(run.status, 0) << run.errors;
            std::vector<std::uint8_t> file = testkit::read_file(out);
            MemorySource source(file);
            PictureSink sink;
            ASSERT_EQ(decode_gif(source, sink), 0) << colors << interlaced;
            ASSERT_EQ(sink.picture.width, 37);
            ASSERT_EQ(sink.picture.height, 23);
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x)
                    ASSERT_EQ(sink.picture.color(x, y), picture.color(x, y)) << x << "," << y;
        }
    }
}

TEST(GifWriter, OnePixelFileByteForByte)
{
    testkit::TempDir dir;
    IndexPicture picture = make_picture(1, 1, 16, 3);
    picture.pixels[0] = 0;
    // The adapter changes only the packed screen byte: 93h and D3h differ in bit 40h, and both
    // have size code 3 for 16 colours.
    for (int adapter : {0, 4}) {
        MemoryIndexRows rows = index_rows(picture);
        SaveGeometry geometry;
        whole_image_geometry(geometry, rows, 16);
        geometry.adapter_id = static_cast<std::int16_t>(adapter);
        // The writer takes its colours from this global, so it must be set before saving.
        current_palette = picture.palette;
        int result = -99;
        std::vector<std::uint8_t> file = save_file(write_gif, dir.file("one.gif"), geometry, result);
        ASSERT_EQ(result, 0);
        std::vector<std::uint8_t> expected{'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0,
                                           static_cast<std::uint8_t>(adapter == 4 ? 0xD3 : 0x93), 0, 0};
        for (int i = 0; i < 16; ++i)
            expected.insert(expected.end(), {picture.palette[i].red, picture.palette[i].green, picture.palette[i].blue});
        // The image's own packed byte is 3: the size code without the local table bit. The LZW
        // bytes are the ones worked out in the first encoder test.
        expected.insert(expected.end(), {',', 0, 0, 0, 0, 1, 0, 1, 0, 3, 4, 2, 0x10, 0x44, 0, ';'});
        EXPECT_EQ(file, expected);
    }
}

TEST(GifWriter, HeaderBytesForEachColourCount)
{
    testkit::TempDir dir;
    struct Case { int colors; std::uint8_t packed; std::uint8_t code_size; };
    // The low three bits give the table size: 7 for 256 colours, 3 for 16, 0 for 2. Two colours
    // still use LZW code size 2, the smallest the encoder writes.
    for (Case c : {Case{256, 0xD7, 8}, Case{16, 0x93, 4}, Case{2, 0x80, 2}}) {
        IndexPicture picture = make_picture(5, 4, c.colors, 1);
        std::vector<std::uint8_t> file = save_picture(write_gif, dir.file("h.gif"), picture);
        // Besides header and table there must be the 10-byte image descriptor and the code size
        // byte, which are indexed below.
        ASSERT_GT(file.size(), 13u + 3u * c.colors + 11u);
        EXPECT_EQ(file[10], c.packed);
        std::size_t descriptor = 13 + 3u * static_cast<std::size_t>(c.colors);
        EXPECT_EQ(file[descriptor], ',');
        EXPECT_EQ(file[descriptor + 9], c.packed & 7);
        EXPECT_EQ(file[descriptor + 10], c.code_size);
        EXPECT_EQ(file.back(), ';');
    }
}

TEST(GifWriter, FailedWritesAndRowReadsAreReported)
{
    IndexPicture picture = make_picture(300, 40, 256, 8);
    MemoryIndexRows rows = index_rows(picture);
    SaveGeometry geometry;
    whole_image_geometry(geometry, rows, 256);
    // This Linux device opens normally but fails every write for lack of space.
    int handle = dos_open("/dev/full", DosAccess::write);
    if (handle < 0)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(write_gif(handle, geometry), result_io_error);
    dos_close(handle);

    testkit::TempDir dir;
    // The geometry points at rows, so this takes effect without setting it up again. Row 20 of 40
    // fails when part of the image has already been read.
    rows.failing_row = 20;
    // Starts as success, so the error has to come from the writer.
    int result = 0;
    save_file(write_gif, dir.file("f.gif"), geometry, result);
    EXPECT_EQ(result, result_io_error);
}

TEST(GifPeers, OurFilesOpenInImageMagickAndNetpbm)
{
    testkit::TempDir dir;
    for (int colors : {256, 16, 2}) {
        IndexPicture picture = make_picture(61, 29, colors, static_cast<std::uint32_t>(colors) + 7);
        std::string path = dir.file("ours.gif");
        save_picture(write_gif, path, picture);
        RgbPicture expected = to_rgb(picture);
        if (testkit::have_program("convert")) {
            EXPECT_EQ(peer_to_ppm(path, dir.file("im.ppm")), expected) << colors;
        }
        if (testkit::have_program("giftopnm")) {
            ASSERT_TRUE(run_peer("giftopnm " + path + " > " + dir.file("np.ppm")));
            EXPECT_EQ(read_ppm(dir.file("np.ppm")), expected) << colors;
        }
        if (testkit::have_program("giftext")) {
            // Only the exit status counts here; the listing itself is thrown away.
            EXPECT_TRUE(run_peer("giftext " + path + " > /dev/null"));
        }
    }
}
