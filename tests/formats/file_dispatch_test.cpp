// Every code of the four type lists reaches its reader or writer.
#include "formats/file_dispatch.h"

#include "formats/format_codes.h"
#include "formats/targa.h"
#include "index_image.h"
#include "picture_testing.h"
#include "platform/dos_files.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/recording_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Saves a 9 x 4 picture, the same for equal colors because the seed is fixed, and hands back the
// file's bytes; result gets the writer's code. The bytes come back even when the writer refuses,
// so callers must look at result. The picture's palette stays in current_palette after the return.
Bytes save_with_code(const std::string& path, int code, int colors, int& result)
{
    picture_testing::IndexPicture picture = picture_testing::make_picture(9, 4, colors, 3);
    MemoryIndexRows rows = picture_testing::index_rows(picture);
    SaveGeometry geometry;
    whole_image_geometry(geometry, rows, colors);
    // The writers take their colours from this global, not from the geometry, so it must be set
    // before the write.
    current_palette = picture.palette;
    int handle = dos_create(path);
    EXPECT_GE(handle, 0);
    result = write_save_image(code, handle, geometry);
    dos_close(handle);
    return testkit::read_file(path);
}

// The board's picture saved with a save-buffer code: the writer's result.
int save_buffer_with_code(const std::string& path, int code, BufferImage& board)
{
    int handle = dos_create(path);
    EXPECT_GE(handle, 0);
    const int result = write_save_buffer(code, handle, board);
    dos_close(handle);
    return result;
}

// A 5 x 3 board of 32-bit pixels whose bytes count up, 0 to 59 over the three rows. Setting
// failing_row makes the read of that row report failure.
class StripesBoard : public BufferImage {
public:
    int buffer_width() const override { return 5; }
    int buffer_height() const override { return 3; }
    int buffer_pixel_format() const override { return buffer_pixels_32; }
    bool read_buffer_row(int row, std::uint8_t* destination) override
    {
        // A row is 5 pixels of 4 bytes, 20 in all; row 2 runs from 40 to 59, so no value wraps and
        // no two bytes of the board are equal.
        for (int i = 0; i < 20; ++i)
            destination[i] = static_cast<std::uint8_t>(row * 20 + i);
        // The failing row is filled too: only the returned false tells a writer that it can't use
        // the bytes.
        return row != failing_row;
    }
    int failing_row = -1;
};

// A one-row true-colour TARGA file with the given pixel data.
void write_targa_file(const std::string& path, std::uint8_t image_type, int width, int depth, const Bytes& data)
{
    // Nothing here checks that data fills width pixels, so the caller must pass plain pixels or
    // run-length packets to match image_type.
    TargaHeader header;
    header.image_type = image_type;
    header.width = static_cast<std::uint16_t>(width);
    header.height = 1;
    header.pixel_depth = static_cast<std::uint8_t>(depth);
    ByteWriter writer;
    write_targa_header_fields(writer, header);
    writer.bytes(data.data(), data.size());
    testkit::write_file(path, writer.data());
}

// Takes at most count bytes; a shorter file gives a shorter string, so a comparison fails instead
// of reading past the end.
std::string start_of(const Bytes& file, std::size_t count)
{
    return std::string(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(count, file.size())));
}

} // namespace

// A code is also the index of its entry in save_image_types, so the loop meets every type of the
// list, and one added there without a branch below falls into the TARGA check.
TEST(FileDispatch, EachSaveImageCodeWritesItsFormat)
{
    testkit::TempDir dir;
    for (int code = 0; code < file_type_count(save_image_types); ++code) {
        SCOPED_TRACE(save_image_types[code].label);
        int result = -99;
        Bytes file = save_with_code(dir.file("s.out"), code, 256, result);
        ASSERT_EQ(result, result_ok);
        // The checks below index up to byte 16; the ASSERT leaves the test before a short file
        // could be read out of range.
        ASSERT_GT(file.size(), 18u);
        switch (code) {
        case save_pcx: EXPECT_EQ(file[0], 0x0A); break;
        case save_tiff:
        case save_tiff_rgb: EXPECT_EQ(start_of(file, 2), "II"); break;
        case save_gif: EXPECT_EQ(start_of(file, 6), "GIF87a"); break;
        case save_pic: EXPECT_EQ(load_u16(file.data()), 0x1234); break;
        case save_vmg: EXPECT_EQ(start_of(file, 4), "RIX3"); break;
        case save_eps: EXPECT_EQ(start_of(file, 4), "%!PS"); break;
        case save_png: EXPECT_EQ(start_of(file, 4), "\x89PNG"); break;
        default: {
            // The eight TARGA codes run on from save_cmap_targa in pairs, plain then compressed,
            // one pair for each depth. For k = 3, k / 2 = 1 picks 16 bits and the image type is 2
            // + 8 = 10; k = 0 is the colour-mapped type 1 with 8 bits.
            int k = code - save_cmap_targa;
            static const std::uint8_t depths[] = {8, 16, 24, 32};
            EXPECT_EQ(file[2], (k / 2 == 0 ? 1 : 2) + (k % 2 == 1 ? 8 : 0));
            EXPECT_EQ(file[16], depths[k / 2]);
        }
        }
    }
    int result = -99;
    // The list ends at code 15, so 16 has no writer.
    save_with_code(dir.file("s.out"), 16, 256, result);
    EXPECT_EQ(result, result_not_supported);
    // VMG is a known code, but with two colours it is refused with a result of its own.
    save_with_code(dir.file("s.out"), save_vmg, 2, result);
    EXPECT_EQ(result, result_vmg_two_colors);
}

