// The program's screen, headless: a 640 x 480 x 16 display with the 8 x 14
// font, the interface colours of a 16-colour display and the mouse, and a
// palette picture of a known pattern for the view to show.
#pragma once

#include "app/program_state.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/devices/script.h"
#include "tests/graphics/headless.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

// Text 0, fill 3, hot 4, frame 4: the colours a 16-colour display starts with.
constexpr int text_color = 0;
constexpr int fill_color = 3;
constexpr int hot_color = 4;
constexpr int clear_color = 1;
// The font's cell.
constexpr int cw = 8;
constexpr int ch = 14;

// The picture's pixel at (row, column): never one of the interface colours.
inline int picture_pixel(int row, int column)
{
    return 5 + (row * 7 + column * 3) % 11;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(gfx_select_driver(4), 0);
        gfx_font_init(program.font, gfx_glyphs_8x14, 8, 14, 0, 256);
        program.ui_colors = {text_color, fill_color, hot_color, hot_color, fill_color, text_color, clear_color};
        (void)ui_init({.bar = &bar_,
                       .font = &program.font,
                       .adapter_id = 4,
                       .draw_bar = false,
                       .reserve = 1000,
                       .clear_color = clear_color});
        // The 16 standard colours with "fill first 16" on: the menu colours
        // chosen for a new picture's palette are then the default ones.
        current_options = OptionSet{};
        current_options.fill_first_16 = 1;
        constexpr RgbTriple standard[16] = {
            {0, 0, 0},      {0, 0, 170},     {0, 170, 0},   {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
            {170, 85, 0},   {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
            {255, 85, 85},  {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
        };
        for (std::size_t i = 0; i < 16; ++i)
            current_palette[i] = standard[i];
        view = ViewState{};
    }

    void TearDown() override
    {
        vm_release(program.palette_image);
        program.image_loaded = false;
        program.image_width = program.image_height = 0;
        ui_shutdown();
    }

    void load_picture(int width, int height)
    {
        ASSERT_EQ(vm_create(program.palette_image, width, height, 0, '0', 0), 0);
        for (int r = 0; r < height; ++r) {
            std::uint8_t* row = program.palette_image.row_buffer;
            for (int c = 0; c < width; ++c)
                row[c] = static_cast<std::uint8_t>(picture_pixel(r, c));
            ASSERT_EQ(vm_put_row(program.palette_image, r), 0);
        }
        program.image_loaded = true;
        program.image_width = width;
        program.image_height = height;
    }

    static int pixel(int row, int column)
    {
        return gfx_driver().get_pixel(static_cast<GfxCoord>(row), static_cast<GfxCoord>(column));
    }

private:
    Menu end_menu_{};
    MenuBar bar_{.colors = {.text_color = text_color, .fill_color = fill_color, .hot_color = hot_color,
                            .frame_color = hot_color, .select_text_color = fill_color, .select_fill_color = text_color},
                 .hide_key = 0x3D00, .show_key = 0x3D00, .menus = &end_menu_};
};
