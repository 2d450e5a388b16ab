// Helpers of the format tests.
#include "tests/formats/picture_testing.h"

#include "tests/testkit/testkit.h"

#include <cctype>

#include <cstring>
#include <sstream>

namespace picture_testing {

int PictureSink::begin_picture(int width, int height, int colors, const Palette& palette)
{
    ++begin_calls;
    picture.width = width;
    picture.height = height;
    picture.colors = colors;
    picture.palette = palette;
    picture.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return 0;
}

int PictureSink::put_row(int row, const std::uint8_t* indices)
{
    if (row < 0 || row >= picture.height)
        return -99;
    std::memcpy(picture.pixels.data() + static_cast<std::size_t>(row) * picture.width, indices,
                static_cast<std::size_t>(picture.width));
    picture.rows_seen.push_back(row);
    return 0;
}

IndexPicture make_picture(int width, int height, int colors, std::uint32_t seed)
{
    IndexPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colors = colors;
    picture.palette = make_palette(colors, seed);
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    std::uint32_t state = seed * 2654435761u + 1;
    std::uint8_t value = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        state = state * 1103515245u + 12345u;
        if ((state >> 16) % 4 != 0)   // runs of repeated values now and then
            value = static_cast<std::uint8_t>((state >> 8) % static_cast<std::uint32_t>(colors));
        picture.pixels[i] = value;
    }
    return picture;
}

Palette make_palette(int count, std::uint32_t seed)
{
    Palette palette{};
    for (int i = 0; i < count; ++i) {
        std::uint32_t v = (static_cast<std::uint32_t>(i) + seed) * 2246822519u;
        // Distinct in red and green together, so no two entries coincide.
        palette[i] = RgbTriple{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 20)};
        if (count <= 16)
            palette[i].red = static_cast<std::uint8_t>(i * 17);
    }
    return palette;
}

RgbPicture to_rgb(const IndexPicture& picture)
{
    RgbPicture out;
    out.width = picture.width;
    out.height = picture.height;
    out.rgb.reserve(picture.pixels.size() * 3);
    for (std::uint8_t index : picture.pixels) {
        RgbTriple c = picture.palette[index];
        out.rgb.insert(out.rgb.end(), {c.red, c.green, c.blue});
    }
    return out;
}

void write_ppm(const std::string& path, const RgbPicture& picture)
{
    std::string head = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), picture.rgb.begin(), picture.rgb.end());
    testkit::write_file(path, bytes);
}

RgbPicture read_ppm(const std::string& path)
{
    std::vector<std::uint8_t> bytes = testkit::read_file(path);
    RgbPicture picture;
    std::size_t pos = 0;
    auto token = [&]() {
        while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        std::string text;
        while (pos < bytes.size() && !std::isspace(bytes[pos]))
            text += static_cast<char>(bytes[pos++]);
        return text;
    };
    if (token() != "P6")
        return {};
    int width = std::stoi(token());
    int height = std::stoi(token());
    if (token() != "255")
        return {};
    ++pos;
    std::size_t need = static_cast<std::size_t>(width) * height * 3;
    if (bytes.size() < pos + need)
        return {};
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                       bytes.begin() + static_cast<std::ptrdiff_t>(pos + need));
    return picture;
}

} // namespace picture_testing
