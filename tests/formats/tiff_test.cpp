// TIFF files: what the writers put in them, the RGB source reader and its
// strips, the palette reader and decoder, the Microtek planes, and the
// files of libtiff and ImageMagick.
#include "formats/byte_io.h"
#include "formats/format_codes.h"
#include "formats/tiff.h"
#include "platform/dos_files.h"
#include "tests/formats/picture_testing.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <map>

using namespace picture_testing;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The entries of the first directory of a file, by tag.
std::map<int, TiffEntry> entries_of(const Bytes& file)
{
    // The first failure ends the reading without an error: an unreadable header or directory gives
    // an empty map, and a directory cut short gives the entries read so far. The callers' checks
    // on size and values then fail instead.
    MemorySource source(file);
    ByteCursor cursor(source);
    int count = 0;
    std::map<int, TiffEntry> entries;
    if (tiff_open_directory(cursor, count) != 0)
        return entries;
    for (int i = 0; i < count; ++i) {
        TiffEntry entry;
        if (!tiff_read_entry(cursor, entry))
            break;
        // A tag that occurs twice keeps its later entry, so the size of the map counts distinct
        // tags and not directory entries.
        entries[entry.tag] = entry;
    }
    return entries;
}

// A hand-made Intel-order TIFF: the directory at offset 8, then the blobs,
// whose offsets entries name as blob_offset(i).
struct TiffBuilder {
    // With blob at -1 the field is written as it stands; otherwise blob is an index into blobs,
    // and build() writes that blob's file offset in place of the field.
    struct Entry { std::uint16_t tag, type; std::uint32_t count, field; int blob = -1; };
    std::vector<Entry> entries;
    std::vector<Bytes> blobs;
    // Changes only the two mark bytes. The numbers are written the same way for any value, so 'M'
    // gives a file whose mark and number order disagree.
    char order = 'I';
    std::uint16_t version = 42;

    // Appends without looking for the tag, so adding one that is already present leaves two
    // entries, the new one last. Several refusal cases add a second width, colour map or strip
    // table this way.
    TiffBuilder& add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field)
    {
        entries.push_back({tag, type, count, field});
        return *this;
    }
    // The entry keeps the blob's index and not its offset, because each entry added later makes
    // the directory 12 bytes longer and moves all the blobs.
    TiffBuilder& add_blob(std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes blob)
    {
        blobs.push_back(std::move(blob));
        entries.push_back({tag, type, count, 0, static_cast<int>(blobs.size() - 1)});
        return *this;
    }
    // Rewrites every entry with this tag and does nothing when there is none. On an entry made by
    // add_blob it has no effect on the file, since build() ignores the field there.
    TiffBuilder& set(std::uint16_t tag, std::uint32_t field)
    {
        for (Entry& e : entries)
            if (e.tag == tag)
                e.field = field;
        return *this;
    }
    // Works out the offsets afresh and changes nothing in the builder, so a file can be built once
    // to learn its size, adjusted with set() and built again at the same length.
    Bytes build() const
    {
        // The first blob follows the 8-byte header, the 2-byte entry count, 12 bytes per entry and
        // the 4-byte link to the next directory. With 8 entries that is 8 + 2 + 96 + 4 = 110.
        std::uint32_t offset = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
        std::vector<std::uint32_t> blob_offsets;
        for (const Bytes& blob : blobs) {
            blob_offsets.push_back(offset);
            offset += static_cast<std::uint32_t>(blob.size());
        }
        ByteWriter out;
        out.u8(static_cast<std::uint8_t>(order));
        out.u8(static_cast<std::uint8_t>(order));
        out.u16(version);
        out.u32(8);
        out.u16(static_cast<std::uint16_t>(entries.size()));
        for (const Entry& e : entries) {
            out.u16(e.tag);
            out.u16(e.type);
            out.u32(e.count);
            out.u32(e.blob >= 0 ? blob_offsets[static_cast<std::size_t>(e.blob)] : e.field);
        }
        // A zero link marks this as the last directory.
        out.u32(0);
        for (const Bytes& blob : blobs)
            out.bytes(blob.data(), blob.size());
        return out.data();
    }
};

// Packs values as the 16-bit items of a blob, two bytes each: shorts({8, 8, 8}) gives 6 bytes,
// which is too long for the 4-byte field of an entry and so has to be a blob.
Bytes shorts(std::initializer_list<int> values)
{
    ByteWriter out;
    for (int v : values)
        out.u16(static_cast<std::uint16_t>(v));
    return out.data();
}

