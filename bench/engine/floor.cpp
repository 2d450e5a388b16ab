// nvfloor: the least a 15-bit reducer must do, as a yardstick for the side-by-
// side comparison: read the TARGA file, count a 15-bit histogram, map every
// pixel through a 32768-entry table and write a PCX file.
//
//   nvfloor in.tga out.pcx
#include "bench/engine/bench_picture.h"

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: nvfloor in.tga out.pcx\n");
        return 2;
    }
    TargaPicture picture;
    std::string error;
    if (!picture.load(argv[1], error)) {
        std::fprintf(stderr, "nvfloor: %s\n", error.c_str());
        return 1;
    }
    const int width = picture.width();
    const int height = picture.height();
    const int bytes = picture.pixel_bytes();
    std::vector<std::uint32_t> histogram(color_key_count, 0);
    std::vector<ColorKey> keys(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    ColorKey* key = keys.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixel = picture.row(y);
        for (int x = 0; x < width; ++x, pixel += bytes, ++key) {
            *key = bytes == 2 ? static_cast<ColorKey>((pixel[0] | (pixel[1] << 8)) & 0x7FFF)
                              : static_cast<ColorKey>(((pixel[2] >> 3) << 10) | ((pixel[1] >> 3) << 5) | (pixel[0] >> 3));
            ++histogram[*key];
        }
    }
    // A 3-3-2 palette: the table is the cheapest one that still makes a picture.
    Palette palette{};
    for (int i = 0; i < 256; ++i)
        palette[static_cast<std::size_t>(i)] = RgbTriple{static_cast<std::uint8_t>((i >> 5) * 255 / 7),
                                                         static_cast<std::uint8_t>(((i >> 2) & 7) * 255 / 7),
                                                         static_cast<std::uint8_t>((i & 3) * 255 / 3)};
    std::vector<std::uint8_t> table(color_key_count, 0);
    for (int k = 0; k < color_key_count; ++k)
        if (histogram[static_cast<std::size_t>(k)] != 0)
            table[static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(((k >> 12) << 5) | (((k >> 7) & 7) << 2) | ((k >> 3) & 3));
    std::vector<std::uint8_t> indices(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        indices[i] = table[keys[i]];
    const bool written = write_pcx_file(argv[2], width, height, palette, [&](int y) {
        return indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    });
    if (!written) {
        std::fprintf(stderr, "nvfloor: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
