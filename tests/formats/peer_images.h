// Pictures written and read by the peer programs (ImageMagick, netpbm) in the
// interop tests, exchanged as binary PPM.
#pragma once

#include "engine/color_types.h"

#include <string>
#include <vector>

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<RgbTriple> pixels; // top row first
    RgbTriple at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    friend bool operator==(const RgbPicture&, const RgbPicture&) = default;
};

// Reads a binary PPM (P6, maxval 255); an empty picture when it is not one.
RgbPicture read_ppm(const std::string& path);
void write_ppm(const std::string& path, const RgbPicture& picture);

// Runs a shell command for a peer program; fails the test when it does not succeed.
bool run_peer(const std::string& command_line);
// ImageMagick's convert, asked to read `input` and write binary PPM.
RgbPicture peer_to_ppm(const std::string& input, const std::string& scratch_ppm, const std::string& options = "");
// ImageMagick's 16-bit RGBA of a picture, each channel rounded to 8 bits
// and composed over black, as nuvek loads PNG and TIFF files.
RgbPicture peer_over_black(const std::string& input, const std::string& scratch, int width, int height);
