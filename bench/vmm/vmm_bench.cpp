// Row transfers of an image-sized store (4000 x 3000 pixels of 3 bytes) in
// each tier: EMS, conventional memory and the swap file. Rows go in order,
// as images are loaded, mapped and saved, and in a scattered order that
// makes the disk tier seek and the EMS tier map a new page every row.
#include "vmm/vmm.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int32_t image_width = 4000;
constexpr std::int32_t image_height = 3000;
constexpr std::int32_t row_bytes = image_width * 3;

enum Tier { ems_tier, conventional_tier, disk_tier };

// Creates the store so that all its rows land in the one tier.
bool create_store(VmStore& store, int tier)
{
    unsetenv("NUVEK_EMS_PAGES");
    if (tier == disk_tier)
        setenv("NUVEK_MEMORY", "40000", 1);
    else
        unsetenv("NUVEK_MEMORY");
    if (vm_create(store, row_bytes, image_height, tier == ems_tier ? 1 : 0, '0', vm_reserve_images) != 0)
        return false;
    std::int64_t ems = 0, conventional = 0, disk = 0;
    vm_usage(store, ems, conventional, disk);
    std::int64_t in_tier = tier == ems_tier ? ems : tier == conventional_tier ? conventional : disk;
    return in_tier == std::int64_t{row_bytes} * image_height;
}

std::int32_t row_at(std::int32_t step, bool scattered)
{
    // 1009 is prime to the height, so every row is visited once.
    return scattered ? static_cast<std::int32_t>((std::int64_t{step} * 1009) % image_height) : step;
}

void label(benchmark::State& state)
{
    static const char* const names[] = {"ems", "conventional", "disk"};
    state.SetLabel(std::string(names[state.range(0)]) + (state.range(1) != 0 ? " scattered" : " in order"));
    state.SetBytesProcessed(state.iterations() * std::int64_t{row_bytes} * image_height);
}

void BM_PutRows(benchmark::State& state)
{
    VmStore store;
    if (!create_store(store, static_cast<int>(state.range(0)))) {
        state.SkipWithError("store not in its tier");
        return;
    }
    std::memset(store.row_buffer, 0x5A, row_bytes);
    for (auto _ : state)
        for (std::int32_t step = 0; step < image_height; ++step)
            if (vm_put_row(store, row_at(step, state.range(1) != 0)) != 0)
                state.SkipWithError("put failed");
    label(state);
    vm_release(store);
}

void BM_GetRows(benchmark::State& state)
{
    VmStore store;
    if (!create_store(store, static_cast<int>(state.range(0)))) {
        state.SkipWithError("store not in its tier");
        return;
    }
    for (std::int32_t row = 0; row < image_height; ++row) {
        store.row_buffer[0] = static_cast<std::uint8_t>(row);
        if (vm_put_row(store, row) != 0)
            state.SkipWithError("put failed");
    }
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (std::int32_t step = 0; step < image_height; ++step)
            sum += vm_get_row(store, row_at(step, state.range(1) != 0))[0];
        benchmark::DoNotOptimize(sum);
    }
    label(state);
    vm_release(store);
}

void tiers(benchmark::internal::Benchmark* benchmark)
{
    for (int tier : {ems_tier, conventional_tier, disk_tier})
        for (int scattered : {0, 1})
            benchmark->Args({tier, scattered});
    benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_PutRows)->Apply(tiers);
BENCHMARK(BM_GetRows)->Apply(tiers);
