// Writers and decoders of the palette formats on a 1920 x 1080 picture of
// photograph-like indices (smooth areas and noise), to a file in the
// temporary directory and back from memory.
#include "formats/gif.h"
#include "formats/pic.h"
#include "formats/tiff.h"
#include "formats/vmg.h"
#include "platform/dos_files.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

class PictureRows final : public IndexRows {
public:
    // `colors` bounds the indices: they run from 0 to colors - 1, so a 16-colour writer gets no
    // index above 15.
    explicit PictureRows(int colors) : pixels_(std::size_t{width} * height)
    {
        std::uint32_t noise = 12345;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                noise = noise * 1103515245u + 12345u;
                // The product of the waves lies between -1 and 1 and the slope adds just under 1
                // at the far corner, so `wave` stays between -1 and 2.
                double wave = std::sin(x / 97.0) * std::cos(y / 61.0) + (x + y) / 3000.0;
                // Scales the wave to the number of colours and adds one random bit as noise. With
                // 256 colours, the pixel at 0, 0 has wave 0 and becomes 128 or 129. Near the top
                // the value can pass 255, for example 298, and the remainder below brings it back
                // to 42.
                int value = static_cast<int>((wave + 1.5) * colors / 3.0) + static_cast<int>((noise >> 28) & 1);
                pixels_[std::size_t(y) * width + x] = static_cast<std::uint8_t>(std::abs(value) % colors);
            }
    }
    const std::uint8_t* index_row(std::int32_t row) override { return &pixels_[std::size_t(row) * width]; }

private:
    std::vector<std::uint8_t> pixels_;
};

// Takes the decoded rows and drops them, so that the decoder is timed without the cost of storing
// a picture. Returning 0 lets the decoder go on.
class NullSink final : public PaletteImageSink {
public:
    int begin_picture(int, int, int, const Palette&) override { return 0; }
    int put_row(int, const std::uint8_t* indices) override
    {
        benchmark::DoNotOptimize(indices[0]);
        return 0;
    }
};

using Writer = int (*)(int, SaveGeometry&);
using Decoder = int (*)(ByteSource&, PaletteImageSink&);

// The name is the same on each call, so the writing, the reading back and the deletion all meet at
// one file.
std::string scratch_path()
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/nuvek-bench-palette.tmp";
}

// Writes the picture with the given writer and returns the bytes of the finished file. `state` may
// be null, in which case a failure is not reported.
std::vector<std::uint8_t> write_once(Writer writer, int colors, benchmark::State* state)
{
    // Both pictures are built on the first call and kept until the process ends, so later calls
    // only pick one.
    static PictureRows* rows256 = new PictureRows(256);
    static PictureRows* rows16 = new PictureRows(16);
    SaveGeometry geometry;
    // Any count other than 256 takes the 16-colour picture; the registrations below use just these
    // two counts.
    geometry.image = colors == 256 ? rows256 : rows16;
    geometry.area = SaveArea{0, 0, width, height};
    geometry.colors = static_cast<std::int16_t>(colors);
    setup_save_geometry(geometry, width, height, width, height);
    const std::string path = scratch_path();
    int handle = dos_create(path);
    // When the file cannot be created the writer is not called, and a nonzero result stands in for
    // its error.
    int result = handle < 0 ? -3 : writer(handle, geometry);
    // The file is closed before it is opened again for reading.
    dos_close(handle);
    if (result != 0 && state)
        state->SkipWithError("the writer failed");
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_benchmark(benchmark::State& state, Writer writer, int colors)
{
    std::size_t bytes = 0;
    // The time covers writing the file and reading it back, since write_once does both.
    for (auto _ : state)
        bytes = write_once(writer, colors, &state).size();
    state.SetItemsProcessed(state.iterations() * std::int64_t{width} * height);
    state.counters["file_bytes"] = static_cast<double>(bytes);
    dos_delete(scratch_path());
}

void decode_benchmark(benchmark::State& state, Writer writer, Decoder decoder, int colors)
{
    // The input is made once by the matching writer, and the file can go at once because the
    // decoder reads from memory.
    std::vector<std::uint8_t> file = write_once(writer, colors, &state);
    dos_delete(scratch_path());
    for (auto _ : state) {
        // A new source per iteration makes each decoding start at the first byte.
        MemorySource source(file);
        NullSink sink;
        if (decoder(source, sink) != 0)
            state.SkipWithError("the decoder failed");
    }
    // Counting pixels, not file bytes, lets formats that pack differently be compared.
    state.SetItemsProcessed(state.iterations() * std::int64_t{width} * height);
}

} // namespace

// The second argument is the label shown in the report, and those after it are passed to the
// function behind the state.
BENCHMARK_CAPTURE(write_benchmark, gif_256, write_gif, 256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_benchmark, gif_256, write_gif, decode_gif, 256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_benchmark, pic_16, write_pic, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_benchmark, pic_16, write_pic, decode_pic, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_benchmark, pic_256, write_pic, 256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_benchmark, pic_256, write_pic, decode_pic, 256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_benchmark, tiff_256, write_tiff, 256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_benchmark, tiff_256, write_tiff, decode_tiff, 256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_benchmark, vmg_16, write_vmg, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_benchmark, vmg_16, write_vmg, decode_vmg, 16)->Unit(benchmark::kMillisecond);
