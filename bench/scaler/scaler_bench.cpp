// The scaling passes of tgafit, one row at a time: summing source rows,
// shrinking and enlarging a row by averaging, and picking pixels.
#include "tools/scaler/scaler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Times the row passes on synthetic noise, with buffers and scaling tables prepared before the
// measured loops so that only the passes themselves are timed. One benchmark runs the clear, add,
// add, mean cycle of a 2:1 vertical shrink; the other runs either the averaging or the picking
// pass over one row. Both hand their output to DoNotOptimize so that the work is not discarded.
constexpr int source_width = 3840;

std::vector<std::uint8_t> noise_row(int width, int pixel_bytes)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * pixel_bytes);
    std::uint32_t seed = 12345;
    for (auto& b : row) {
        // The fixed seed and unsigned wrap-around give the same bytes on every run, which keeps
        // timings comparable.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return row;
}

void BM_SumTwoRows(benchmark::State& state)
{
    const int pixel_bytes = static_cast<int>(state.range(0));
    const auto row = noise_row(source_width, pixel_bytes);
    std::vector<std::uint8_t> out(row.size());
    ScaleRowSums sums(source_width, pixel_bytes);
    for (auto _ : state) {
        sums.clear();
        sums.add(row.data());
        sums.add(row.data());
        sums.mean(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Counts source pixels, 7680 per iteration, while the horizontal pass counts output pixels, so
    // the two rates are not directly comparable.
    state.SetItemsProcessed(state.iterations() * source_width * 2);
}
BENCHMARK(BM_SumTwoRows)->Arg(2)->Arg(3)->Arg(4);

void BM_HorizontalPass(benchmark::State& state)
{
    const int picture_width = static_cast<int>(state.range(0));
    const bool pick = state.range(1) != 0;
    const auto row = noise_row(source_width, 3);
    const ScaleTables tables = scale_tables(source_width, 2, picture_width, 1);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(picture_width) * 3);
    for (auto _ : state) {
        if (pick)
            scale_row_pick(row.data(), 3, tables, out.data(), 3);
        else
            scale_row_average(row.data(), source_width, 3, tables, out.data(), 3);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * picture_width);
}
BENCHMARK(BM_HorizontalPass)->Args({1920, 0})->Args({1333, 0})->Args({7680, 0})->Args({1920, 1});

} // namespace