// An RGB file of width x height whose pixel (x, y) is (x, y, x + y), laid
// out in strips of rows_per_strip rows stored in reverse order in the file.
Bytes rgb_in_strips(int width, int height, int rows_per_strip)
{
    // Rounds up so that a short last strip is counted: 50 rows at 20 per strip give 3 strips, the
    // last with 10 rows.
    int strips = (height + rows_per_strip - 1) / rows_per_strip;
    TiffBuilder builder;
    builder.add(tiff_image_width, tiff_short, 1, static_cast<std::uint32_t>(width))
        .add(tiff_image_length, tiff_short, 1, static_cast<std::uint32_t>(height))
        .add_blob(tiff_bits_per_sample, tiff_short, 3, shorts({8, 8, 8}))
        .add(tiff_compression, tiff_short, 1, 1)
        .add(tiff_photometric, tiff_short, 1, 2)
        .add(tiff_strip_offsets, tiff_long, static_cast<std::uint32_t>(strips), 0)
        .add(tiff_samples_per_pixel, tiff_short, 1, 3)
        .add(tiff_rows_per_strip, tiff_short, 1, static_cast<std::uint32_t>(rows_per_strip));
    // This first build only measures the file. The strip offset is still 0, but its value does not
    // affect the length: 8 entries end at 110 and the 6-byte BitsPerSample blob at 116.
    Bytes head = builder.build();
    // Strip table after the directory, then the strips, last strip first.
    std::uint32_t table_offset = static_cast<std::uint32_t>(head.size());
    // Four bytes are set aside per strip, even for a single strip that needs no table. Three
    // strips after a head of 116 bytes put the pixels at 128.
    std::uint32_t data = table_offset + 4 * static_cast<std::uint32_t>(strips);
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(strips));
    Bytes pixels;
    // Storing the strips backwards makes their offsets fall as the row number rises, so a reader
    // that ignores the table and reads straight on gets wrong rows. For 4 x 50 pixels with 20 rows
    // per strip, strip 2 is at 128 (120 bytes), strip 1 at 248 and strip 0 at 488.
    for (int s = strips - 1; s >= 0; --s) {
        offsets[static_cast<std::size_t>(s)] = data + static_cast<std::uint32_t>(pixels.size());
        // The minimum stops the last strip at the picture's height.
        for (int y = s * rows_per_strip; y < std::min(height, (s + 1) * rows_per_strip); ++y)
            for (int x = 0; x < width; ++x)
                pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                             static_cast<std::uint8_t>(x + y)});
    }
    // One LONG fits in the entry itself, so a single strip's offset goes there directly; for more
    // strips the field has to point to the table.
    builder.set(tiff_strip_offsets, strips == 1 ? offsets[0] : table_offset);
    Bytes file = builder.build();
    // The table is written low byte first to match the 'II' mark. With one strip the reserved 4
    // bytes are filled with zeros instead, so that the pixels still start at the offset already
    // stored.
    if (strips > 1)
        for (std::uint32_t offset : offsets)
            for (int i = 0; i < 4; ++i)
                file.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
    else
        file.resize(data);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// A board image computed from the coordinates, so that a test can work out any expected pixel
// without storing a picture. Red follows x, green the row and blue their sum. At 16 bits each
// channel keeps its low 5 bits, red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4; at 32
// bits the bytes are blue, green, red and a filler.
class BoardPicture final : public BufferImage {
public:
    BoardPicture(int width, int height, int format) : width_(width), height_(height), format_(format) {}
    int buffer_width() const override { return width_; }
    int buffer_height() const override { return height_; }
    int buffer_pixel_format() const override { return format_; }
    bool read_buffer_row(int row, std::uint8_t* out) override
    {
        for (int x = 0; x < width_; ++x) {
            if (format_ == buffer_pixels_16) {
                std::uint16_t p = static_cast<std::uint16_t>(((x & 31) << 10) | ((row & 31) << 5) | ((x + row) & 31));
                store_u16(out + 2 * x, p);
            } else {
                std::uint8_t* q = out + 4 * x;
                q[0] = static_cast<std::uint8_t>(x + row);   // blue
                q[1] = static_cast<std::uint8_t>(row);
                q[2] = static_cast<std::uint8_t>(x);
                // The filler is not zero, so a writer that let it slip into the RGB output would
                // produce rows that differ from the expected ones.
                q[3] = 0xEE;
            }
        }
        // The row is filled in even when failure is reported; the writer has to go by the return
        // value.
        return row != failing_row;
    }
    // The row whose read reports failure. The default of -1 matches no row of a picture, so reads
    // succeed unless a test sets it.
    int failing_row = -1;

private:
    int width_, height_, format_;
};

} // namespace

