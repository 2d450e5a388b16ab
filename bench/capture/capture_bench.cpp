// A whole frame through the simulated boards: 486 rows read with
// fb_read_row from an EV680 and an EV683, and FBSNAP's two files of the
// EV680's picture (plain and run-length encoded).
#include "capture/fb_board.h"
#include "platform/boards/sim_machine.h"
#include "tools/grab/snap_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times frame reads, file saves and run-length encoding against a simulated board. BM_ReadFrame
// and BM_SnapFile call set_up first, which picks the board through environment variables and has
// it detected; the read loop then takes its row size from the global fb_board. BM_EncodeFrame
// needs no board and feeds generated pixels straight to SnapEncoder.
bool set_up(const char* board)
{
    // The benchmarks share one process, so the EV680 set for one run would still be there when the
    // next asks for an EV683.
    for (const char* name : {"TARGASET", "EV680", "EV683", "NUVEK_VIDEO", "NUVEK_EMS_FRAME"})
        unsetenv(name);
    setenv("NUVEK_BOARD", board, 1);
    // rfind at position 0 is a prefix test: "EV683 wide" fails it and sets EV683, while
    // NUVEK_BOARD keeps the whole string.
    setenv(std::string(board).rfind("EV680", 0) == 0 ? "EV680" : "EV683", "H 42", 1);
    sim_machine_reset();
    return fb_detect() == 0;
}

void BM_ReadFrame(benchmark::State& state, const char* board)
{
    if (!set_up(board)) {
        state.SkipWithError("no board");
        return;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(fb_board.width) * fb_board.pixel_bytes);
    for (auto _ : state) {
        for (int r = 0; r < 486; ++r)
            fb_read_row(r, row.data());
        benchmark::DoNotOptimize(row.data());
    }
    state.SetBytesProcessed(state.iterations() * 486 * static_cast<std::int64_t>(row.size()));
}
BENCHMARK_CAPTURE(BM_ReadFrame, ev680, "EV680")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFrame, ev683_wide, "EV683 wide")->Unit(benchmark::kMillisecond);

void BM_SnapFile(benchmark::State& state, bool packed)
{
    if (!set_up("EV680")) {
        state.SkipWithError("no board");
        return;
    }
    // The process id keeps two runs at once from writing the same file.
    std::string path = (std::filesystem::temp_directory_path() / ("nuvek-bench-snap-" + std::to_string(getpid()) + ".tga")).string();
    for (auto _ : state) {
        if (!snap_save(path, packed)) {
            state.SkipWithError("save failed");
            // Leaves only the loop, so the file is still removed below.
            break;
        }
    }
    std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(BM_SnapFile, plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SnapFile, packed, true)->Unit(benchmark::kMillisecond);

void BM_EncodeFrame(benchmark::State& state)
{
    // a frame of colour bars: long runs broken at every bar edge
    std::vector<std::uint16_t> pixels(512 * 486);
    // Eight bars of 64 pixels a row: i = 130 gives 130 / 64 = 2, so 0x18C6.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>((i % 512) / 64 * 0x0C63);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        // Keeps the capacity, so later rounds reuse the buffer already grown.
        out.clear();
        SnapEncoder encoder(out);
        for (auto pixel : pixels)
            encoder.add(pixel);
        encoder.finish();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK(BM_EncodeFrame)->Unit(benchmark::kMillisecond);

} // namespace
