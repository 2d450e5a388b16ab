// The six colours the library draws a window or the menu bar in: palette
// indices, in the order of the menu bar's table. The bar and every window
// record hold one; the program fills both from its interface colours.
#pragma once

#include <cstdint>

struct WindowColors {
    std::int16_t text_color = 0;        // texts
    std::int16_t fill_color = 0;        // backgrounds
    std::int16_t hot_color = 0;         // hot letters and the focus mark
    std::int16_t frame_color = 0;       // pull-down frames and title bands
    std::int16_t select_text_color = 0; // the highlighted title, item or entry
    std::int16_t select_fill_color = 0;
};
