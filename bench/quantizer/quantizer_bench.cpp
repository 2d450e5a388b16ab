// The stages of nuvekq on a 3840 x 2160 picture held in memory: histogram,
// the three palette methods, the mapping table, and the straight and
// KessaDither renderings into a sink that keeps nothing.
#include "platform/memory.h"
#include "tools/quantizer/render.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int width = 3840;
constexpr int height = 2160;

// Smooth gradients with a little texture: some ten thousand 15-bit colours.
QuantizerInput make_picture()
{
    QuantizerInput input;
    input.header.image_type = targa_true_color;
    input.header.width = width;
    input.header.height = height;
    input.header.pixel_depth = 24;
    input.header.descriptor = 0x20;
    input.pixel_bytes = 3;
    input.row_bytes = width * 3;
    const std::size_t bytes = std::size_t{input.row_bytes} * height;
    // The cache owns the block, and its deleter carries the byte count, so the same size goes into
    // the allocation and the release.
    input.cache = PixelCache(static_cast<std::uint8_t*>(conventional_allocate(bytes)), PixelCacheRelease{bytes});
    std::uint8_t* p = input.cache.get();
    // The pointer runs on from one row to the next, which is right only because a row is exactly
    // width * 3 bytes without padding.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            double t = std::sin(x * 0.003) * std::cos(y * 0.004);
            // The wave lies between -1 and 1, so the result stays within 7 to 247 and fits a byte.
            p[0] = static_cast<std::uint8_t>(127 + 120 * t);
            // A gradient from 0 to 254 across the picture whose low three bits are stirred by the
            // position. At x = 1921, y = 3 the gradient is 127 and the texture 5763 & 7 = 3, which
            // gives 124.
            p[1] = static_cast<std::uint8_t>((x * 255) / width ^ ((x * y) & 7));
            p[2] = static_cast<std::uint8_t>((y * 255) / height);
        }
    return input;
}

// Built on the first call and handed out as const, so the benchmarks all read the same pixels.
const QuantizerInput& picture()
{
    static QuantizerInput input = make_picture();
    return input;
}

// Accepts the rendered rows and keeps nothing, so no file or screen cost enters the timing.
class NullSink final : public RowSink {
public:
    // Larger than the picture in both directions, so the sink does not restrict its size.
    ScreenGeometry limits() const override { return {65535, 65535}; }
    int begin(const OutputPicture&) override { return 0; }
    int put_row(int, const std::uint8_t* indices, int) override
    {
        benchmark::DoNotOptimize(indices[0]);
        return 0;
    }
    int finish() override { return 0; }
    void abandon() override {}
};

// The list is drawn from the table beside it, and the two are passed on together when the mapping
// table is built.
struct Prepared {
    ColorTable table;
    ColorList list;
};

Prepared& prepared()
{
    // The order matters: the table needs its memory before the pixels are counted, and the list is
    // made from the finished counts.
    static Prepared p = [] {
        Prepared q;
        (void)q.table.allocate();
        (void)build_quantizer_histogram(picture(), q.table);
        (void)build_color_list(q.table, q.list);
        return q;
    }();
    return p;
}

void BM_Histogram(benchmark::State& state)
{
    ColorTable table;
    // The table is allocated anew in each iteration, so the time includes the allocation as well
    // as the count.
    for (auto _ : state) {
        (void)table.allocate();
        benchmark::DoNotOptimize(build_quantizer_histogram(picture(), table));
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond);

void BM_Popularity(benchmark::State& state)
{
    QuantizerPalette palette{};
    for (auto _ : state)
        benchmark::DoNotOptimize(popularity_palette(prepared().list, 256, true, 4, palette));
    state.counters["colours"] = prepared().list.size;
}
BENCHMARK(BM_Popularity)->Unit(benchmark::kMillisecond);

void BM_MedianCut(benchmark::State& state)
{
    QuantizerPalette palette{};
    std::string text;
    for (auto _ : state) {
        // The console is given this string; emptying it keeps messages of earlier iterations from
        // piling up.
        text.clear();
        Console console(&text);
        benchmark::DoNotOptimize(median_cut_palette(prepared().list, 256, state.range(0) != 0, palette, console));
    }
}
BENCHMARK(BM_MedianCut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MappingTable(benchmark::State& state)
{
    QuantizerPalette palette{};
    std::string text;
    Console quiet(&text);
    // The mapping needs a finished palette, so one is cut before the loop and does not count
    // towards the time.
    median_cut_palette(prepared().list, 256, false, palette, quiet);
    for (auto _ : state) {
        text.clear();
        Console console(&text);
        build_mapping_table(prepared().list, prepared().table, palette, 256, console);
    }
}
BENCHMARK(BM_MappingTable)->Unit(benchmark::kMillisecond);

void BM_Render(benchmark::State& state)
{
    QuantizerPalette palette{};
    // Both runs use this palette, with or without dithering, so they differ only in the flag of
    // the plan.
    kessa_dither_palette(palette);
    RenderPlan plan;
    // The output has the size of the input, so one pixel is rendered for each pixel read.
    plan.columns = width;
    plan.rows = height;
    plan.dither = state.range(0) != 0;
    NullSink sink;
    for (auto _ : state)
        benchmark::DoNotOptimize(render_picture(picture(), prepared().table, palette, plan, sink));
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_Render)->ArgName("kessa_dither")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
