// Malformed files and the codes the decoders give for them, kept from
// reading the format rules against hostile input and from fuzzing.
#include "formats/format_codes.h"
#include "formats/gif.h"
#include "formats/pic.h"
#include "formats/vmg.h"
#include "tests/formats/picture_testing.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <functional>

using namespace picture_testing;
using Bytes = std::vector<std::uint8_t>;

namespace {

using Decoder = int (*)(ByteSource&, PaletteImageSink&);

// One way of damaging a file, with the code its decoder must return. EachGivesItsCode walks the
// table: it calls file to build the bytes, decodes them from memory into a sink that drops the
// pixels, and compares the result with expected. Most rows start from the output of the project's
// own writer and overwrite or shorten it at fixed offsets, so a change in a writer's layout moves
// the damage to another field and the offsets have to follow.
struct Malformed {
    const char* what;
    Decoder decoder;
    // A function and not the bytes themselves, because the table is built during static
    // initialization; this way the writers and the temporary directory are used only once the test
    // runs.
    std::function<Bytes()> file;
    int expected;
};

// A valid file of each format to break.
Bytes valid(Writer writer, int colors, int width = 9, int height = 5)
{
    testkit::TempDir dir;
    return save_picture(writer, dir.file("valid"), make_picture(width, height, colors, 11));
}

// Overwrites in place and never inserts, so the file keeps its length and later offsets still
// hold. An offset past the end makes at() throw, which fails the test instead of writing outside
// the buffer.
Bytes changed(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values)
{
    for (std::uint8_t v : values)
        bytes.at(at++) = v;
    return bytes;
}

Bytes cut(Bytes bytes, std::size_t keep)
{
    // Without the minimum, a keep larger than the file would make resize append zeros. As it is,
    // such a call returns the file unchanged.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// Offsets are sums of layout parts. GIF: 13 bytes of header and screen descriptor, then 3 bytes
// per colour (48 or 768), then a 10-byte image descriptor with the height at 7 and the flags at 9,
// the code size at 10, a block length at 11 and code data from 12. VMG has a 10-byte header and
// PIC a 17-byte one before the palette. With code size 4 the first code is 5 bits wide and must be
// the clear code, 16; the byte 1Fh makes it 31.
const Malformed cases[] = {
    // GIF
    {"GIF empty file", decode_gif, [] { return Bytes{}; }, decode_unknown_type},
    {"GIF version 88a", decode_gif, [] { return changed(valid(write_gif, 16), 4, {'8'}); }, decode_unknown_type},
    {"GIF89a extension cut", decode_gif,
     [] { return changed(changed(valid(write_gif, 16), 4, {'9'}), 13 + 48, {'!', 0xFE, 250}); },
     decode_data_ended},
    {"GIF global table cut", decode_gif, [] { return cut(valid(write_gif, 256), 300); }, decode_data_ended},
    {"GIF extension block before the image", decode_gif, [] { return changed(valid(write_gif, 16), 13 + 48, {'!'}); },
     decode_unknown_type},
    {"GIF zero height", decode_gif, [] { return changed(valid(write_gif, 16), 13 + 48 + 7, {0, 0}); }, result_invalid_image},
    {"GIF code size 0", decode_gif, [] { return changed(valid(write_gif, 16), 13 + 48 + 10, {0}); }, -3},
    {"GIF code size 11", decode_gif, [] { return changed(valid(write_gif, 16), 13 + 48 + 10, {11}); }, -3},
    {"GIF data cut", decode_gif, [] { return cut(valid(write_gif, 256, 40, 40), 13 + 768 + 10 + 40); }, decode_data_ended},
    {"GIF first code not a clear code", decode_gif,
     [] { return changed(valid(write_gif, 16), 13 + 48 + 12, {0x1F}); }, lzw_bad_code},
    {"GIF local table cut", decode_gif,
     [] {
         // Flags 87h announce a local colour table: the top bit says it is there and the low three
         // bits, 7, give 2^(7+1) = 256 entries or 768 bytes. After the cut at most 100 bytes
         // follow the descriptor.
         Bytes b = changed(valid(write_gif, 16), 13 + 48 + 9, {0x87});
         return cut(b, 13 + 48 + 10 + 100);
     },
     decode_data_ended},
    // VMG
    {"VMG wrong signature", decode_vmg, [] { return changed(valid(write_vmg, 256), 0, {'R', 'I', 'X', '4'}); },
     decode_unknown_type},
    {"VMG compressed storage", decode_vmg, [] { return changed(valid(write_vmg, 256), 9, {1}); }, decode_unsupported},
    {"VMG zero width", decode_vmg, [] { return changed(valid(write_vmg, 16), 4, {0, 0}); }, result_invalid_image},
    {"VMG header cut", decode_vmg, [] { return cut(valid(write_vmg, 16), 7); }, decode_unknown_type},
    {"VMG palette cut", decode_vmg, [] { return cut(valid(write_vmg, 256), 400); }, decode_data_ended},
    {"VMG rows cut", decode_vmg, [] { return cut(valid(write_vmg, 16), 10 + 48 + 4 * 2 * 3); }, decode_data_ended},
    {"VMG huge size, no rows", decode_vmg, [] { return cut(changed(valid(write_vmg, 256), 4, {0xFF, 0xFF, 0xFF, 0xFF}), 778); },
     decode_data_ended},
    // PIC
    {"PIC wrong signature", decode_pic, [] { return changed(valid(write_pic, 256), 0, {0x35}); }, decode_unknown_type},
    {"PIC two colours", decode_pic, [] { return valid(write_pic, 2); }, decode_unsupported},
    {"PIC two planes of 4 bits", decode_pic, [] { return changed(valid(write_pic, 16), 10, {0x14}); }, decode_unsupported},
    {"PIC no palette flag", decode_pic, [] { return changed(valid(write_pic, 256), 11, {0}); }, decode_unsupported},
    {"PIC palette size larger than the colours", decode_pic, [] { return changed(valid(write_pic, 16), 15, {0xFF, 0xFF}); },
     decode_unsupported},
    {"PIC zero height", decode_pic, [] { return changed(valid(write_pic, 16), 4, {0, 0}); }, result_invalid_image},
    {"PIC block packed size past the end", decode_pic, [] { return changed(valid(write_pic, 256), 17 + 768 + 2, {0xFF, 0x7F}); },
     decode_unknown_type},
    {"PIC data cut", decode_pic, [] { return cut(valid(write_pic, 256, 40, 40), 17 + 768 + 2 + 5 + 300); }, decode_unknown_type},
    {"PIC 16-colour plane cut", decode_pic, [] { return cut(valid(write_pic, 16, 40, 40), 17 + 48 + 2 + 100); },
     decode_unknown_type},
    {"PIC huge picture from a few runs", decode_pic,
     [] {
         // 65535 x 65535 declared; two blocks of long runs, then the file ends.
         Bytes b = changed(valid(write_pic, 256), 2, {0xFF, 0xFF, 0xFF, 0xFF});
         // Drops the written blocks but keeps the header, the palette and the two bytes ahead of
         // the first block.
         b.resize(17 + 768 + 2);
         // The leading 15, 0 is the packed size, low byte first, and equals the number of bytes
         // added here: a 5-byte block header and two 5-byte runs. They can fill only a sliver of
         // the 4,294,836,225 declared pixels.
         b.insert(b.end(), {15, 0, 0xFF, 0xFF, 1, 1, 0, 0xFF, 0xFF, 7, 1, 0, 0xFF, 0xFF, 7});
         return b;
     },
     decode_unknown_type},
};

// Keeps no pixels: malformed files may declare pictures of gigabytes.
class RowCounter final : public PaletteImageSink {
public:
    int begin_picture(int, int height, int, const Palette&) override
    {
        height_ = height;
        return 0;
    }
    // A row outside the declared height answers -99 in place of 0, which exposes a decoder that
    // runs past the picture if it hands the sink's result on.
    int put_row(int row, const std::uint8_t*) override { return row >= 0 && row < height_ ? 0 : -99; }

private:
    // Starts at 0, so a row delivered before begin_picture is refused as well.
    int height_ = 0;
};

} // namespace

TEST(MalformedFiles, EachGivesItsCode)
{
    for (const Malformed& c : cases) {
        Bytes file = c.file();
        MemorySource source(file);
        // A new sink for each row of the table, so the height of one picture cannot excuse stray
        // rows in the next.
        RowCounter sink;
        EXPECT_EQ(c.decoder(source, sink), c.expected) << c.what;
    }
}
