// Every writer of the reduced image against its decoder: the picture comes
// back exactly, margins as index 0, for each rotation and colour count the
// format holds, and the palette comes back as the format stores it.
#include "formats/gif.h"
#include "formats/pcx.h"
#include "formats/pic.h"
#include "formats/tiff.h"
#include "formats/vmg.h"
#include "tests/formats/picture_testing.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

using namespace picture_testing;

namespace {

using Decoder = int (*)(ByteSource& source, PaletteImageSink& sink);

// A format's writer paired with its decoder, and the colour counts to try. For each combination of
// format, colour count, size and rotation the test makes a picture, lays it out with
// setup_save_geometry, saves it, decodes the bytes and compares each file pixel with source_pixel.
// The palette does not travel in the geometry: it reaches the writer through the global
// current_palette, which must be set before the save.
struct Format {
    const char* name;
    Writer writer;
    Decoder decoder;
    std::vector<int> colors;
    bool six_bit_palette;   // the file keeps 6 bits per channel
};

const Format formats[] = {
    {"GIF", write_gif, decode_gif, {256, 16, 2}, false},
    {"VMG", write_vmg, decode_vmg, {256, 16}, true},
    {"PIC", write_pic, decode_pic, {256, 16}, true},
    {"PCX", write_pcx, decode_pcx, {256, 16}, false},
    {"TIFF", write_tiff, decode_tiff, {256, 16}, false},
};

// The picture pixel that file pixel (x, y) shows, or -1 for a margin.
int source_pixel(const IndexPicture& picture, const SaveGeometry& g, int x, int y)
{
    // Moves from file coordinates to coordinates inside the placed image; a negative value is the
    // left or top margin.
    int ax = x - g.pad_left, ay = y - g.pad_top;
    // image_width and image_height are the size after rotation, so a 23 x 11 picture turned by 90
    // degrees is tested against 11 x 23.
    if (ax < 0 || ay < 0 || ax >= g.image_width || ay >= g.image_height)
        return -1;
    int w = picture.width, h = picture.height;
    // Each case undoes the rotation. For a 23 x 11 picture the top left image pixel shows (0, 10),
    // the bottom left corner, with rotate_90, and (22, 0), the top right corner, with rotate_270.
    switch (g.rotate_type) {
    case rotate_90: return picture.at(ay, h - 1 - ax);
    case rotate_180: return picture.at(w - 1 - ax, h - 1 - ay);
    case rotate_270: return picture.at(w - 1 - ay, ax);
    default: return picture.at(ax, ay);
    }
}

} // namespace

TEST(PaletteFormats, WriterAndDecoderRoundTrip)
{
    testkit::TempDir dir;
    struct Size { int width, height, file_width, file_height; };
    // Odd widths leave unused bits in plane lines; the second size has margins.
    const Size sizes[] = {{1, 1, 1, 1}, {23, 11, 40, 30}, {300, 97, 300, 97}};
    for (const Format& format : formats) {
        for (int colors : format.colors) {
            for (const Size& size : sizes) {
                for (int rotate : {0, 1, 2, 3}) {
                    SCOPED_TRACE(std::string(format.name) + " colours " + std::to_string(colors) + " size "
                                 + std::to_string(size.width) + " rotate " + std::to_string(rotate));
                    IndexPicture picture = make_picture(size.width, size.height, colors,
                                                        static_cast<std::uint32_t>(colors + rotate + size.width));
                    // Clears the two bits the file cannot hold, so the palettes can be compared
                    // exactly: 203 becomes 200. It has to happen before the palette is copied to
                    // current_palette.
                    if (format.six_bit_palette)
                        for (RgbTriple& c : picture.palette)
                            c = RgbTriple{static_cast<std::uint8_t>(c.red & 0xFC), static_cast<std::uint8_t>(c.green & 0xFC),
                                          static_cast<std::uint8_t>(c.blue & 0xFC)};
                    MemoryIndexRows rows = index_rows(picture);
                    SaveGeometry geometry;
                    geometry.image = &rows;
                    geometry.area = SaveArea{0, 0, static_cast<std::int16_t>(size.width), static_cast<std::int16_t>(size.height)};
                    geometry.colors = static_cast<std::int16_t>(colors);
                    geometry.rotate_type = static_cast<std::int16_t>(rotate);
                    // Works out the file size, the image size and the pads that source_pixel
                    // reads. The checks below take the file size from geometry and not from size,
                    // so they follow what the setup settles on for a rotated picture.
                    setup_save_geometry(geometry, size.file_width, size.file_height, size.width, size.height);
                    current_palette = picture.palette;
                    // A value other than 0, so a save that never sets the result fails the check.
                    int result = -99;
                    std::vector<std::uint8_t> file = save_file(format.writer, dir.file("round.trip"), geometry, result);
                    ASSERT_EQ(result, 0);

                    MemorySource source(file);
                    PictureSink sink;
                    ASSERT_EQ(format.decoder(source, sink), 0);
                    // The sizes are asserted before the pixel loop, which indexes the decoded
                    // picture by the geometry's file size.
                    ASSERT_EQ(sink.picture.width, geometry.file_width);
                    ASSERT_EQ(sink.picture.height, geometry.file_height);
                    EXPECT_EQ(sink.picture.colors, colors);
                    for (int i = 0; i < colors; ++i)
                        ASSERT_EQ(sink.picture.palette[i], picture.palette[i]) << "entry " << i;
                    for (int y = 0; y < geometry.file_height; ++y) {
                        for (int x = 0; x < geometry.file_width; ++x) {
                            int expected = source_pixel(picture, geometry, x, y);
                            // Margins are expected as index 0. With two colours a pixel is one
                            // bit, so a nonzero index such as 15 is expected back as 1.
                            if (expected < 0)
                                expected = 0;
                            else if (colors == 2)
                                expected = expected != 0;
                            ASSERT_EQ(sink.picture.at(x, y), expected) << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}
