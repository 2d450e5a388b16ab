// Binary PPM exchange with the peer programs.
#include "peer_images.h"

#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

namespace {

// Skips white space and comments from # to the end of the line, then reads decimal digits. It
// leaves p on the byte after the last digit, which read_ppm depends on to find the pixels; with no
// digit there it returns false.
bool read_number(const std::vector<std::uint8_t>& bytes, std::size_t& p, int& value)
{
    while (p < bytes.size()) {
        if (bytes[p] == '#') {
            while (p < bytes.size() && bytes[p] != '\n')
                ++p;
        } else if (std::isspace(bytes[p])) {
            ++p;
        } else {
            break;
        }
    }
    if (p >= bytes.size() || !std::isdigit(bytes[p]))
        return false;
    value = 0;
    while (p < bytes.size() && std::isdigit(bytes[p]))
        value = value * 10 + (bytes[p++] - '0');
    return true;
}

} // namespace

RgbPicture read_ppm(const std::string& path)
{
    std::vector<std::uint8_t> bytes = testkit::read_file(path);
    RgbPicture picture;
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6')
        return picture;
    std::size_t p = 2;
    int width = 0, height = 0, maxval = 0;
    if (!read_number(bytes, p, width) || !read_number(bytes, p, height) || !read_number(bytes, p, maxval) || maxval != 255)
        return picture;
    // Exactly one white space byte separates the maximum value from the pixels. Skipping more
    // would eat pixels whose value happens to be that of a space or a newline.
    ++p;
    // Checked before the copy, which reads without bounds. Bytes after the last pixel are ignored.
    if (bytes.size() < p + std::size_t(width) * height * 3)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(std::size_t(width) * height);
    for (RgbTriple& pixel : picture.pixels) {
        pixel = RgbTriple{bytes[p], bytes[p + 1], bytes[p + 2]};
        p += 3;
    }
    return picture;
}

void write_ppm(const std::string& path, const RgbPicture& picture)
{
    std::string head = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    for (const RgbTriple& pixel : picture.pixels) {
        bytes.push_back(pixel.red);
        bytes.push_back(pixel.green);
        bytes.push_back(pixel.blue);
    }
    testkit::write_file(path, bytes);
}

bool run_peer(const std::string& command_line)
{
    // The parentheses make the redirection cover a whole pipeline or && chain, so messages from
    // its earlier programs reach the failure text too.
    testkit::RunResult result = testkit::run_shell("(" + command_line + ") 2>&1");
    EXPECT_EQ(result.status, 0) << command_line << "\n" << result.output;
    return result.status == 0;
}

RgbPicture peer_to_ppm(const std::string& input, const std::string& scratch_ppm, const std::string& options)
{
    // The depth of 8 gives the maximum value 255, the one read_ppm accepts.
    if (!run_peer("convert " + options + " '" + input + "' -auto-orient -depth 8 'ppm:" + scratch_ppm + "'"))
        return {};
    return read_ppm(scratch_ppm);
}

RgbPicture peer_over_black(const std::string& input, const std::string& scratch, int width, int height)
{
    EXPECT_TRUE(run_peer("convert '" + input + "' -depth 16 rgba:'" + scratch + "'"));
    const std::vector<std::uint8_t> rgba = testkit::read_file(scratch);
    RgbPicture picture{width, height, {}};
    // Joins two bytes, low byte first, and rounds the value divided by 257 without a division: 128
    // gives 0, 129 gives 1 and 65535 gives 255.
    auto channel = [&](std::size_t i) { return ((rgba[i] | rgba[i + 1] << 8) * 255u + 32895u) >> 16; };
    // A pixel is four channels of 2 bytes. The bound of i + 7 leaves out an incomplete pixel at
    // the end.
    for (std::size_t i = 0; i + 7 < rgba.size(); i += 8) {
        const unsigned alpha = channel(i + 6);
        // Over black only the picture's own share remains: 200 at alpha 128 is (25600 + 127) / 255
        // = 100. Alpha 255 returns the channel unchanged.
        auto c = [&](std::size_t k) { return static_cast<std::uint8_t>((channel(i + k) * alpha + 127) / 255); };
        picture.pixels.push_back(RgbTriple{c(0), c(2), c(4)});
    }
    return picture;
}
