// nuvek headless in the 1024 x 768 mode: Load image of a 3840 x 2160 TARGA
// (read into the row store, reduced to 256 colours, displayed) beside the
// engine's own whole reduction of the same file with the same options
// (nvreduce's), one screen drawn, and a full-screen scroll step.
//
// The figures to compare: LoadReduceDisplay should stay within 1.3 x
// (EngineReduction + DrawOneScreen); ScrollStep under 5 ms.
#include "app/file_screen.h"
#include "app/program_state.h"
#include "app/view.h"
#include "bench/engine/bench_picture.h"
#include "engine/pipeline.h"
#include "formats/save_geometry.h"
#include "ui/ui.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int mode_1024x768 = 27;

// The options of both sides: median cut to 256 colours, no combining, no
// dither, sorted by brightness (nvreduce -m 1 -d 0 -n 256 -s 1).
OptionSet bench_options()
{
    OptionSet options;
    options.method = 1;
    options.target_size = 256;
    options.sort_mode = 1;
    return options;
}

void stop_on_storage(int) { std::abort(); }

// The program as start-up leaves it, headless, without menus or mouse.
bool start_program()
{
    static bool started = false;
    if (started)
        return true;
    setenv("NUVEK_HEADLESS", "1", 1);
    if (gfx_select_driver(program.driver, mode_1024x768) != 0)
        return false;
    program.adapter_id = mode_1024x768;
    gfx_font_init(program.font, gfx_glyphs_8x14, 8, 14, 0, 256);
    program.use_ems = 1;
    program.swap_drive = '0';
    program.bar_wanted = 1;
    program.ui_colors = {15, 1, 14, 7, 15, 4, 1};
    ui_init(program.driver, nullptr, program.font, mode_1024x768, 0, 0, program.use_ems, program.swap_drive,
            vm_reserve_save_under, 1, stop_on_storage);
    if (!program.engine.allocate())
        return false;
    program.engine.options = &current_options;
    program.engine.palette = &current_palette;
    spot_init(program.engine.spots);
    file_screen_start();
    started = true;
    return true;
}

std::string picture_path()
{
    static std::string path;
    if (path.empty()) {
        std::string error;
        path = benchmark_picture_path(error);
        if (path.empty())
            std::fprintf(stderr, "%s\n", error.c_str());
    }
    return path;
}

// Load image of the picture, as after the file selector.
int load_picture()
{
    FileChoice choice;
    choice.name = picture_path();
    choice.type = load_tga;
    return load_image_choice(choice, 0);
}

void EngineReduction(benchmark::State& state)
{
    TargaPicture picture;
    std::string error;
    if (!picture.load(picture_path(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    OptionSet options = bench_options();
    SilentStatus silent;
    ColorEngine engine;
    engine.options = &options;
    engine.source = &picture;
    engine.status = &silent;
    spot_reset(engine.spots, picture.width(), picture.height());
    if (!engine.allocate()) {
        state.SkipWithError("no memory for the engine");
        return;
    }
    for (auto _ : state) {
        // The whole of nvreduce but its PCX: the file read and reduced.
        state.PauseTiming();
        TargaPicture fresh;
        state.ResumeTiming();
        if (!fresh.load(picture_path(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        engine.source = &fresh;
        VmStore image;
        if (vm_create(image, fresh.width(), fresh.height(), 1, '0', vm_reserve_images) != 0) {
            state.SkipWithError("no room for the palette image");
            return;
        }
        engine.palette_image = &image;
        if (reduce_image(engine, 0) != 0) {
            state.SkipWithError("reduction failed");
            return;
        }
        vm_release(image);
    }
}
BENCHMARK(EngineReduction)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument 1: the EMS switch on (the rows cached in the row store); 0: off,
// the rows read from the file on each pass and the reduced image kept in
// conventional memory.
void LoadReduceDisplay(benchmark::State& state)
{
    if (!start_program() || picture_path().empty()) {
        state.SkipWithError("the program could not start");
        return;
    }
    current_options = bench_options();
    program.use_ems = static_cast<std::int16_t>(state.range(0));
    for (auto _ : state) {
        if (load_picture() != 0) {
            state.SkipWithError("Load image failed");
            return;
        }
    }
    program.use_ems = 1;
}
BENCHMARK(LoadReduceDisplay)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void DrawOneScreen(benchmark::State& state)
{
    if (!start_program() || (!program.image_reduced && load_picture() != 0)) {
        state.SkipWithError("no picture shown");
        return;
    }
    for (auto _ : state)
        view_draw();
}
BENCHMARK(DrawOneScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A step of a whole screen width, back and forth across the picture.
void ScrollStep(benchmark::State& state)
{
    if (!start_program() || (!program.image_reduced && load_picture() != 0)) {
        state.SkipWithError("no picture shown");
        return;
    }
    const std::int32_t step = program.driver.width;
    std::int32_t direction = 1;
    for (auto _ : state) {
        std::int32_t next = view.view_x + direction * step;
        if (next < 0 || next > program.image_width - program.driver.width) {
            direction = -direction;
            next = view.view_x + direction * step;
        }
        view.view_x = std::clamp<std::int32_t>(next, 0, program.image_width - program.driver.width);
        view_draw();
    }
}
BENCHMARK(ScrollStep)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
