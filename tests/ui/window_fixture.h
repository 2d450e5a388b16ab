// The library's modal windows under test: a run of the library without a
// menu bar, the colours of every window, and snapshots taken by the script
// while a window is open, read back as palette indices.
#pragma once

#include "menu_fixture.h"
#include "tests/testkit/testkit.h"
#include "ui/dialogs.h"

#include <string>
#include <unordered_map>
#include <vector>

constexpr int colour_text = 15, colour_fill = 1, colour_hot = 14, colour_frame = 4, colour_select_text = 0,
              colour_select_fill = 7, colour_screen = 2;

inline WindowSpec window_spec(int kind, const std::string& title)
{
    WindowSpec spec;
    spec.kind = static_cast<std::int16_t>(kind);
    spec.colors.text_color = colour_text;
    spec.colors.fill_color = colour_fill;
    spec.colors.hot_color = colour_hot;
    spec.colors.frame_color = colour_frame;
    spec.colors.select_text_color = colour_select_text;
    spec.colors.select_fill_color = colour_select_fill;
    spec.title = title;
    return spec;
}

// The library in the mode, no bar, the screen cleared to colour_screen.
inline const GfxDriver& start_windows(TestMenus& program, int adapter_id, bool want_mouse)
{
    const GfxDriver& driver = start_menus(program, adapter_id, want_mouse, false);
    ui_hide_cursor();
    driver.fill_rect(0, 0, driver.height, driver.width, colour_screen);
    ui_show_cursor();
    return driver;
}

// A snapshot (PPM) as palette indices: each pixel the lowest index whose
// colour it shows; the EGA colours of the first 16 entries are distinct.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<int> pixels;
    int at(int row, int column) const { return pixels[static_cast<std::size_t>(row * width + column)]; }
    // Pixels of the colour in a rectangle.
    int count(int row, int column, int rows, int columns, int colour) const
    {
        int n = 0;
        for (int r = row; r < row + rows; ++r)
            for (int c = column; c < column + columns; ++c)
                n += at(r, c) == colour;
        return n;
    }
};

inline Shot read_shot(const std::string& path)
{
    Shot shot;
    const testkit::PpmPicture picture = testkit::read_ppm(path);
    EXPECT_TRUE(picture.p6) << path;
    shot.width = picture.width;
    shot.height = picture.height;
    std::unordered_map<std::uint32_t, int> index_of;
    for (int index = 255; index >= 0; --index)
        index_of[shown_colour(index)] = index;
    const std::vector<std::uint8_t>& rgb = picture.rgb;
    const auto pixels = static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height);
    shot.pixels.assign(pixels, -1);
    for (std::size_t i = 0; i < pixels && 3 * i + 2 < rgb.size(); ++i) {
        const std::uint32_t key = static_cast<std::uint32_t>(rgb[3 * i]) << 16
            | static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        const auto found = index_of.find(key);
        if (found != index_of.end())
            shot.pixels[i] = found->second;
    }
    return shot;
}
