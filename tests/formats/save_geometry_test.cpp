// Type lists, default names, pads and the rotated row fetch.
#include "formats/save_geometry.h"

#include "formats/format_codes.h"
#include "index_image.h"
#include "vmm/vmm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// The codes are positions in the lists, so an entry put in the middle would shift the codes behind
// it. The labels and extensions tie chosen codes to their entries.
TEST(FileTypes, ListsHaveTheirCodesInOrder)
{
    EXPECT_EQ(file_type_count(save_image_types), 16);
    EXPECT_EQ(file_type_count(load_image_types), 7);
    EXPECT_EQ(file_type_count(load_palette_types), 6);
    EXPECT_EQ(file_type_count(save_buffer_types), 9);
    EXPECT_STREQ(save_image_types[save_eps].label, "Color EPS");
    EXPECT_STREQ(save_image_types[save_targa24_compressed].label, "TARGA 24-C");
    EXPECT_STREQ(load_image_types[load_tiff_rgb].extension, "TIF");
    // The photographs follow the described five, whose codes keep their meaning.
    EXPECT_STREQ(load_image_types[load_png].label, "PNG");
    EXPECT_STREQ(load_image_types[load_jpeg].extension, "JP*");
    EXPECT_STREQ(load_palette_types[palette_pic].extension, "PIC");
    EXPECT_STREQ(save_buffer_types[buffer_targa16].label, "Targa 16");
    // PNG follows the described types of the save, palette and buffer lists.
    EXPECT_STREQ(save_image_types[save_png].extension, "PNG");
    EXPECT_STREQ(load_palette_types[palette_png].label, "PNG");
    EXPECT_STREQ(save_buffer_types[buffer_png].label, "PNG");
    // file_type_count stops before the end mark: nine buffer types, 0 to 8, and the mark at 9.
    EXPECT_EQ(save_buffer_types[9].kind, file_type_end);
}

// Only the last extension is replaced, and a name without one gets it added. The part before the
// last dot chooses the case: letters all in lower case give a lower-case extension, while a
// capital, as in Photo, or no letter at all, as in 1990, gives upper case.
TEST(FileTypes, DefaultSaveNameReplacesTheLastExtensionInTheNamesCase)
{
    EXPECT_EQ(default_save_name("PICTURE.TGA", save_gif), "PICTURE.GIF");
    EXPECT_EQ(default_save_name("NONAME", save_pcx), "NONAME.PCX");
    EXPECT_EQ(default_save_name("A.B.TGA", save_eps), "A.B.EPS");
    EXPECT_EQ(default_save_name("photo.tga", save_gif), "photo.gif");
    EXPECT_EQ(default_save_name("holiday.2024.tga", save_targa24), "holiday.2024.tga");
    EXPECT_EQ(default_save_name("Photo.tga", save_pcx), "Photo.PCX");
    EXPECT_EQ(default_save_name("1990.tga", save_pic), "1990.PIC");
    EXPECT_EQ(default_save_name("photo.tga", save_png), "photo.png");
}

// The first line holds the inputs, the second the expected image size and pads. The image size is
// the area's after rotation.
struct PadCase {
    int file_width, file_height, area_width, area_height, rotate;
    int image_width, image_height, left, right, top, bottom;
};

class SaveGeometryPads : public ::testing::TestWithParam<PadCase> {};

TEST_P(SaveGeometryPads, CentresTheAreaInTheFile)
{
    const PadCase& c = GetParam();
    SaveGeometry geometry;
    // Set before setup_save_geometry, which gets the unturned area size and swaps the sides
    // itself.
    geometry.rotate_type = static_cast<std::int16_t>(c.rotate);
    geometry.area = SaveArea{0, 0, c.area_width, c.area_height};
    setup_save_geometry(geometry, c.file_width, c.file_height, c.area_width, c.area_height);
    EXPECT_EQ(geometry.image_width, c.image_width);
    EXPECT_EQ(geometry.image_height, c.image_height);
    EXPECT_EQ(geometry.pad_left, c.left);
    EXPECT_EQ(geometry.pad_right, c.right);
    EXPECT_EQ(geometry.pad_top, c.top);
    EXPECT_EQ(geometry.pad_bottom, c.bottom);
    EXPECT_EQ(geometry.pad_left + geometry.image_width + geometry.pad_right, geometry.file_width);
    EXPECT_EQ(geometry.pad_top + geometry.image_height + geometry.pad_bottom, geometry.file_height);
}

