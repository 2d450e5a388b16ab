// nvsample: writes a photograph-like true-colour TARGA picture (fractal
// noise in three channels, smooth gradients and fine detail, many thousand
// colours), the same picture for the same arguments.
//
//   nvsample [-w WIDTH] [-h HEIGHT] [-d 16|24|32] [-b] [-s SEED] out.tga
//   -b writes the bottom row first (descriptor bit 5 clear).
#include "tools/sample/nvsample.h"

#include "formats/byte_io.h"
#include "formats/targa.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds the picture one row at a time from seeded value noise and writes it behind a TARGA
// header. nvsample_main parses the arguments into a Request, writes the header, then has
// sample_row fill one reused row buffer for each row of the file. The colours depend on the seed,
// the position and the picture size alone, with no state carried between rows, so rows can be made
// in either order. A failed write stops the loop, and the status is 1 for bad usage or a failed
// file operation.
struct Noise {
    std::uint32_t seed;

    double lattice(int x, int y) const
    {
        // Casting to unsigned keeps negative coordinates well defined, and the multiplications
        // wrap on purpose to mix the bits.
        std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x27d4eb2dU) ^ (static_cast<std::uint32_t>(y) * 0x165667b1U);
        h ^= h >> 15;
        h *= 0x85ebca6bU;
        h ^= h >> 13;
        h *= 0xc2b2ae35U;
        h ^= h >> 16;
        // The low 24 bits divided by their largest value give 0 to 1, both ends included.
        return (h & 0xFFFFFF) / double(0xFFFFFF);
    }

    double smooth(double x, double y) const
    {
        int ix = static_cast<int>(std::floor(x));
        int iy = static_cast<int>(std::floor(y));
        double fx = x - ix, fy = y - iy;
        // The curve 3f² - 2f³ is flat at 0 and 1, so no creases show along the lattice lines; f =
        // 0.25 becomes 0.15625.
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
            // A factor slightly off 2 keeps the lattice lines of the octaves from falling on each
            // other.
            frequency *= 2.03;
        }
        // The six amplitudes 1/2 to 1/64 add up to 63/64 = 0.984375, so the division brings the
        // sum back to 0 to 1.
        return sum / 0.984375;
    }
};

int usage(Console& console)
{
    console.error_print("usage: nvsample [-w width] [-h height] [-d 16|24|32] [-b] [-s seed] out.tga\n");
    return 1;
}

struct Request {
    int width = 640, height = 480, depth = 24;
    bool bottom_up = false;
    std::uint32_t seed = 1;
    std::string output;
};

// False when the usage text is due.
bool parse_request(const std::vector<std::string>& arguments, Request& request)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The number after an option, within its range.
        auto value = [&](int low, int high, int& number) {
            if (i + 1 >= arguments.size())
                return false;
            // Stepping i here consumes the number, so the loop does not take it for an option or a
            // file name.
            number = std::atoi(arguments[++i].c_str());
            return number >= low && number <= high;
        };
        int seed = 0;
        bool good = true;
        if (argument == "-w") {
            good = value(1, 65535, request.width);
        } else if (argument == "-h") {
            good = value(1, 65535, request.height);
        } else if (argument == "-d") {
            // The range lets 17 through; the exact depths are checked at the end, once all
            // arguments are read.
            good = value(16, 32, request.depth);
        } else if (argument == "-s") {
            good = value(0, 1 << 30, seed);
            request.seed = static_cast<std::uint32_t>(seed);
        } else if (argument == "-b") {
            // An unknown option or a second file name ends in the usage text.
            request.bottom_up = true;
        } else if (argument.starts_with('-') || !request.output.empty()) {
            good = false;
        } else {
            request.output = argument;
        }
        if (!good)
            return false;
    }
    return !request.output.empty() && (request.depth == 16 || request.depth == 24 || request.depth == 32);
}

// Picture row y in the file's pixel layout.
void sample_row(const Request& request, int y, std::vector<std::uint8_t>& row)
{
    const std::uint32_t seed = request.seed;
    // Each channel gets its own seed, so the three noises differ: seed 1 gives 14, 28 and 44.
    const Noise red{seed * 3 + 11}, green{seed * 5 + 23}, blue{seed * 7 + 37};
    const int pixel_bytes = targa_pixel_bytes(request.depth);
    // The longer side spans 6 noise units whatever the size, so a larger picture shows the same
    // features with more pixels.
    const double scale = 6.0 / std::max(request.width, request.height);
    for (int x = 0; x < request.width; ++x) {
        double u = x * scale, v = y * scale;
        // The half-frequency base is shared by the channels: red and green rise with it and blue
        // falls, which ties the colours together.
        double base = Noise{seed}.fractal(u * 0.5, v * 0.5);
        double r = 0.55 * red.fractal(u, v) + 0.45 * base;
        // The base's weight in green grows from 0.6 at the top towards 1.0 at the bottom, giving a
        // vertical gradient.
        double g = 0.50 * green.fractal(u + 3.1, v) + 0.5 * base * (0.6 + 0.4 * y / double(request.height));
        double b = 0.60 * blue.fractal(u, v + 7.3) + 0.4 * (1.0 - base);
        auto channel = [](double c) {
            // Stretches the middle of the noise range, about 0.2 to 0.79, over the whole byte; 0.5
            // gives 0.51 and so 130.
            c = (c - 0.2) * 1.7;
            return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
        };
        std::uint8_t R = channel(r), G = channel(g), B = channel(b);
        std::uint8_t* p = row.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(pixel_bytes);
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
}

} // namespace

int nvsample_main(const std::vector<std::string>& arguments, Console& console)
{
    Request request;
    if (!parse_request(arguments, request))
        return usage(console);
    const int width = request.width, height = request.height, depth = request.depth;

    TargaHeader header;
    header.image_type = targa_true_color;
    // The casts lose nothing, as parse_request limits both sizes to 65535.
    header.width = static_cast<std::uint16_t>(width);
    header.height = static_cast<std::uint16_t>(height);
    header.pixel_depth = static_cast<std::uint8_t>(depth);
    // Bit 5 marks the top row as first; the low bits count the attribute bits per pixel, 8 at
    // depth 32 and 1 at depth 16.
    header.descriptor =
        static_cast<std::uint8_t>((request.bottom_up ? 0 : 0x20) | (depth == 32 ? 8 : depth == 16 ? 1 : 0));
    ByteWriter head;
    write_targa_header_fields(head, header);

    const char* output = request.output.c_str();
    int file = dos_create_replacing(request.output);
    if (file < 0) {
        console.error_print("nvsample: cannot create %s\n", output);
        return 1;
    }
    bool ok = dos_write_exact(file, head.data().data(), head.size());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(targa_pixel_bytes(depth)));
    for (int file_row = 0; file_row < height && ok; ++file_row) {
        // sample_row counts from the top, so a bottom-up file of 480 rows starts with row 479.
        sample_row(request, request.bottom_up ? height - 1 - file_row : file_row, row);
        ok = dos_write_exact(file, row.data(), row.size());
    }
    if (!ok) {
        dos_discard(file);
        console.error_print("nvsample: cannot write %s\n", output);
        return 1;
    }
    // A failing close counts as a failed write, so the status reports it.
    if (dos_close(file) != 0) {
        console.error_print("nvsample: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
