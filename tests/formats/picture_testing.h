// Helpers of the palette-format tests: pictures of known indices, a sink
// that keeps a decoded picture, and saving a picture through a writer.
#pragma once

#include "engine/color_types.h"
#include "formats/palette_image_sink.h"
#include "formats/save_geometry.h"
#include "tests/formats/index_image.h"
#include "tests/formats/peer_images.h"

#include <cstdint>
#include <string>
#include <vector>

namespace picture_testing {

// A palette picture: one index per pixel, rows from the top.
struct IndexPicture {
    int width = 0;
    int height = 0;
    int colors = 0;
    Palette palette{};
    std::vector<std::uint8_t> pixels;
    std::vector<int> rows_seen;   // picture rows in the order a decoder delivered them

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    RgbTriple color(int x, int y) const { return palette[at(x, y)]; }
};

class PictureSink final : public PaletteImageSink {
public:
    int begin_picture(int width, int height, int colors, const Palette& palette) override;
    int put_row(int row, const std::uint8_t* indices) override;
    IndexPicture picture;
};

// Indices below colors from a fixed seed, with runs so that coders meet
// both repeated and varied data; a palette of distinct colours.
IndexPicture make_picture(int width, int height, int colors, std::uint32_t seed);
Palette make_palette(int count, std::uint32_t seed);
RgbPicture to_rgb(const IndexPicture& picture);
MemoryIndexRows index_rows(const IndexPicture& picture);

using Writer = int (*)(int handle, SaveGeometry& geometry);
// Creates path, runs the writer and returns the file's bytes; result gets
// the writer's code.
std::vector<std::uint8_t> save_file(Writer writer, const std::string& path, SaveGeometry& geometry, int& result);
// Saves the whole picture unrotated at its own size with its palette as
// current_palette; fails the test when the writer does not succeed.
std::vector<std::uint8_t> save_picture(Writer writer, const std::string& path, const IndexPicture& picture);

} // namespace picture_testing