// 100 in 640 leaves 540, 270 on each side; 101 leaves 539, and the odd pixel goes right, 269 and
// 270. As soon as one side doesn't fit, both take the area's size: 700 x 300 gets no pads at top
// and bottom although 300 is less than 480.
INSTANTIATE_TEST_SUITE_P(Cases, SaveGeometryPads,
                         ::testing::Values(PadCase{640, 480, 100, 50, 0, 100, 50, 270, 270, 215, 215},
                                           PadCase{640, 480, 100, 50, 1, 50, 100, 295, 295, 190, 190},
                                           PadCase{640, 480, 101, 50, 0, 101, 50, 269, 270, 215, 215},
                                           // Larger than the screen: the file takes the area's size.
                                           PadCase{640, 480, 700, 300, 0, 700, 300, 0, 0, 0, 0},
                                           // Wider than 16-bit signed sizes hold.
                                           PadCase{65535, 100, 40001, 100, 0, 40001, 100, 12767, 12767, 0, 0},
                                           PadCase{640, 480, 100, 40000, 1, 40000, 100, 0, 0, 0, 0},
                                           // Image size with a rotated area.
                                           PadCase{100, 50, 100, 50, 3, 50, 100, 0, 0, 0, 0}));

TEST(SaveGeometry, RowBytesFollowTheColourMode)
{
    SaveGeometry geometry;
    geometry.colors = 16;
    // With 16 colours the row counts one bit a pixel: 9 bits round up to 2 bytes. With 256 it is a
    // byte a pixel. setup_save_geometry must run again after colors changes, since it works out
    // the value.
    setup_save_geometry(geometry, 9, 3, 9, 3);
    EXPECT_EQ(geometry.file_row_bytes, 2);
    geometry.colors = 256;
    setup_save_geometry(geometry, 9, 3, 9, 3);
    EXPECT_EQ(geometry.file_row_bytes, 9);
}

namespace {

// Pixel value (x, y) of the test picture: unique per pixel within the area.
std::uint8_t pixel_value(int x, int y) { return static_cast<std::uint8_t>(y * 16 + x); }

// pixel_value tells pixels apart only while x and y stay below 16; the larger picture further down
// serves to count reads.
MemoryIndexRows numbered_image(int width, int height)
{
    MemoryIndexRows image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = pixel_value(x, y);
    return image;
}

// Fetches from the first row to the last; the number and length of the rows follow the turned
// size. The EXPECT lets the rest go on after a failed row.
std::vector<std::vector<std::uint8_t>> fetch_all(SaveGeometry& geometry)
{
    std::vector<std::vector<std::uint8_t>> rows;
    for (int r = 0; r < geometry.image_height; ++r) {
        std::vector<std::uint8_t> row(geometry.image_width);
        EXPECT_EQ(fetch_save_row(geometry, r, row.data()), result_ok);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(FetchSaveRow, AppliesEachRotationToTheArea)
{
    // Area of 3 x 2 at (1, 2) inside a 6 x 5 picture.
    MemoryIndexRows image = numbered_image(6, 5);
    // The area lies off the corner and isn't square, so a forgotten offset or swapped sides give
    // wrong values.
    const int x = 1, y = 2, w = 3, h = 2;
    for (int rotate = 0; rotate < 4; ++rotate) {
        SCOPED_TRACE(rotate);
        SaveGeometry geometry;
        geometry.image = &image;
        geometry.area = SaveArea{x, y, w, h};
        geometry.rotate_type = static_cast<std::int16_t>(rotate);
        setup_save_geometry(geometry, w, h, w, h);
        auto rows = fetch_all(geometry);
        for (int r = 0; r < geometry.image_height; ++r)
            for (int i = 0; i < geometry.image_width; ++i) {
                int expected = 0;
                // A quarter turn reads a column from the bottom up; three quarters read it from
                // the top down, beginning with the last column. For rotate 1, file row 0 is pixels
                // (1, 3) and (1, 2), with the values 49 and 33.
                switch (rotate) {
                case 0: expected = pixel_value(x + i, y + r); break;
                case 1: expected = pixel_value(x + r, y + h - 1 - i); break;
                case 2: expected = pixel_value(x + w - 1 - i, y + h - 1 - r); break;
                case 3: expected = pixel_value(x + w - 1 - r, y + i); break;
                }
                EXPECT_EQ(rows[r][i], expected) << "row " << r << " pixel " << i;
            }
    }
}

TEST(FetchSaveRow, HalfTurnStartsWithTheBottomRowMirrored)
{
    MemoryIndexRows image = numbered_image(4, 3);
    SaveGeometry geometry;
    whole_image_geometry(geometry, image, 256, rotate_180);
    std::vector<std::uint8_t> row(4);
    ASSERT_EQ(fetch_save_row(geometry, 0, row.data()), result_ok);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{pixel_value(3, 2), pixel_value(2, 2), pixel_value(1, 2), pixel_value(0, 2)}));
}

TEST(FetchSaveRow, QuarterTurnsReadTheAreaOncePerBandNotOncePerPixel)
{
    // In a quarter turn each file row is a picture column. Fetching pixel by pixel would take 200
    // * 120 = 24000 row reads; holding a band of columns needs each of the 120 rows once.
    MemoryIndexRows image = numbered_image(200, 120);
    for (int rotate : {rotate_90, rotate_270}) {
        SaveGeometry geometry;
        whole_image_geometry(geometry, image, 256, rotate);
        image.reads = 0;
        fetch_all(geometry);
        EXPECT_EQ(image.reads, 120) << "rotation " << rotate;
        // Bottom-up writers fetch the rows last first.
        SaveGeometry reverse;
        // Its own geometry and a zeroed counter make this pass read the area anew.
        whole_image_geometry(reverse, image, 256, rotate);
        image.reads = 0;
        std::vector<std::uint8_t> row(reverse.image_width);
        for (int r = reverse.image_height - 1; r >= 0; --r)
            ASSERT_EQ(fetch_save_row(reverse, r, row.data()), result_ok);
        EXPECT_EQ(image.reads, 120) << "rotation " << rotate << " in reverse";
    }
}

TEST(FetchSaveRow, UnreadableImageRowIsAnIoError)
{
    MemoryIndexRows image = numbered_image(5, 5);
    image.failing_row = 3;
    std::vector<std::uint8_t> row(5);
    for (int rotate = 0; rotate < 4; ++rotate) {
        SaveGeometry geometry;
        whole_image_geometry(geometry, image, 256, rotate);
        // Picture row 3 is file row 4 - 3 = 1 after a half turn and file row 3 unturned. In a
        // quarter turn every file row needs a pixel from each picture row, so any r would meet it.
        int r = rotate == rotate_180 ? 1 : 3;
        EXPECT_EQ(fetch_save_row(geometry, r, row.data()), result_io_error) << "rotation " << rotate;
    }
}

TEST(FetchSaveRow, NarrowBandsGiveTheSameRowsInEitherOrder)
{
    MemoryIndexRows image = numbered_image(10, 7);
    for (int rotate : {rotate_90, rotate_270}) {
        SaveGeometry whole;
        whole_image_geometry(whole, image, 256, rotate);
        auto expected = fetch_all(whole);
        for (bool reverse : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "rotation " << rotate << " reverse " << reverse);
            SaveGeometry geometry;
            // A column has 7 pixels of one byte, so 21 bytes hold three of them, and the ten
            // columns take four bands.
            geometry.band_bytes = 3 * 7; // three columns at a time
            whole_image_geometry(geometry, image, 256, rotate);
            image.reads = 0;
            std::vector<std::uint8_t> row(geometry.image_width);
            for (int i = 0; i < geometry.image_height; ++i) {
                int r = reverse ? geometry.image_height - 1 - i : i;
                ASSERT_EQ(fetch_save_row(geometry, r, row.data()), result_ok);
                EXPECT_EQ(row, expected[r]) << "row " << r;
            }
            // Each band reads all seven rows once, 28 reads in either direction.
            EXPECT_EQ(image.reads, 4 * 7); // bands of 3, 3, 3 and 1 columns
        }
    }
}

