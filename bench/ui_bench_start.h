// For the benchmarks of the window library: the library started headless in
// the 1024 x 768 x 256 mode over the given menu bar, with or without the
// mouse; a second call with the other mouse setting starts it again.
#pragma once

#include "graphics/font.h"
#include "graphics/gfx.h"
#include "ui/ui.h"

#include <cstdlib>

inline void bench_ui_start(bool mouse, MenuBar& bar, int bar_shown)
{
    static int started = -1;
    if (started == static_cast<int>(mouse))
        return;
    if (started >= 0)
        ui_shutdown();
    started = static_cast<int>(mouse);
    if (gfx_select_driver(27) != 0)
        std::abort();
    static GfxFont font;
    gfx_font_for_driver(font, gfx_driver());
    ui_init({.bar = &bar,
             .font = &font,
             .adapter_id = 27,
             .draw_bar = bar_shown != 0,
             .want_mouse = mouse,
             .reserve = 1000,
             .on_storage_exhausted = [](int) { std::abort(); }});
}
