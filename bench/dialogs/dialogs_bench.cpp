// What opening and closing the modal windows costs in the 1024 x 768 x 256
// mode, headless: a message window, a choice dialog and the file selector
// over a directory of 200 pictures. The key that answers each is waiting
// when it opens, so one round is the drawing, one key read and the closing.
// Argument 0 runs without a mouse: the time is the drawing alone. With the
// mouse (1) the software cursor is taken off and put back, and the wait for
// the buttons' release after the answer lets the idle poll sleep; the CPU
// column is then the work.
#include "bench/ui_bench_start.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/devices/keyboard.h"
#include "ui/dialogs.h"
#include "ui/file_selector.h"
#include "ui/ui.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

const bool headless = [] { return setenv("NUVEK_HEADLESS", "1", 1) == 0; }();

constexpr KeyCode enter = 0x1C0D;
constexpr KeyCode esc = 0x011B;

void start(bool mouse)
{
    static Menu menus[] = {{}};
    static MenuBar bar = {.colors = {.text_color = 15, .fill_color = 1, .hot_color = 14, .frame_color = 15,
                                     .select_text_color = 0, .select_fill_color = 7},
                          .hide_key = 0x3D00, .show_key = 0x3D00, .menus = menus};
    bench_ui_start(mouse, bar, 0);
}

WindowSpec spec(int kind, const char* title)
{
    WindowSpec s;
    s.kind = static_cast<std::int16_t>(kind);
    s.colors.text_color = 15;
    s.colors.fill_color = 1;
    s.colors.hot_color = 14;
    s.colors.frame_color = 4;
    s.colors.select_text_color = 0;
    s.colors.select_fill_color = 7;
    s.title = title;
    return s;
}

void message_window(benchmark::State& state)
{
    start(state.range(0) != 0);
    const WindowSpec s = spec(0, "Please Confirm");
    const char* const lines[] = {"The image has not been saved.", "Save it before it is replaced?", nullptr};
    for (auto _ : state) {
        key_push(enter);
        if (ui_message_box(s, lines) != 1)
            std::abort();
    }
}

void choice_dialog(benchmark::State& state)
{
    start(state.range(0) != 0);
    const WindowSpec s = spec(0, "Color Reduction Method");
    const char* const lines[] = {"Choose the method of the reduction:", nullptr};
    const Choice choices[] = {{"Popularity", 'P', 0}, {"Median Cut", 'M', 0}, {"Biased Median Cut", 'B', 0},
                              {"Fixed Palette", 'F', 0}, {nullptr, 0, 0}};
    for (auto _ : state) {
        key_push(esc);
        if (ui_choose(s, lines, choices, 2) != 2)
            std::abort();
    }
}

void file_selector(benchmark::State& state)
{
    start(state.range(0) != 0);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "nuvek-dialogs-bench";
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "pic%03d.tga", i);
        std::ofstream(dir / name) << "x";
    }
    const WindowSpec s = spec(3, "Load Image");
    const FileType types[] = {{0, "TGA", "TGA"}, {0, "TIF", "TIFF RGB"}, {2, "", ""}};
    FileRequest request;
    request.path = dir.string();
    for (auto _ : state) {
        key_push(esc);
        if (ui_select_file(s, request, types) != -1)
            std::abort();
    }
    std::filesystem::remove_all(dir);
}

BENCHMARK(message_window)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(choice_dialog)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(file_selector)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
