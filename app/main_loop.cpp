// The main loop, key dispatch and scrolling, and the bar's strip.
#include "app/main_loop.h"

#include "app/menu_commands.h"
#include "app/lifecycle.h"
#include "app/menus.h"
#include "app/view.h"
#include "app/program_state.h"
#include "app/spot_marking.h"
#include "ui/keys.h"

#include <algorithm>
#include <vector>

namespace {

// The high byte is the scan code and the low byte the character: 0x4838 is scan code 0x48 with
// '8', the shifted Up key of the keypad.
constexpr KeyCode key_shift_up = 0x4838, key_shift_down = 0x5032;
constexpr KeyCode key_shift_left = 0x4B34, key_shift_right = 0x4D36;
constexpr KeyCode key_ctrl_x = 0x2D18;

} // namespace

bool scroll_step_back(std::int32_t& offset, std::int32_t step)
{
    if (offset <= 0)
        return false;
    // A step longer than what is left is cut short: from 5 with a step of 160 the offset becomes
    // 0, and the move still counts.
    offset = std::max<std::int32_t>(0, offset - step);
    return true;
}

bool scroll_step_on(std::int32_t& offset, std::int32_t step, std::int32_t limit)
{
    if (offset >= limit)
        return false;
    offset = std::min(offset + step, limit);
    return true;
}

bool scroll_by_key(KeyCode key, const ScrollGeometry& g, std::int32_t& view_x, std::int32_t& view_y)
{
    // The cases below test tall or wide first, because bottom and right are negative for an image
    // smaller than the screen and would be no valid limit. A 600-row image on a 480-row screen
    // gives bottom 120, so Page Down from 0 stops at 120.
    const bool tall = g.image_height > g.screen_height;
    const bool wide = g.image_width > g.screen_width;
    const std::int32_t bottom = g.image_height - g.screen_height;
    const std::int32_t right = g.image_width - g.screen_width;
    switch (key) {
    case key_up: return tall && scroll_step_back(view_y, 1);
    case key_shift_up: return tall && scroll_step_back(view_y, g.screen_height / 3);
    case key_page_up: return tall && scroll_step_back(view_y, g.screen_height);
    case key_down: return tall && scroll_step_on(view_y, 1, bottom);
    case key_shift_down: return tall && scroll_step_on(view_y, g.screen_height / 3, bottom);
    case key_page_down: return tall && scroll_step_on(view_y, g.screen_height, bottom);
    // The step is the whole offset, which lands on 0; End likewise steps by the full limit and is
    // cut back to it.
    case key_home: return tall && scroll_step_back(view_y, view_y);
    case key_end: return tall && scroll_step_on(view_y, bottom, bottom);
    case key_left: return wide && scroll_step_back(view_x, 1);
    case key_shift_left: return wide && scroll_step_back(view_x, g.screen_width / 3);
    case key_right: return wide && scroll_step_on(view_x, 1, right);
    case key_shift_right: return wide && scroll_step_on(view_x, g.screen_width / 3, right);
    default: return false;
    }
}

void dispatch_key(KeyCode key)
{
    // Tested before the image check, so it works with nothing loaded; it goes straight to
    // exit_program, without the question confirm_exit asks.
    if (key == key_ctrl_x)
        exit_program();
    if (!program.image_loaded)
        return;
    const ScrollGeometry geometry{gfx_driver().width, gfx_driver().height, program.image_width,
                                  program.image_height};
    const std::int32_t old_x = view.view_x;
    const std::int32_t old_y = view.view_y;
    if (!scroll_by_key(key, geometry, view.view_x, view.view_y))
        return;
    view_draw();
    // Passes the distance really moved, rows first: Page Up from row 5 gives -5, not a screen
    // height, because the offsets were clamped.
    spot_shift(view.view_y - old_y, view.view_x - old_x);
}

void repaint_bar_strip()
{
    if (!program.image_loaded)
        return;
    const GfxDriver& d = gfx_driver();
    const int W = d.width;
    const int H = d.height;
    const int ch = program.font.glyph_height;
    const int cw = program.font.glyph_width;
    const std::int32_t w = program.image_width;
    const std::int32_t h = program.image_height;
    const int visible_width = view.v_shown ? W - cw : W;
    const int visible_bottom = view.h_shown ? H - ch : H;

    // Where the picture lies on the screen, and its first row and column.
    const bool whole_rows = h < visible_bottom;
    const bool whole_columns = w < visible_width;
    const int image_top = whole_rows ? view.place_y : 0;
    const int image_bottom = whole_rows ? view.place_y + static_cast<int>(h) : visible_bottom;
    const int image_left = whole_columns ? view.place_x : 0;
    const int image_right = whole_columns ? view.place_x + static_cast<int>(w) : visible_width;
    // Added to a screen row, this gives the image row: with place_y 4, screen row 4 reads image
    // row 0. Where the image fills the height, the scroll offset takes its place.
    const std::int32_t first_row = whole_rows ? -view.place_y : view.view_y;
    const std::int32_t first_column = whole_columns ? 0 : view.view_x;

    ui_hide_cursor();
    if (image_left > 0)
        view_background(0, 0, ch, image_left);
    // With a vertical scrollbar shown, image_right is at least one glyph short of the screen edge,
    // so this fill also covers the scrollbar's top; scrollbars_draw puts it back at the end.
    if (image_right < W)
        view_background(0, image_right, ch, W - image_right);
    if (image_top > 0)
        view_background(0, image_left, std::min(ch, image_top), image_right - image_left);
    // Only rows inside both the strip and the image are drawn; an image placed below the strip
    // gives none.
    for (int row = std::max(0, image_top); row < std::min(ch, image_bottom); ++row) {
        const std::uint8_t* pixels = vm_read_row(program.palette_image, first_row + row);
        if (pixels)
            d.write_span(static_cast<GfxCoord>(row), static_cast<GfxCoord>(image_left),
                         static_cast<GfxCoord>(image_right - image_left), pixels + first_column);
    }
    ui_show_cursor();
    if (view.h_shown || view.v_shown)
        scrollbars_draw();
}

void main_loop_event(const MenuEvent& event)
{
    switch (event.kind) {
    case MenuEventKind::BarHidden:
        repaint_bar_strip();
        break;
    case MenuEventKind::BarShown:
        if (view.h_shown || view.v_shown)
            scrollbars_draw();
        break;
    case MenuEventKind::Key: dispatch_key(event.key()); break;
    case MenuEventKind::Mouse: view_mouse(event.x(), event.y(), event.buttons()); break;
    case MenuEventKind::FileDropped:
        if (const auto path = drop_take())
            load_dropped_image(path->c_str());
        break;
    case MenuEventKind::MenuChoice: break;
    }
}

void main_loop()
{
    // The loop has no exit condition: the program ends inside a handler, where exit_program
    // reaches std::exit.
    for (;;) {
        MenuEvent event;
        ui_get_event(event);
        main_loop_event(event);
    }
}
