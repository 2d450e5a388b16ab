// Helpers of the palette-format tests.
#include "tests/formats/picture_testing.h"

#include "platform/dos_files.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace picture_testing {

// Supplies the pictures and the file round trip that the palette-format tests share. make_picture
// derives repeatable pixels and a palette from a seed, and save_picture wraps them as image rows,
// sets the global current_palette and runs a writer through save_file, which returns the bytes. In
// the other direction PictureSink collects what a decoder delivers: begin_picture must come first,
// since it sizes the buffer that put_row copies into.
int PictureSink::begin_picture(int width, int height, int colors, const Palette& palette)
{
    picture.width = width;
    picture.height = height;
    picture.colors = colors;
    picture.palette = palette;
    picture.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return 0;
}

int PictureSink::put_row(int row, const std::uint8_t* indices)
{
    // A row outside the picture is refused with a nonzero code before the copy could write outside
    // the pixel buffer.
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
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same picture on every platform.
    // Adding 1 keeps seed 0 from starting at state 0.
    std::uint32_t state = seed * 2654435761u + 1;
    std::uint8_t value = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // About one pixel in four keeps the previous value, which makes the runs.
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
        // With up to 16 entries red steps by 17, from 0 to 255 for a full 16.
        std::uint32_t v = (static_cast<std::uint32_t>(i) + seed) * 2246822519u;
        // The red channel alone tells the entries apart.
        palette[i] = RgbTriple{static_cast<std::uint8_t>(count <= 16 ? i * 17 : i), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 20)};
    }
    return palette;
}

RgbPicture to_rgb(const IndexPicture& picture)
{
    RgbPicture out;
    out.width = picture.width;
    out.height = picture.height;
    for (std::uint8_t index : picture.pixels)
        out.pixels.push_back(picture.palette[index]);
    return out;
}

MemoryIndexRows index_rows(const IndexPicture& picture)
{
    MemoryIndexRows rows(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            rows.at(x, y) = picture.at(x, y);
    return rows;
}

std::vector<std::uint8_t> save_file(Writer writer, const std::string& path, SaveGeometry& geometry, int& result)
{
    int handle = dos_create(path);
    EXPECT_GE(handle, 0) << path;
    if (handle < 0)
        return {};
    // A failing writer's file is still closed and read back; judging result is left to the caller.
    result = writer(handle, geometry);
    dos_close(handle);
    return testkit::read_file(path);
}

std::vector<std::uint8_t> save_picture(Writer writer, const std::string& path, const IndexPicture& picture)
{
    MemoryIndexRows rows = index_rows(picture);
    SaveGeometry geometry;
    whole_image_geometry(geometry, rows, picture.colors);
    current_palette = picture.palette;
    // Starts nonzero so that a file that could not be created also fails the check below, as
    // save_file then leaves result alone.
    int result = -99;
    std::vector<std::uint8_t> bytes = save_file(writer, path, geometry, result);
    EXPECT_EQ(result, 0) << path;
    return bytes;
}

} // namespace picture_testing