// Checks the bytes of palette files at 4, 8 and 1 bits per pixel: the header, the directory, the
// place and scale of the colour map, and the packing of the rows.
TEST(TiffWriter, PaletteFileLayout)
{
    testkit::TempDir dir;
    IndexPicture picture = make_picture(3, 2, 16, 5);
    picture.pixels = {1, 2, 3, 15, 14, 13};
    Bytes file = save_picture(write_tiff, dir.file("p16.tif"), picture);
    ASSERT_GE(file.size(), 19u);
    // The directory offset in bytes 4 to 7 is 19, because the 8-byte header is followed by 11
    // bytes of text ending in 0 and 0x1A.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 19),
              (Bytes{'I', 'I', 42, 0, 19, 0, 0, 0, 'N', 'U', 'V', 'E', 'K', '(', 't', 'm', ')', 0, 0x1A}));
    std::map<int, TiffEntry> entries = entries_of(file);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[tiff_bits_per_sample].value(), 4u);
    // The count is in 16-bit values, three for each of the 16 colours.
    EXPECT_EQ(entries[tiff_color_map].count, 48u);
    EXPECT_EQ(entries[tiff_rows_per_strip].value(), 2u);
    // Width 3: two bytes per row, the last low nibble 0.
    std::uint32_t data = entries[tiff_strip_offsets].value();
    // The pixel data comes last, two rows of two bytes with nothing after them.
    ASSERT_EQ(file.size(), data + 4u);
    // The left pixel takes the high nibble: 1, 2, 3 become 0x12 0x30, and 15, 14, 13 become 0xFE
    // 0xD0.
    EXPECT_EQ(Bytes(file.begin() + data, file.end()), (Bytes{0x12, 0x30, 0xFE, 0xD0}));
    // The colour map follows the directory at once: 19 + 2 + 120 + 4 = 145.
    EXPECT_EQ(entries[tiff_color_map].field, 19u + 2 + 10 * 12 + 4);

    IndexPicture full = make_picture(4, 1, 256, 6);
    full.palette[0] = RgbTriple{128, 255, 0};
    file = save_picture(write_tiff, dir.file("p256.tif"), full);
    entries = entries_of(file);
    EXPECT_EQ(entries[tiff_color_map].count, 768u);
    std::uint32_t map = entries[tiff_color_map].field;
    // The map holds all the reds, then all the greens, then all the blues, so with 256 colours the
    // channels of one colour lie 512 bytes apart. Multiplying by 257 stretches 8 bits to 16: 128
    // becomes 32896 and 255 becomes exactly 65535.
    EXPECT_EQ(load_u16(&file[map]), 128 * 257);
    EXPECT_EQ(load_u16(&file[map + 512]), 65535);
    EXPECT_EQ(load_u16(&file[map + 1024]), 0);

    IndexPicture two = make_picture(10, 1, 2, 7);
    two.pixels = {0, 1, 1, 0, 0, 0, 0, 1, 1, 0};
    two.palette[1] = RgbTriple{255, 255, 255};
    file = save_picture(write_tiff, dir.file("p2.tif"), two);
    entries = entries_of(file);
    // Readers need the colour map of a palette file: two entries here.
    EXPECT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[tiff_color_map].count, 6u);
    // Two bytes in is the red of colour 1, since both reds come before the greens.
    EXPECT_EQ(load_u16(&file[entries[tiff_color_map].field + 2]), 65535);
    EXPECT_EQ(entries[tiff_photometric].value(), 3u);
    EXPECT_EQ(entries[tiff_bits_per_sample].value(), 1u);
    // The leftmost pixel is the highest bit. The first eight pixels, 01100001, give 0x61; the
    // remaining 1 and 0 are filled up with zero bits to 0x80.
    EXPECT_EQ(Bytes(file.end() - 2, file.end()), (Bytes{0x61, 0x80}));
}

// Saves a 7 x 3 picture centred in a 9 x 5 frame and reads it back, which ties the RGB writer's
// layout to what the source reader expects.
TEST(TiffRgb, WrittenFileLoadsAsTheSourceImageWithBlackMargins)
{
    testkit::TempDir dir;
    IndexPicture picture = make_picture(7, 3, 256, 8);
    picture.palette[0] = RgbTriple{200, 100, 50};   // the margins stay black all the same
    MemoryIndexRows rows = index_rows(picture);
    SaveGeometry geometry;
    geometry.image = &rows;
    geometry.area = SaveArea{0, 0, 7, 3};
    geometry.colors = 256;
    setup_save_geometry(geometry, 9, 5, 7, 3);
    current_palette = picture.palette;
    // Starts at a value that is not success, so the check below passes only if save_file stored a
    // result.
    int result = -99;
    Bytes file = save_file(write_tiff_rgb, dir.file("RGB.TIF"), geometry, result);
    ASSERT_EQ(result, 0);
    std::map<int, TiffEntry> entries = entries_of(file);
    EXPECT_EQ(entries.size(), 11u);
    // Three 16-bit values do not fit in the entry, so they follow the directory at 19 + 2 + 11 *
    // 12 + 4 = 157. They take 6 bytes, which puts the pixels at 163.
    EXPECT_EQ(entries[tiff_bits_per_sample].field, 157u);
    EXPECT_EQ(entries[tiff_strip_offsets].field, 163u);
    EXPECT_EQ(file.size(), 163u + 9 * 5 * 3);

    SourceImage image;
    // The file was saved as RGB.TIF, so opening it under this name also needs a lookup that does
    // not depend on letter case.
    ASSERT_EQ(read_tiff_rgb_header(image, dir.file("rgb.tif")), 0);
    EXPECT_EQ(image.width(), 9);
    EXPECT_EQ(image.height(), 5);
    EXPECT_EQ(image.bytes_per_pixel, 3);
    // The loaded image is described in Targa terms: type 2 is uncompressed true colour, and
    // descriptor bit 0x20 means that the top row comes first.
    EXPECT_EQ(image.header.image_type, 2);
    EXPECT_EQ(image.header.descriptor, 0x20);
    std::vector<std::uint8_t> row(27);
    for (int y = 0; y < 5; ++y) {
        ASSERT_EQ(read_source_row(image, y, row.data()), 0);
        for (int x = 0; x < 9; ++x) {
            RgbTriple expected{};
            // The margin is (9 - 7) / 2 = 1 column and (5 - 3) / 2 = 1 row on each side, so the
            // picture fills columns 1 to 7 and rows 1 to 3.
            if (x >= 1 && x < 8 && y >= 1 && y < 4)
                expected = picture.color(x - 1, y - 1);
            // Rows are delivered blue first, the reverse of the order in the TIFF file, so the
            // triple is put together from the last byte back.
            EXPECT_EQ((RgbTriple{row[3 * x + 2], row[3 * x + 1], row[3 * x]}), expected) << x << "," << y;
        }
    }
    release_source_image(image);
}