TEST(FetchSaveRow, ReadsTheReducedImageFromItsRowStore)
{
    VmStore store;
    ASSERT_EQ(vm_create(store, 4, 3, 1, '0', 0), 0);
    for (int y = 0; y < 3; ++y) {
        // Rows enter the store through row_buffer: fill it, then vm_put_row takes it as row y.
        for (int x = 0; x < 4; ++x)
            store.row_buffer[x] = pixel_value(x, y);
        ASSERT_EQ(vm_put_row(store, y), 0);
    }
    VmIndexRows rows(store);
    SaveGeometry geometry;
    geometry.image = &rows;
    geometry.area = SaveArea{1, 1, 2, 2};
    geometry.rotate_type = rotate_90;
    setup_save_geometry(geometry, 2, 2, 2, 2);
    auto fetched = fetch_all(geometry);
    EXPECT_EQ(fetched, (std::vector<std::vector<std::uint8_t>>{{pixel_value(1, 2), pixel_value(1, 1)},
                                                                {pixel_value(2, 2), pixel_value(2, 1)}}));
    // The store's rows end at 2, so asking for 3 has to give null.
    EXPECT_EQ(rows.index_row(3), nullptr);
    // Released last, because rows reads from the store.
    vm_release(store);
}

TEST(VmIndexRows, RowTheStoreCannotGiveBackIsAFailedRead)
{
    // No room in memory: every row goes to the swap file, and the last row
    // is never written, so reading it comes up short.
    VmStore store;
    // The cast keeps the shift in 64 bits; 1 << 50 doesn't fit a 32-bit int.
    ASSERT_EQ(vm_create(store, 8, 4, 0, '0', std::int64_t{1} << 50), 0);
    for (int row = 0; row < 3; ++row) {
        std::fill(store.row_buffer, store.row_buffer + 8, static_cast<std::uint8_t>(row + 1));
        ASSERT_EQ(vm_put_row(store, row), 0);
    }
    VmIndexRows rows(store);
    const std::uint8_t* first = rows.index_row(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[7], 1);
    EXPECT_EQ(rows.index_row(3), nullptr);
    // A failed read doesn't spoil the next one: row 2, written above, still comes back.
    EXPECT_NE(rows.index_row(2), nullptr);
    vm_release(store);
}
