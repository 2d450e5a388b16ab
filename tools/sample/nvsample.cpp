// nvsample: writes a photograph-like true-colour TARGA picture (fractal
// noise in three channels, smooth gradients and fine detail, many thousand
// colours), the same picture for the same arguments.
//
//   nvsample [-w WIDTH] [-h HEIGHT] [-d 16|24|32] [-b] [-s SEED] out.tga
//   -b writes the bottom row first (descriptor bit 5 clear).
#include "formats/byte_io.h"
#include "formats/targa.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Noise {
    std::uint32_t seed;

    double lattice(int x, int y) const
    {
        std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x27d4eb2dU) ^ (static_cast<std::uint32_t>(y) * 0x165667b1U);
        h ^= h >> 15;
        h *= 0x85ebca6bU;
        h ^= h >> 13;
        h *= 0xc2b2ae35U;
        h ^= h >> 16;
        return (h & 0xFFFFFF) / double(0xFFFFFF);
    }

    double smooth(double x, double y) const
    {
        int ix = static_cast<int>(std::floor(x));
        int iy = static_cast<int>(std::floor(y));
        double fx = x - ix, fy = y - iy;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        double a = lattice(ix, iy), b = lattice(ix + 1, iy);
        double c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
    }

    double fractal(double x, double y) const
    {
        double sum = 0, amplitude = 0.5, frequency = 1;
        for (int octave = 0; octave < 6; ++octave) {
            sum += amplitude * smooth(x * frequency, y * frequency);
            amplitude *= 0.5;
            frequency *= 2.03;
        }
        return sum / 0.984375;
    }
};

int usage()
{
    std::fputs("usage: nvsample [-w width] [-h height] [-d 16|24|32] [-b] [-s seed] out.tga\n", stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    int width = 640, height = 480, depth = 24;
    bool bottom_up = false;
    std::uint32_t seed = 1;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        auto value = [&](int low, int high) {
            if (i + 1 >= argc)
                std::exit(usage());
            int v = std::atoi(argv[++i]);
            if (v < low || v > high)
                std::exit(usage());
            return v;
        };
        if (std::strcmp(argv[i], "-w") == 0)
            width = value(1, 65535);
        else if (std::strcmp(argv[i], "-h") == 0)
            height = value(1, 65535);
        else if (std::strcmp(argv[i], "-d") == 0)
            depth = value(16, 32);
        else if (std::strcmp(argv[i], "-s") == 0)
            seed = static_cast<std::uint32_t>(value(0, 1 << 30));
        else if (std::strcmp(argv[i], "-b") == 0)
            bottom_up = true;
        else if (argv[i][0] == '-' || output != nullptr)
            return usage();
        else
            output = argv[i];
    }
    if (output == nullptr || (depth != 16 && depth != 24 && depth != 32))
        return usage();

    TargaHeader header;
    header.image_type = targa_true_color;
    header.width = static_cast<std::uint16_t>(width);
    header.height = static_cast<std::uint16_t>(height);
    header.pixel_depth = static_cast<std::uint8_t>(depth);
    header.descriptor = static_cast<std::uint8_t>((bottom_up ? 0 : 0x20) | (depth == 32 ? 8 : depth == 16 ? 1 : 0));
    ByteWriter head;
    write_targa_header_fields(head, header);

    int file = dos_create_replacing(output);
    if (file < 0) {
        std::fprintf(stderr, "nvsample: cannot create %s\n", output);
        return 1;
    }
    bool ok = dos_write_exact(file, head.data().data(), head.size());

    Noise red{seed * 3 + 11}, green{seed * 5 + 23}, blue{seed * 7 + 37};
    const int pixel_bytes = targa_pixel_bytes(depth);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * pixel_bytes);
    const double scale = 6.0 / std::max(width, height);
    for (int file_row = 0; file_row < height && ok; ++file_row) {
        int y = bottom_up ? height - 1 - file_row : file_row;
        for (int x = 0; x < width; ++x) {
            double u = x * scale, v = y * scale;
            double base = Noise{seed}.fractal(u * 0.5, v * 0.5);
            double r = 0.55 * red.fractal(u, v) + 0.45 * base;
            double g = 0.50 * green.fractal(u + 3.1, v) + 0.5 * base * (0.6 + 0.4 * y / double(height));
            double b = 0.60 * blue.fractal(u, v + 7.3) + 0.4 * (1.0 - base);
            auto channel = [](double c) {
                c = (c - 0.2) * 1.7;
                return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
            };
            std::uint8_t R = channel(r), G = channel(g), B = channel(b);
            std::uint8_t* p = row.data() + static_cast<std::size_t>(x) * pixel_bytes;
            if (pixel_bytes == 2) {
                store_u16(p, make_key(R, G, B));
            } else {
                p[0] = B;
                p[1] = G;
                p[2] = R;
                if (pixel_bytes == 4)
                    p[3] = 255;
            }
        }
        ok = dos_write_exact(file, row.data(), row.size());
    }
    if (!ok) {
        dos_discard(file);
        std::fprintf(stderr, "nvsample: cannot write %s\n", output);
        return 1;
    }
    if (dos_close(file) != 0) {
        std::fprintf(stderr, "nvsample: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