TEST(TiffRgb, RowsComeFromTheirStrips)
{
    testkit::TempDir dir;
    testkit::write_file(dir.file("S.TIF"), rgb_in_strips(4, 50, 20));
    SourceImage image;
    ASSERT_EQ(read_tiff_rgb_header(image, dir.file("S.TIF")), 0);
    EXPECT_EQ(image.strip_count, 3);
    EXPECT_EQ(image.rows_per_strip, 20);
    std::vector<std::uint8_t> row(12);
    // The rows on both sides of each strip boundary, with the first and last of the picture. Row
    // 19 ends strip 0 and row 20 starts strip 1, which lies earlier in the file.
    for (int y : {0, 19, 20, 39, 40, 49}) {
        ASSERT_EQ(read_source_row(image, y, row.data()), 0);
        EXPECT_EQ(row[1], y);                 // green
        EXPECT_EQ(row[3 * 3 + 0], 3 + y);     // blue of pixel 3, now first
        EXPECT_EQ(row[3 * 3 + 2], 3);         // red
    }
    // Row 50 has to be refused by the picture's height. 50 / 20 still names strip 2, and the file
    // has bytes where the row would be, because strip 1 is stored right after strip 2.
    EXPECT_NE(read_source_row(image, 50, row.data()), 0);
    release_source_image(image);
}

// Tries each bad file on an image that is already loaded. A refused header must return its code
// and leave the open file and the strip data usable.
TEST(TiffRgb, RefusalsLeaveTheLoadedImageAsItWas)
{
    testkit::TempDir dir;
    testkit::write_file(dir.file("GOOD.TIF"), rgb_in_strips(3, 4, 2));
    SourceImage image;
    ASSERT_EQ(read_tiff_rgb_header(image, dir.file("GOOD.TIF")), 0);
    const int good_file = image.file;

    // A valid 2 x 2 RGB file to which each case makes its change. Its 12 pixel bytes are said to
    // start at offset 8, on top of the directory: they lie inside the file, and their values do
    // not matter because no case reads them.
    auto base = [] {
        TiffBuilder b;
        b.add(tiff_image_width, tiff_short, 1, 2)
            .add(tiff_image_length, tiff_short, 1, 2)
            .add_blob(tiff_bits_per_sample, tiff_short, 3, shorts({8, 8, 8}))
            .add(tiff_compression, tiff_short, 1, 1)
            .add(tiff_photometric, tiff_short, 1, 2)
            .add(tiff_strip_offsets, tiff_long, 1, 8)
            .add(tiff_samples_per_pixel, tiff_short, 1, 3)
            .add(tiff_rows_per_strip, tiff_long, 1, 2);
        return b;
    };
    // Cases that give no code expect result_unsupported_type; the two whose strips run past the
    // end of the file name result_invalid_image.
    struct Case { const char* what; Bytes file; int expected = result_unsupported_type; };
    TiffBuilder big_order = base();
    big_order.order = 'M';
    TiffBuilder version = base();
    version.version = 43;
    const Case cases[] = {
        {"MM byte order", big_order.build()},
        {"version 43", version.build()},
        {"BitsPerSample count 1", [&] {
             TiffBuilder b = base();
             // Entry 2 is BitsPerSample because base() adds it third, so the order of the calls in
             // base() matters here. The new entry holds its value itself, and the old blob stays
             // in the file unused.
             b.entries[2] = {tiff_bits_per_sample, tiff_short, 1, 8};
             return b.build();
         }()},
        {"BitsPerSample 16", base().add_blob(tiff_bits_per_sample, tiff_short, 3, shorts({16, 16, 16})).build()},
        {"width 0", base().set(tiff_image_width, 0).build()},
        {"width above 65535", base().add(tiff_image_width, tiff_long, 1, 70000).build()},
        {"RowsPerStrip 65536", base().set(tiff_rows_per_strip, 65536).build()},
        {"RowsPerStrip 0", base().set(tiff_rows_per_strip, 0).build()},
        {"more strips than the table holds", base().set(tiff_rows_per_strip, 1).build()},
        {"strip table past the end", base().add(tiff_strip_offsets, tiff_long, 2, 0xFFFFFF00u).set(tiff_rows_per_strip, 1).build()},
        {"compressed", base().set(tiff_compression, 5).build()},
        {"palette photometric", base().set(tiff_photometric, 3).build()},
        {"planar", base().add(tiff_planar_configuration, tiff_short, 1, 2).build()},
        {"subfile of another kind", base().add(tiff_new_subfile_type, tiff_long, 1, 1).build()},
        {"no strip offsets", [] {
             TiffBuilder b;
             b.add(tiff_image_width, tiff_short, 1, 2).add(tiff_image_length, tiff_short, 1, 2)
                 .add_blob(tiff_bits_per_sample, tiff_short, 3, shorts({8, 8, 8}));
             return b.build();
         }()},
        {"directory outside the file", Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}},
        {"empty file", Bytes{}},
        // Shorter than its pixels: refused rather than loaded with black rows.
        {"strip ending past the file", base().set(tiff_strip_offsets, 0x400).build(), result_invalid_image},
        {"second strip past the file", base().set(tiff_rows_per_strip, 1)
             .add_blob(tiff_strip_offsets, tiff_long, 2, Bytes{8, 0, 0, 0, 0xF0, 0xFF, 0, 0}).build(), result_invalid_image},
    };
    // The base itself loads (the check of the table is not vacuous).
    testkit::write_file(dir.file("BASE.TIF"), base().build());
    // A separate image, so that this successful load does not replace the one the refusals are
    // checked against.
    SourceImage probe;
    EXPECT_EQ(read_tiff_rgb_header(probe, dir.file("BASE.TIF")), 0);
    release_source_image(probe);
    for (const Case& c : cases) {
        testkit::write_file(dir.file("BAD.TIF"), c.file);
        EXPECT_EQ(read_tiff_rgb_header(image, dir.file("BAD.TIF")), c.expected) << c.what;
        // An unchanged handle shows that the earlier file was not swapped for the refused one, and
        // 2 is the strip count of the good file, 4 rows at 2 per strip.
        EXPECT_EQ(image.file, good_file) << c.what;
        EXPECT_EQ(image.strip_count, 2) << c.what;
    }
    EXPECT_EQ(read_tiff_rgb_header(image, dir.file("MISSING.TIF")), result_cannot_open);
    std::vector<std::uint8_t> row(9);
    // Matching fields would not show that the handle is still open, so a row is read as well.
    // Green holds the row number, hence 3.
    EXPECT_EQ(read_source_row(image, 3, row.data()), 0);
    EXPECT_EQ(row[1], 3);
    release_source_image(image);
}

