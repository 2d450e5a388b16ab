// Helpers of the format tests: a sink that keeps a decoded picture, pictures
// of known pixels, and PPM files for talking to the peer programs.
#pragma once

#include "engine/color_types.h"
#include "formats/palette_image_sink.h"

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
    std::vector<int> rows_seen;   // picture rows in the order they arrived

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    RgbTriple color(int x, int y) const { return palette[at(x, y)]; }
};

class PictureSink final : public PaletteImageSink {
public:
    int begin_picture(int width, int height, int colors, const Palette& palette) override;
    int put_row(int row, const std::uint8_t* indices) override;
    IndexPicture picture;
    int begin_calls = 0;
};

// Indices below colors from a fixed seed, with runs so that coders meet
// both repeated and varied data.
IndexPicture make_picture(int width, int height, int colors, std::uint32_t seed);
// Distinct, recognisable colours for the first count entries.
Palette make_palette(int count, std::uint32_t seed);

// A true-colour picture, rows from the top, R G B per pixel.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    RgbTriple at(int x, int y) const
    {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};
RgbPicture to_rgb(const IndexPicture& picture);
void write_ppm(const std::string& path, const RgbPicture& picture);
// Reads a binary PPM (P6, maxval 255); an empty picture when it is not one.
RgbPicture read_ppm(const std::string& path);

} // namespace picture_testing