// 65535 is the most an unsigned 16-bit size can hold. The refusal must come before any work: no
// row is read and the created file stays empty.
TEST(FileDispatch, FileSizesBeyond65535AreRefusedForEveryWriter)
{
    testkit::TempDir dir;
    struct Size { int width, height, rotate; };
    // The check is on the file after rotation: 1 x 70000 turned a quarter is 70000 wide.
    for (Size size : {Size{70000, 1, rotate_none}, Size{2, 65536, rotate_none}, Size{1, 70000, rotate_90},
                      Size{70000, 1, rotate_270}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + " turned "
                     + std::to_string(size.rotate));
        // One image serves all codes of a size, so its reads count shows a single row fetched by
        // whichever writer.
        MemoryIndexRows image(size.width, size.height);
        SaveGeometry geometry;
        whole_image_geometry(geometry, image, 256, size.rotate);
        for (int code = 0; code < file_type_count(save_image_types); ++code) {
            SCOPED_TRACE(save_image_types[code].label);
            int handle = dos_create(dir.file("big.out"));
            ASSERT_GE(handle, 0);
            EXPECT_EQ(write_save_image(code, handle, geometry), result_not_supported);
            dos_close(handle);
            EXPECT_TRUE(testkit::read_file(dir.file("big.out")).empty());
            EXPECT_EQ(image.reads, 0);
        }
    }
}

TEST(FileDispatch, EachSaveBufferCodeWritesItsFormat)
{
    testkit::TempDir dir;
    StripesBoard board;
    for (int code = 0; code < file_type_count(save_buffer_types); ++code) {
        SCOPED_TRACE(save_buffer_types[code].label);
        ASSERT_EQ(save_buffer_with_code(dir.file("b.out"), code, board), result_ok);
        Bytes file = testkit::read_file(dir.file("b.out"));
        if (code == buffer_tiff_rgb) {
            EXPECT_EQ(start_of(file, 2), "II");
        } else if (code == buffer_eps) {
            EXPECT_EQ(start_of(file, 4), "%!PS");
        } else if (code == buffer_png) {
            EXPECT_EQ(start_of(file, 4), "\x89PNG");
        } else {
            // Six TARGA codes in plain and compressed pairs: k = 3 gives type 10 and 16 + 8 * 1 =
            // 24 bits.
            int k = code - buffer_targa16;
            EXPECT_EQ(file[2], k % 2 == 1 ? 10 : 2);
            EXPECT_EQ(file[16], 16 + 8 * (k / 2));
        }
    }
    // Index 9 is the list's end mark, not a type.
    EXPECT_EQ(save_buffer_with_code(dir.file("b.out"), 9, board), result_not_supported);
}

TEST(FileDispatch, ABoardRowThatCannotBeReadIsAnIoErrorForEverySaveBufferCode)
{
    testkit::TempDir dir;
    StripesBoard board;
    // Row 1 is the middle of three, so a writer going from the top or from the bottom has one good
    // row behind it when the read fails.
    board.failing_row = 1;
    for (int code = 0; code < file_type_count(save_buffer_types); ++code) {
        SCOPED_TRACE(save_buffer_types[code].label);
        EXPECT_EQ(save_buffer_with_code(dir.file("b.out"), code, board), result_io_error);
    }
}