// Reads back a palette the writer saved, then goes through the refusals. They all share one zeroed
// palette, whose check at the end shows that none of them wrote to it.
TEST(TiffPalette, ReadsTheColourMap)
{
    testkit::TempDir dir;
    IndexPicture picture = make_picture(2, 2, 256, 9);
    picture.palette[7] = RgbTriple{255, 255, 255};
    save_picture(write_tiff, dir.file("P.TIF"), picture);
    Palette palette{};
    ASSERT_EQ(read_tiff_palette(dir.file("P.TIF"), 256, palette), 0);
    EXPECT_EQ(palette, picture.palette);
    Palette untouched{};
    // The file has 256 colours, so asking for 16 is a mismatch and not a cut-down palette.
    EXPECT_EQ(read_tiff_palette(dir.file("P.TIF"), 16, untouched), result_palette_mismatch);

    TiffBuilder no_map;
    no_map.add(tiff_bits_per_sample, tiff_short, 1, 1);
    testkit::write_file(dir.file("TWO.TIF"), no_map.build());
    EXPECT_EQ(read_tiff_palette(dir.file("TWO.TIF"), 2, untouched), result_no_palette);
    testkit::write_file(dir.file("MM.TIF"), Bytes{'M', 'M', 0, 42, 0, 0, 0, 8});
    EXPECT_EQ(read_tiff_palette(dir.file("MM.TIF"), 256, untouched), result_no_palette) << "not an Intel-order TIFF";
    testkit::write_file(dir.file("NOT.TIF"), Bytes{'G', 'I', 'F'});
    EXPECT_EQ(read_tiff_palette(dir.file("NOT.TIF"), 256, untouched), result_no_palette);
    TiffBuilder short_map;
    // Four bits per pixel call for 16 * 3 = 48 values; 30 would cover just 10 colours.
    short_map.add(tiff_bits_per_sample, tiff_short, 1, 4).add_blob(tiff_color_map, tiff_short, 30, Bytes(60, 0));
    testkit::write_file(dir.file("SHORT.TIF"), short_map.build());
    EXPECT_EQ(read_tiff_palette(dir.file("SHORT.TIF"), 16, untouched), result_unsupported_type);
    EXPECT_EQ(read_tiff_palette(dir.file("NONE.TIF"), 16, untouched), result_cannot_open);
    EXPECT_EQ(untouched, Palette{});
}

