// What drawing costs per family: a full-screen fill, a screen of text, a
// window saved and restored, and the monitor's frame of the whole screen.
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/save_under.h"
#include "platform/devices/video.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// Times drawing through the graphics driver, with one run for each benchmark and adapter id. The
// environment variable is set during static initialisation, before main can run a benchmark. Each
// benchmark then selects its driver and mode through enter, outside the timed loop, and reports
// its work as items where it counts any.
const bool headless = [] { return setenv("NUVEK_HEADLESS", "1", 1) == 0; }();

const GfxDriver& enter(int adapter_id)
{
    if (gfx_select_driver(adapter_id) != 0)
        std::abort();
    gfx_set_mode();
    return gfx_driver();
}

void fill_screen(benchmark::State& state)
{
    const GfxDriver& d = enter(static_cast<int>(state.range(0)));
    int colour = 0;
    // The mask cycles the colour through 1 to 15 and then 0, so successive fills differ.
    for (auto _ : state)
        d.fill_rect(0, 0, d.height, d.width, static_cast<GfxCoord>(++colour & 15));
    state.SetItemsProcessed(state.iterations() * d.width * d.height);
}

void text_screen(benchmark::State& state)
{
    const GfxDriver& d = enter(static_cast<int>(state.range(0)));
    GfxFont font;
    gfx_font_for_driver(font, d);
    const char line[] = "The quick brown fox jumps over the lazy dog 0123456789";
    // The division drops a partial line at the bottom: 200 rows with 16-row glyphs would give 12
    // lines.
    const int lines = d.height / font.glyph_height;
    for (auto _ : state)
        for (int i = 0; i < lines; ++i)
            gfx_draw_text(i * font.glyph_height, 0, 15, font, line);
    // Items are characters, 54 a line, without the terminating zero.
    state.SetItemsProcessed(state.iterations() * lines * static_cast<long>(sizeof line - 1));
}

void window_save_restore(benchmark::State& state)
{
    enter(static_cast<int>(state.range(0)));
    save_under_init(0, '0', 1000);
    for (auto _ : state) {
        if (save_under_open(100, 99, 200, 301, 15, 7, 1) != 0)
            std::abort();
        // Closing inside the loop pairs every open, so saved areas do not pile up over the
        // iterations.
        save_under_close();
    }
    state.SetItemsProcessed(state.iterations() * 200 * 301);
}

void monitor_frame(benchmark::State& state)
{
    enter(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(video_frame().pixels);
}

// Planar 16 colours, 320 x 200, 360 x 480, Orchid 640 x 480, Paradise
// 640 x 480, Tseng 1024 x 768.
#define EACH_FAMILY ->Arg(4)->Arg(5)->Arg(6)->Arg(8)->Arg(11)->Arg(27)
// Each Arg value arrives as state.range(0), the adapter id.
BENCHMARK(fill_screen) EACH_FAMILY;
BENCHMARK(text_screen) EACH_FAMILY;
BENCHMARK(window_save_restore) EACH_FAMILY;
BENCHMARK(monitor_frame) EACH_FAMILY;

} // namespace