TEST(FileDispatch, LoadCodesReachTheirReaders)
{
    testkit::TempDir dir;
    write_targa_file(dir.file("a.tga"), targa_true_color, 1, 24, Bytes(3, 0));
    for (int code : {load_tga, load_pix, load_win}) {
        SourceImage image;
        EXPECT_EQ(read_load_image(code, image, dir.file("a.tga")), result_ok) << code;
        release_source_image(image);
    }
    SourceImage image;
    // The TIFF reader turns a TARGA file down with its own code, which shows that the dispatch got
    // there; load_bpx ends like a code outside the list.
    EXPECT_EQ(read_load_image(load_tiff_rgb, image, dir.file("a.tga")), result_unsupported_type);
    EXPECT_EQ(read_load_image(load_bpx, image, dir.file("a.tga")), result_unknown_load_type);
    EXPECT_EQ(read_load_image(-1, image, dir.file("a.tga")), result_unknown_load_type);

    int result = -99;
    save_with_code(dir.file("p.pcx"), save_pcx, 16, result);
    ASSERT_EQ(result, result_ok);
    Palette palette{};
    EXPECT_EQ(read_load_palette(palette_pcx, dir.file("p.pcx"), 16, palette), result_ok);
    // current_palette still holds the colours that save_with_code saved.
    EXPECT_EQ(palette[1], current_palette[1]);
    // The file has 16 colours, and a palette is taken only for a display of the same count.
    EXPECT_EQ(read_load_palette(palette_pcx, dir.file("p.pcx"), 256, palette), result_palette_mismatch);
    EXPECT_EQ(read_load_palette(palette_vmg, dir.file("p.pcx"), 16, palette), result_not_supported);
    save_with_code(dir.file("p.gif"), save_gif, 16, result);
    EXPECT_EQ(read_load_palette(palette_gif, dir.file("p.gif"), 16, palette), result_ok);
    save_with_code(dir.file("p.png"), save_png, 16, result);
    EXPECT_EQ(read_load_palette(palette_png, dir.file("p.png"), 16, palette), result_ok);
}

TEST(FileDispatch, FailedSaveLeavesWhatTheNameHeldAndASuccessfulOneReplacesIt)
{
    testkit::TempDir dir;
    std::string path = dir.file("OUT.VMG");
    testkit::write_text(path, "earlier file");
    picture_testing::IndexPicture picture = picture_testing::make_picture(6, 2, 2, 1);
    MemoryIndexRows rows = picture_testing::index_rows(picture);
    SaveGeometry geometry;
    whole_image_geometry(geometry, rows, 2);
    current_palette = picture.palette;
    // Two colours make the VMG save fail without any trouble on the disk.
    EXPECT_EQ(save_image_file(path, save_vmg, geometry), result_vmg_two_colors);
    Bytes kept = testkit::read_file(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left";

    // The code alone picks the format: a PCX file, first byte 0x0A, goes under the name OUT.VMG.
    EXPECT_EQ(save_image_file(path, save_pcx, geometry), result_ok);
    EXPECT_EQ(testkit::read_file(path)[0], 0x0A);
    EXPECT_EQ(save_image_file(dir.file("no/such/dir/X.PCX"), save_pcx, geometry), result_cannot_open);

    StripesBoard board;
    EXPECT_EQ(save_buffer_file(dir.file("B.TGA"), buffer_targa24_compressed, board), result_ok);
    EXPECT_EQ(testkit::read_file(dir.file("B.TGA"))[2], 10);
}

TEST(FileDispatch, LoadReadsTheHeaderThenTheRows)
{
    testkit::TempDir dir;
    // 0x81 is a run packet: the high bit marks a run and the low seven bits, 1, mean two pixels.
    // Both get the bytes 34 12, so the row decodes to four bytes.
    write_targa_file(dir.file("r.tga"), targa_true_color_rle, 2, 16, {0x81, 0x34, 0x12});
    SourceImage image;
    RecordingStatus status;
    ASSERT_EQ(load_image_file(dir.file("r.tga"), load_tga, image, SourceLoadSettings{}, status), result_ok);
    EXPECT_TRUE(image.rows_cached);
    Bytes row(4);
    ASSERT_EQ(read_source_row(image, 0, row.data()), result_ok);
    EXPECT_EQ(row, (Bytes{0x34, 0x12, 0x34, 0x12}));
    // A code without a reader is turned down without touching the image, so the picture loaded
    // above can still be used and has to be released at the end.
    EXPECT_EQ(load_image_file(dir.file("r.tga"), load_bpx, image, SourceLoadSettings{}, status), result_unknown_load_type);
    EXPECT_EQ(image.width(), 2) << "the loaded image stays";
    release_source_image(image);
}
