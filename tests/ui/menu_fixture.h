// A small program's menus for the library's tests: three menus, the last
// one at the right end of the bar, with actions that count their calls.
#pragma once

#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/devices/host.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/script.h"
#include "platform/devices/video.h"
#include "tests/graphics/headless.h"
#include "tests/testkit/testkit.h"
#include "ui/ui.h"
#include "ui/ui_state.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct MenuCalls {
    int load = 0;
    int save = 0;
    int quit = 0;
    int grid = 0;
    int about = 0;
    int exhausted = 0;
    int exhausted_code = 0;
};
inline MenuCalls calls;

inline void count_load() { ++calls.load; }
inline void count_save() { ++calls.save; }
inline void count_quit() { ++calls.quit; }
inline void count_grid() { ++calls.grid; }
inline void count_about() { ++calls.about; }
inline void count_exhausted(int code)
{
    ++calls.exhausted;
    calls.exhausted_code = code;
}

constexpr KeyCode alt_l = 0x2600, alt_s = 0x1F00, alt_f = 0x2100, alt_o = 0x1800, alt_h = 0x2300, alt_q = 0x1000;
constexpr KeyCode key_f3 = 0x3D00, key_f5 = 0x3F00, key_ctrl_g = 0x2207;

// Item 0 Load, 1 Save, 2 a line, 3 Quit in File; Options: Grid (a toggle), a
// line, Mouse (a toggle without action); Help: About.
struct TestMenus {
    std::array<MenuItem, 5> file = {{
        {MenuItemKind::Action, " Load image... (Alt-L) ", 1, 'L', alt_l, 1, 0, count_load},
        {MenuItemKind::Action, " Save image... (Alt-S) ", 1, 'S', alt_s, 1, 0, count_save},
        {MenuItemKind::Separator, "", 0, 0, 0, 0, 0, nullptr},
        {MenuItemKind::Action, " Quit          (Alt-Q) ", 1, 'Q', alt_q, 1, 0, count_quit},
        {},
    }};
    std::array<MenuItem, 4> options = {{
        {MenuItemKind::Toggle, " Grid  (Ctrl-G)   ", 1, 'G', key_ctrl_g, 1, 0, count_grid},
        {MenuItemKind::Separator, "", 0, 0, 0, 0, 0, nullptr},
        {MenuItemKind::Toggle, " Mouse cursor     ", 1, 'M', 0, 1, 1, nullptr},
        {},
    }};
    std::array<MenuItem, 2> help = {{
        {MenuItemKind::Action, " About NUVEK...          (F5) ", 1, 'A', key_f5, 1, 0, count_about},
        {},
    }};
    std::array<Menu, 4> menus = {{
        {MenuKind::Menu, " File ", 1, 'F', file.data()},
        {MenuKind::Menu, " Options ", 1, 'O', options.data()},
        {MenuKind::Menu, " Help ", 1, 'H', help.data()},
        {},
    }};
    MenuBar bar = {.colors = {.text_color = 15, .fill_color = 1, .hot_color = 14, .frame_color = 15,
                              .select_text_color = 0, .select_fill_color = 7},
                   .hide_key = key_f3, .show_key = key_f3, .menus = menus.data()};
};

// A fresh run of the library in the mode: the bar drawn, with or without a
// mouse. Clears the counts and what an earlier test left of its input: the
// script, the keys and the buttons held.
inline const GfxDriver& start_menus(TestMenus& program, int adapter_id, bool want_mouse = true, bool draw_bar = true)
{
    calls = MenuCalls{};
    script_clear();
    key_flush();
    mouse_host_release_all();
    EXPECT_EQ(gfx_select_driver(adapter_id), 0);
    // The library reads the font where it is: it outlives the call.
    static GfxFont font;
    gfx_font_for_driver(font, gfx_driver());
    ui_init({.bar = &program.bar,
             .font = &font,
             .adapter_id = adapter_id,
             .draw_bar = draw_bar,
             .want_mouse = want_mouse,
             .use_ems = true,
             .reserve = 1000,
             .on_storage_exhausted = count_exhausted});
    return gfx_driver();
}

// The next event of the event call with the script's input.
inline MenuEvent event_after(const std::string& script)
{
    script_load_text(script);
    MenuEvent event;
    ui_get_event(event);
    return event;
}

// A snapshot the script wrote (PPM), read back to look at single pixels.
struct Snapshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    std::uint32_t at(int row, int column) const
    {
        const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(column)) * 3;
        return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
};

inline Snapshot read_snapshot(const std::filesystem::path& path)
{
    testkit::PpmPicture picture = testkit::read_ppm(path.string());
    EXPECT_TRUE(picture.p6) << path;
    EXPECT_TRUE(picture.complete()) << path;
    Snapshot shot{picture.width, picture.height, std::move(picture.rgb)};
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height) * 3);
    return shot;
}

// The colour a palette index shows as in a snapshot.
inline std::uint32_t shown_colour(int index)
{
    std::uint8_t rgb6[3] = {};
    video_get_dac(index, 1, rgb6);
    auto eight = [](std::uint8_t v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
    return eight(rgb6[0]) << 16 | eight(rgb6[1]) << 8 | eight(rgb6[2]);
}
