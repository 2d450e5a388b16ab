// nuvek headless in the 1024 x 768 mode: Load image of a 3840 x 2160 TARGA
// (read into the row store, reduced to 256 colours, displayed) beside the
// engine's own whole reduction of the same file with the same options
// (nvreduce's), one screen drawn, and a full-screen scroll step.
//
// The figures to compare: LoadReduceDisplay should stay within 1.3 x
// (EngineReduction + DrawOneScreen); ScrollStep under 5 ms.
//
// Photographs: a 6000 x 4000 picture as TARGA and as JPEG (made from it by
// ImageMagick), loaded, reduced and displayed; PhotoLoad/jpeg should stay
// within 1.5 x PhotoLoad/targa + JpegDecode (the decode into the row store).
// FineColorsLoadReduceDisplay loads NUVEK_BENCH_PHOTO with Fine Colours off
// and on (bench/fine_colors_vs_peers.sh sets it beside pngquant).
#include "app/file_screen.h"
#include "app/program_state.h"
#include "app/view.h"
#include "bench/engine/bench_picture.h"
#include "engine/pipeline.h"
#include "formats/file_dispatch.h"
#include "formats/save_geometry.h"
#include "ui/ui.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
    if (gfx_select_driver(mode_1024x768) != 0)
        return false;
    program.adapter_id = mode_1024x768;
    gfx_font_init(program.font, gfx_glyphs_8x14, 8, 14, 0, 256);
    program.use_ems = 1;
    program.swap_drive = '0';
    program.ui_colors = {15, 1, 14, 7, 15, 4, 1};
    ui_init({.font = &program.font,
             .adapter_id = mode_1024x768,
             .draw_bar = false,
             .want_mouse = false,
             .use_ems = program.use_ems != 0,
             .swap_drive = program.swap_drive,
             .reserve = vm_reserve_save_under,
             .clear_color = 1,
             .on_storage_exhausted = stop_on_storage});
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
    FileRequest choice;
    choice.name = picture_path();
    choice.type = load_tga;
    return load_image_choice(choice, false);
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
    const std::int32_t step = gfx_driver().width;
    std::int32_t direction = 1;
    for (auto _ : state) {
        std::int32_t next = view.view_x + direction * step;
        if (next < 0 || next > program.image_width - gfx_driver().width) {
            direction = -direction;
            next = view.view_x + direction * step;
        }
        view.view_x = std::clamp<std::int32_t>(next, 0, program.image_width - gfx_driver().width);
        view_draw();
    }
}
BENCHMARK(ScrollStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 6000 x 4000 photograph as TARGA and as JPEG, made once in the
// temporary directory; the JPEG is made again when it is missing or older
// than the TARGA (made anew when it was missing). Empty when a maker fails.
std::string photo_path(bool jpeg)
{
    static std::string targa;
    static std::string jpeg_file;
    if (targa.empty()) {
        std::string error;
        const std::string made_targa = sample_picture_path(6000, 4000, error);
        if (made_targa.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return {};
        }
        const std::string made_jpeg = std::filesystem::path(made_targa).replace_extension(".jpg").string();
        std::error_code failed;
        const auto jpeg_time = std::filesystem::last_write_time(made_jpeg, failed);
        const bool jpeg_current =
            !failed && jpeg_time >= std::filesystem::last_write_time(made_targa, failed) && !failed;
        if (!jpeg_current) {
            // The TARGA's path has no quote, or it would not have been made.
            const std::string command = "convert '" + made_targa + "' -quality 90 '" + made_jpeg + "'";
            if (std::system(command.c_str()) != 0)
                return {};
        }
        targa = made_targa;
        jpeg_file = made_jpeg;
    }
    return jpeg ? jpeg_file : targa;
}

// Argument 0: the TARGA file; 1: the JPEG file.
void PhotoLoad(benchmark::State& state)
{
    const bool jpeg = state.range(0) == 1;
    if (!start_program() || photo_path(jpeg).empty()) {
        state.SkipWithError("the program could not start or the photograph could not be made");
        return;
    }
    current_options = bench_options();
    FileRequest choice;
    choice.name = photo_path(jpeg);
    choice.type = static_cast<std::int16_t>(jpeg ? load_jpeg : load_tga);
    for (auto _ : state) {
        if (load_image_choice(choice, false) != 0) {
            state.SkipWithError("Load image failed");
            return;
        }
    }
}
BENCHMARK(PhotoLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The JPEG decoded into the row store alone.
void JpegDecode(benchmark::State& state)
{
    if (photo_path(true).empty()) {
        state.SkipWithError("the photograph could not be made");
        return;
    }
    SilentStatus silent;
    for (auto _ : state) {
        SourceImage image;
        if (load_image_file(photo_path(true), load_jpeg, image, SourceLoadSettings{}, silent) != 0) {
            state.SkipWithError("the JPEG could not be decoded");
            return;
        }
        release_source_image(image);
    }
}
BENCHMARK(JpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument 1: Fine Colours on; 0: off. The picture is NUVEK_BENCH_PHOTO (a
// PNG, JPEG or TARGA file, by its extension), else the 6000 x 4000 JPEG;
// the options are the others' but for Fine Colours.
void FineColorsLoadReduceDisplay(benchmark::State& state)
{
    FileRequest choice;
    const char* named = std::getenv("NUVEK_BENCH_PHOTO");
    choice.name = named ? named : photo_path(true);
    const std::string extension = std::filesystem::path(choice.name).extension().string();
    choice.type = static_cast<std::int16_t>(extension == ".png" || extension == ".PNG" ? load_png
                                            : extension == ".tga" || extension == ".TGA" ? load_tga
                                                                                         : load_jpeg);
    if (!start_program() || choice.name.empty()) {
        state.SkipWithError("the program could not start or there is no photograph");
        return;
    }
    current_options = bench_options();
    set_fine_colors(state.range(0) == 1);
    for (auto _ : state) {
        if (load_image_choice(choice, false) != 0) {
            state.SkipWithError("Load image failed");
            break;
        }
    }
    set_fine_colors(false);
}
BENCHMARK(FineColorsLoadReduceDisplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