// Runs the palette decoder over variants of one small file and tells apart an unknown signature, a
// kind of TIFF it does not take, and pixel data that ends too early.
TEST(TiffDecoder, RefusesWhatDoesNotFit)
{
    // Three pixels at 4 bits take 2 bytes, so the two rows need 4 bytes from offset 8. The whole
    // file is 206 bytes; with the height set to 5000 the rows would need 10000, which is the case
    // of the cut rows.
    auto base = [] {
        TiffBuilder b;
        b.add(tiff_image_width, tiff_short, 1, 3)
            .add(tiff_image_length, tiff_short, 1, 2)
            .add(tiff_bits_per_sample, tiff_short, 1, 4)
            .add(tiff_compression, tiff_short, 1, 1)
            .add(tiff_photometric, tiff_short, 1, 3)
            .add(tiff_strip_offsets, tiff_long, 1, 8)
            .add(tiff_samples_per_pixel, tiff_short, 1, 1)
            .add_blob(tiff_color_map, tiff_short, 48, Bytes(96, 0xFF));
        return b;
    };
    TiffBuilder version = base();
    version.version = 41;
    TiffBuilder big_order = base();
    big_order.order = 'M';
    struct Case { const char* what; Bytes file; int expected; };
    const Case cases[] = {
        {"valid", base().build(), 0},
        {"version 41", version.build(), decode_unknown_type},
        {"MM", big_order.build(), decode_unsupported},
        {"bits 2", base().set(tiff_bits_per_sample, 2).build(), decode_unsupported},
        {"bits 1", base().set(tiff_bits_per_sample, 1).build(), decode_unsupported},
        {"RGB photometric", base().set(tiff_photometric, 2).build(), decode_unsupported},
        {"three samples", base().set(tiff_samples_per_pixel, 3).build(), decode_unsupported},
        {"height 0", base().set(tiff_image_length, 0).build(), decode_unsupported},
        {"colour map shorter than 16 entries", base().add_blob(tiff_color_map, tiff_short, 30, Bytes(60, 0)).build(),
         decode_unsupported},
        {"colour map past the end", base().add(tiff_color_map, tiff_short, 48, 0xFFFF0000u).build(), decode_unsupported},
        {"strip past the end", base().set(tiff_strip_offsets, 0x7FFFFFFF).build(), decode_data_ended},
        {"rows cut", base().set(tiff_image_length, 5000).build(), decode_data_ended},
    };
    for (const Case& c : cases) {
        // Each case gets its own source and sink, so no read position or picture carries over from
        // the case before.
        MemorySource source(c.file);
        PictureSink sink;
        EXPECT_EQ(decode_tiff(source, sink), c.expected) << c.what;
    }
}

// Checks that a file with separate colour planes is turned into interleaved rows, and that a file
// one byte too short is noticed when the row is read.
TEST(Microtek, PlanesBecomeBlueGreenRedPixels)
{
    auto base = [] {
        TiffBuilder b;
        b.add(tiff_image_width, tiff_short, 1, 2)
            .add(tiff_image_length, tiff_short, 1, 1)
            .add(tiff_bits_per_sample, tiff_short, 1, 8)
            .add(tiff_compression, tiff_short, 1, 1)
            .add(tiff_strip_offsets, tiff_long, 1, 0)
            .add(tiff_samples_per_pixel, tiff_short, 1, 3)
            .add(tiff_planar_configuration, tiff_short, 1, 2);
        return b;
    };
    TiffBuilder b = base();
    Bytes file = b.build();
    // The pixels are appended after the directory, so their offset is the length of the first
    // build: 8 + 2 + 7 * 12 + 4 = 98. Setting it does not change that length.
    b.set(tiff_strip_offsets, static_cast<std::uint32_t>(file.size()));
    file = b.build();
    file.insert(file.end(), {10, 20, 30, 40, 50, 60});
    MemorySource source(file);
    MicrotekLayout layout;
    ASSERT_EQ(read_microtek_layout(source, layout), 0);
    std::uint8_t bgr[6];
    ASSERT_EQ(read_microtek_row(source, layout, 0, bgr), 0);
    // The planes hold red 10, 20, then green 30, 40, then blue 50, 60. Pixel 0 takes the first
    // value of each, and blue is delivered first.
    EXPECT_EQ(Bytes(bgr, bgr + 6), (Bytes{50, 30, 10, 60, 40, 20}));
    Bytes cut_file(file.begin(), file.end() - 1);
    MemorySource cut(cut_file);
    // The layout read from the whole file is used again, so the missing byte, the blue of pixel 1,
    // can only show up in the row read.
    EXPECT_EQ(read_microtek_row(cut, layout, 0, bgr), decode_data_ended);

    for (Bytes bad : {base().set(tiff_planar_configuration, 1).build(),
                      base().add(tiff_strip_offsets, tiff_long, 2, 100).build(),
                      base().set(tiff_strip_offsets, 0).build(),
                      base().set(tiff_image_width, 0).build(),
                      base().add(tiff_image_width, tiff_long, 1, 65536).build()}) {
        MemorySource bad_source(bad);
        MicrotekLayout untouched;
        EXPECT_EQ(read_microtek_layout(bad_source, untouched), result_unsupported_type);
    }
}

