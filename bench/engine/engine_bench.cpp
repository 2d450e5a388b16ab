// One benchmark per stage of the engine on a 3840 x 2160 photograph-like
// picture, and the whole reduction to 256 colours with and without dither.
#include "bench/engine/bench_picture.h"

#include "engine/dither.h"
#include "engine/histogram.h"
#include "engine/mapping.h"
#include "engine/median_cut.h"
#include "engine/pipeline.h"
#include "engine/popularity.h"
#include "engine/fine_refine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Returns one shared picture to every caller. The function-local statics load it on the first call
// only, and a failed load prints its message and ends the process, so callers need no check.
TargaPicture& picture()
{
    static TargaPicture loaded;
    // The flag exists only to tie the load to a static's one-time initialisation. `loaded` is
    // declared before it because the lambda fills that object.
    static const bool ready = [] {
        std::string error;
        if (!benchmark_picture(loaded, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        return true;
    }();
    (void)ready;
    return loaded;
}

// An engine together with the options, palette and row store it points to. The engine holds the
// addresses of the members beside it, so a rig must stay where it was built: a copy's engine would
// still point into the first rig. Construction only allocates; a benchmark of a later stage has to
// run the earlier stages itself.
struct BenchEngine {
    OptionSet options;
    Palette palette{};
    VmStore image;
    ColorEngine engine;

    explicit BenchEngine(int method = 1, int dither = 0)
    {
        options.method = static_cast<std::int16_t>(method);
        options.dither = static_cast<std::int16_t>(dither);
        options.target_size = 256;
        engine.options = &options;
        engine.palette = &palette;
        engine.source = &picture();
        spot_reset(engine.spots, picture().width(), picture().height());
        if (!engine.allocate())
            std::exit(1);
        create_image();
    }
    ~BenchEngine() { vm_release(image); }
    void create_image()
    {
        // vm_create returns 0 on success. The palette image is set on the engine only after that
        // test.
        if (vm_create(image, picture().width(), picture().height(), 1, '0', vm_reserve_images) != 0)
            std::exit(1);
        engine.palette_image = &image;
    }
    // Clearing comes first so that repeated calls, as in BM_Histogram, count the picture afresh
    // instead of adding to the round before.
    void histogram()
    {
        clear_histogram(engine);
        if (build_histogram(engine) != 0)
            std::exit(1);
    }
};

// Call it after the loop. The counter holds the pixels of one iteration, and the library
// multiplies it by the iterations and divides by the time: 3840 x 2160 is 8,294,400 pixels, so 100
// ms a round shows as about 83 million a second.
void set_pixel_counters(benchmark::State& state)
{
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(picture().width()) * picture().height(),
                                                    benchmark::Counter::kIsIterationInvariantRate,
                                                    benchmark::Counter::kIs1000);
}

void BM_Histogram(benchmark::State& state)
{
    BenchEngine rig;
    for (auto _ : state)
        rig.histogram();
    state.counters["colors"] = rig.engine.color_count;
    set_pixel_counters(state);
}

void BM_PopularityPalette(benchmark::State& state)
{
    BenchEngine rig(0);
    rig.options.combine_mode = 1;
    rig.histogram();
    // The histogram is taken once, outside the time, so each round builds the palette from the
    // same engine.
    for (auto _ : state)
        popularity_palette(rig.engine);
}

void BM_MedianCutPalette(benchmark::State& state)
{
    // The argument is the method, 1 or 2 as registered below.
    BenchEngine rig(static_cast<int>(state.range(0)));
    rig.histogram();
    for (auto _ : state)
        if (median_cut_palette(rig.engine) != 0)
            std::exit(1);
}

// The stages depend on one another: the palette is cut from the histogram and the table is built
// for the palette. Both are prepared before the loop, which leaves only the table in the time.
void BM_ConversionTable(benchmark::State& state)
{
    BenchEngine rig;
    rig.histogram();
    if (median_cut_palette(rig.engine) != 0)
        std::exit(1);
    for (auto _ : state)
        build_conversion_table(rig.engine);
}

void BM_MapByTable(benchmark::State& state)
{
    BenchEngine rig;
    rig.histogram();
    if (median_cut_palette(rig.engine) != 0)
        std::exit(1);
    build_conversion_table(rig.engine);
    for (auto _ : state)
        if (map_by_table(rig.engine) != 0)
            std::exit(1);
    set_pixel_counters(state);
}

void BM_Dither(benchmark::State& state)
{
    // The argument is the dither. Unlike BM_MapByTable, no conversion table is built before the
    // loop.
    BenchEngine rig(1, static_cast<int>(state.range(0)));
    rig.histogram();
    if (median_cut_palette(rig.engine) != 0)
        std::exit(1);
    for (auto _ : state)
        if (dither_image(rig.engine) != 0)
            std::exit(1);
    set_pixel_counters(state);
}

void BM_ReduceImage(benchmark::State& state)
{
    // The arguments are method and dither. No histogram is taken here, because reduce_image is
    // timed from the allocated engine onwards.
    BenchEngine rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        if (reduce_image(rig.engine, 0) != 0)
            std::exit(1);
    }
    set_pixel_counters(state);
}

// The pass that gathers the fine histogram of Fine Colours.
void BM_FineHistogram(benchmark::State& state)
{
    TargaPicture& source = picture();
    FineHistogram histogram;
    for (auto _ : state) {
        // Allocation is inside the loop, so its cost is part of each round.
        if (!histogram.allocate())
            std::exit(1);
        for (int y = 0; y < source.height(); ++y)
            if (!histogram.add_row(source.row(y), source.pixel_bytes(), source.width(), 0))
                std::exit(1);
        benchmark::DoNotOptimize(histogram);
    }
    set_pixel_counters(state);
}

// The Fine Colours refinement from the median cut palette, at 8 bits.
void BM_FineRefinePalette(benchmark::State& state)
{
    BenchEngine rig(1);
    rig.histogram();
    if (median_cut_palette(rig.engine) != 0)
        std::exit(1);
    TargaPicture& source = picture();
    FineHistogram histogram;
    if (!histogram.allocate())
        std::exit(1);
    for (int y = 0; y < source.height(); ++y)
        if (!histogram.add_row(source.row(y), source.pixel_bytes(), source.width(), 0))
            std::exit(1);
    FineColors colors;
    if (!histogram.list(colors))
        std::exit(1);
    int rounds = 0;
    for (auto _ : state) {
        // Each round refines a fresh copy of the median cut palette. Handing over `rig.palette`
        // itself would start the second round from an already refined palette and time less work.
        Palette palette = rig.palette;
        rounds = fine_refine_palette(colors, palette, 0, 256, {});
        benchmark::DoNotOptimize(palette);
    }
    // The value of the last round; every round starts from the same colours and palette.
    state.counters["rounds"] = rounds;
    state.counters["colors"] = colors.size;
}

} // namespace

BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PopularityPalette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedianCutPalette)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversionTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapByTable)->Unit(benchmark::kMillisecond);
// Both ends are included, which gives six runs; dither 0 is left out.
BENCHMARK(BM_Dither)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FineHistogram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FineRefinePalette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceImage)->Args({1, 0})->Args({1, 2})->Args({0, 0})->Unit(benchmark::kMillisecond);
