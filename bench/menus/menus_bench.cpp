// What opening and closing a pull-down costs in the 1024 x 768 x 256 mode,
// headless: the box saved and drawn with its items, title and first item
// highlighted, then the screen put back and the title redrawn. The menus are
// the size of the program's: File with 14 items of 34 characters, and Help
// at the right end of the bar with 3. Argument 0 runs without a mouse (the
// drawing alone); with the mouse (1) the software cursor is taken off and
// put back around each piece.
#include "bench/ui_bench_start.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "ui/ui.h"
#include "ui/ui_state.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

const bool headless = [] { return setenv("NUVEK_HEADLESS", "1", 1) == 0; }();

void noop() {}
MenuItem file_items[] = {
    {MenuItemKind::Action, " Load image...           (Alt-L) ", 1, 'L', 0x2600, 1, 0, noop},
    {MenuItemKind::Action, " Save image...           (Alt-S) ", 1, 'S', 0x1F00, 1, 0, noop},
    {MenuItemKind::Action, " Reduce again            (Alt-R) ", 1, 'R', 0x1300, 1, 0, noop},
    {MenuItemKind::Separator, "", 0, 0, 0, 0, 0, nullptr},
    {MenuItemKind::Action, " Load options...         (Alt-O) ", 1, 'O', 0x1800, 1, 0, noop},
    {MenuItemKind::Action, " Save options...         (Alt-P) ", 1, 'P', 0x1900, 1, 0, noop},
    {MenuItemKind::Toggle, " Show spot areas         (Alt-A) ", 1, 'A', 0x1E00, 1, 1, nullptr},
    {MenuItemKind::Toggle, " Mouse cursor visible            ", 1, 'M', 0, 1, 1, nullptr},
    {MenuItemKind::Separator, "", 0, 0, 0, 0, 0, nullptr},
    {MenuItemKind::Action, " Information...          (Alt-I) ", 1, 'I', 0x1700, 1, 0, noop},
    {MenuItemKind::Action, " Background colour...            ", 1, 'B', 0, 1, 0, noop},
    {MenuItemKind::Action, " DOS shell                       ", 1, 'D', 0, 1, 0, noop},
    {MenuItemKind::Separator, "", 0, 0, 0, 0, 0, nullptr},
    {MenuItemKind::Action, " Exit                    (Alt-X) ", 2, 'X', 0x2D00, 1, 0, noop},
    {},
};
MenuItem help_items[] = {
    {MenuItemKind::Action, " About NUVEK...                 ", 1, 'A', 0, 1, 0, noop},
    {MenuItemKind::Action, " Keys                     (F1) ", 1, 'K', 0x3B00, 1, 0, noop},
    {MenuItemKind::Action, " Memory                        ", 1, 'M', 0, 1, 0, noop},
    {},
};
Menu menus[] = {
    {MenuKind::Menu, " File ", 1, 'F', file_items},
    {MenuKind::Menu, " Method ", 1, 'M', help_items},
    {MenuKind::Menu, " Palette ", 1, 'P', help_items},
    {MenuKind::Menu, " Options ", 1, 'O', help_items},
    // Help's title starts at 808, so its pull-down is moved left to stay on the screen.
    {MenuKind::Menu, " Capture                                                     ", 1, 'C', help_items},
    {MenuKind::Menu, " Help ", 1, 'H', help_items},
    {},
};
MenuBar bar = {.colors = {.text_color = 15, .fill_color = 1, .hot_color = 14, .frame_color = 15, .select_text_color = 0,
                          .select_fill_color = 7},
               .hide_key = 0x3D00, .show_key = 0x3D00, .menus = menus};

void start(bool mouse) { bench_ui_start(mouse, bar, 1); }

void open_and_close(benchmark::State& state, int menu)
{
    start(state.range(0) != 0);
    for (auto _ : state) {
        if (!ui_draw_pull_down(menu))
            std::abort();
        ui_close_pull_down(menu);
    }
}

void file_pull_down(benchmark::State& state) { open_and_close(state, 0); }
void rightmost_pull_down(benchmark::State& state) { open_and_close(state, 5); }

} // namespace

BENCHMARK(file_pull_down)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(rightmost_pull_down)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