// Writes both board formats as RGB files and reads them back, then checks that a failing board row
// reaches the caller as an I/O error.
TEST(TiffBuffer, BoardPicturesAsRgb)
{
    testkit::TempDir dir;
    for (int format : {buffer_pixels_16, buffer_pixels_32}) {
        BoardPicture board(40, 6, format);
        int handle = dos_create(dir.file("B.TIF"));
        ASSERT_GE(handle, 0);
        ASSERT_EQ(write_buffer_tiff_rgb(handle, board), 0);
        dos_close(handle);
        SourceImage image;
        ASSERT_EQ(read_tiff_rgb_header(image, dir.file("B.TIF")), 0);
        std::vector<std::uint8_t> row(120);
        for (int y = 0; y < 6; ++y) {
            ASSERT_EQ(read_source_row(image, y, row.data()), 0);
            for (int x = 0; x < 40; ++x) {
                // Five-bit channels are scaled by 8, so their maximum is 248 and not 255, and they
                // wrap at 32: column 39 gives red 7 * 8 = 56. In the 32-bit format the same column
                // keeps red 39.
                RgbTriple expected = format == buffer_pixels_16
                    ? RgbTriple{static_cast<std::uint8_t>((x & 31) * 8), static_cast<std::uint8_t>((y & 31) * 8),
                                static_cast<std::uint8_t>(((x + y) & 31) * 8)}
                    : RgbTriple{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x + y)};
                ASSERT_EQ((RgbTriple{row[3 * x + 2], row[3 * x + 1], row[3 * x]}), expected) << x << "," << y;
            }
        }
        release_source_image(image);
    }
    BoardPicture failing(8, 4, buffer_pixels_32);
    // Two rows succeed before the failure, so the error has to come out of the middle of the
    // write.
    failing.failing_row = 2;
    int handle = dos_create(dir.file("F.TIF"));
    EXPECT_EQ(write_buffer_tiff_rgb(handle, failing), result_io_error);
    // The handle stays the caller's to close after a failed write too.
    dos_close(handle);
}

// Has other TIFF readers open the files of both writers, so that an error shared by our own writer
// and reader cannot go unnoticed.
TEST(TiffPeers, LibtiffAndImageMagickReadOurFiles)
{
    if (!testkit::have_program("tiffinfo") || !testkit::have_program("tiff2rgba") || !testkit::have_program("convert"))
        GTEST_SKIP() << "libtiff tools or ImageMagick missing";
    testkit::TempDir dir;
    struct Case { int colors; picture_testing::Writer writer; };
    for (Case c : {Case{256, write_tiff}, Case{16, write_tiff}, Case{2, write_tiff}, Case{256, write_tiff_rgb}}) {
        // An odd width makes the packed rows end inside a byte: 37 pixels take 18.5 bytes at 4
        // bits and 4.625 at 1 bit, so the padding is checked as well.
        IndexPicture picture = make_picture(37, 13, c.colors, static_cast<std::uint32_t>(c.colors));
        std::string path = dir.file("ours.tif");
        save_picture(c.writer, path, picture);
        RgbPicture expected = to_rgb(picture);
        auto info = testkit::run_shell("tiffinfo " + path + " 2>&1");
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_NE(info.output.find("Image Width: 37 Image Length: 13"), std::string::npos) << info.output;
        ASSERT_TRUE(run_peer("tiff2rgba " + path + " " + dir.file("rgba.tif")));
        // The converted file has an alpha channel, which has to be dropped before comparing with
        // plain RGB.
        EXPECT_EQ(peer_to_ppm(dir.file("rgba.tif"), dir.file("a.ppm"), "-alpha off"), expected) << c.colors;
        EXPECT_EQ(peer_to_ppm(path, dir.file("b.ppm")), expected) << c.colors;
    }
}

TEST(TiffPeers, LibtiffAndImageMagickReadTheBoardWriterFiles)
{
    if (!testkit::have_program("tiffinfo") || !testkit::have_program("tiff2rgba") || !testkit::have_program("convert"))
        GTEST_SKIP() << "libtiff tools or ImageMagick missing";
    testkit::TempDir dir;
    for (int format : {buffer_pixels_16, buffer_pixels_32}) {
        // Adds the format to every failure message of this pass, since the checks below do not
        // name it.
        SCOPED_TRACE(format);
        BoardPicture board(40, 6, format);
        std::string path = dir.file("board.tif");
        int handle = dos_create(path);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(write_buffer_tiff_rgb(handle, board), 0);
        dos_close(handle);
        RgbPicture expected;
        expected.width = 40;
        expected.height = 6;
        // Pixels are appended row by row from the top, the order in which the comparison expects
        // them.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 40; ++x)
                expected.pixels.push_back(format == buffer_pixels_16
                    ? RgbTriple{static_cast<std::uint8_t>((x & 31) * 8), static_cast<std::uint8_t>((y & 31) * 8),
                                static_cast<std::uint8_t>(((x + y) & 31) * 8)}
                    : RgbTriple{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x + y)});
        auto info = testkit::run_shell("tiffinfo " + path + " 2>&1");
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_NE(info.output.find("Image Width: 40 Image Length: 6"), std::string::npos) << info.output;
        ASSERT_TRUE(run_peer("tiff2rgba " + path + " " + dir.file("rgba.tif")));
        EXPECT_EQ(peer_to_ppm(dir.file("rgba.tif"), dir.file("a.ppm"), "-alpha off"), expected);
        EXPECT_EQ(peer_to_ppm(path, dir.file("b.ppm")), expected);
    }
}

// The opposite direction: files written by ImageMagick go through our palette decoder and our RGB
// source reader.
TEST(TiffPeers, ImageMagickFilesDecodeInOurs)
{
    if (!testkit::have_program("convert"))
        GTEST_SKIP() << "ImageMagick missing";
    testkit::TempDir dir;
    for (int colors : {256, 16}) {
        IndexPicture picture = make_picture(41, 70, colors, static_cast<std::uint32_t>(colors) + 1);
        write_ppm(dir.file("in.ppm"), to_rgb(picture));
        std::string path = dir.file("im.tif");
        // 70 rows at 16 per strip make 5 strips, the last with 6 rows, so the decoder has to
        // follow a strip table and a short final strip. The bit depth is set explicitly because
        // the decoder takes 4 or 8 bits per pixel.
        ASSERT_TRUE(run_peer("convert " + dir.file("in.ppm") + " -type Palette -define tiff:bits-per-sample="
                             + (colors == 16 ? "4" : "8") + " -compress None -define tiff:rows-per-strip=16 " + path));
        Bytes file = testkit::read_file(path);
        MemorySource source(file);
        PictureSink sink;
        ASSERT_EQ(decode_tiff(source, sink), 0) << colors;
        ASSERT_EQ(sink.picture.width, 41);
        ASSERT_EQ(sink.picture.height, 70);
        // Colours are compared and not indices, since the other program is free to number the
        // palette entries differently.
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 41; ++x)
                ASSERT_EQ(sink.picture.color(x, y), picture.color(x, y)) << colors << " " << x << "," << y;
    }
    // An RGB file in several strips loads as the source image.
    IndexPicture picture = make_picture(30, 50, 256, 3);
    write_ppm(dir.file("rgb.ppm"), to_rgb(picture));
    ASSERT_TRUE(run_peer("convert " + dir.file("rgb.ppm") + " -type TrueColor -compress None -define tiff:rows-per-strip=7 "
                         + dir.file("IMRGB.TIF")));
    SourceImage image;
    ASSERT_EQ(read_tiff_rgb_header(image, dir.file("IMRGB.TIF")), 0);
    // Makes sure the file really has several strips; with a single one the rows below would not
    // test the strip lookup. 50 rows at 7 per strip should give 8.
    EXPECT_GT(image.strip_count, 1);
    std::vector<std::uint8_t> row(90);
    for (int y = 0; y < 50; ++y) {
        ASSERT_EQ(read_source_row(image, y, row.data()), 0);
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ((RgbTriple{row[3 * x + 2], row[3 * x + 1], row[3 * x]}), picture.color(x, y)) << x << "," << y;
    }
    release_source_image(image);
}

// Loads one picture from a Targa file and from a TIFF made out of it, and requires the same bytes
// from both, so that code using a source image need not know which format it came from.
TEST(TiffPeers, RgbTiffRowsEqualTheTargaRowsOfTheSamePicture)
{
    if (!testkit::have_program("convert"))
        GTEST_SKIP() << "ImageMagick missing";
    testkit::TempDir dir;
    auto made = testkit::run_program("nvsample", {"-w", "97", "-h", "61", "-d", "24", "-s", "5", dir.file("P.TGA")});
    ASSERT_EQ(made.status, 0) << made.errors;
    ASSERT_TRUE(run_peer("convert " + dir.file("P.TGA") + " -compress None -define tiff:rows-per-strip=8 "
                         + dir.file("P.TIF")));
    SourceImage targa;
    SourceImage tiff;
    ASSERT_EQ(read_targa_header(targa, dir.file("P.TGA")), 0);
    ASSERT_EQ(read_tiff_rgb_header(tiff, dir.file("P.TIF")), 0);
    ASSERT_EQ(tiff.width(), 97);
    ASSERT_EQ(tiff.height(), 61);
    std::vector<std::uint8_t> a(97 * 3), b(97 * 3);
    // Both images stay open and are read in turn, so neither may disturb the other's file position
    // or strip data.
    for (int y = 0; y < 61; ++y) {
        ASSERT_EQ(read_source_row(targa, y, a.data()), 0);
        ASSERT_EQ(read_source_row(tiff, y, b.data()), 0);
        // Row y must mean the same picture row, blue first, in both readers, however each file
        // orders its rows.
        ASSERT_EQ(a, b) << "row " << y;
    }
    release_source_image(targa);
    release_source_image(tiff);
}
