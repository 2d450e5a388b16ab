// Placing, saving, framing and closing the library's modal windows.
#include "ui/window_frame.h"

#include "graphics/font.h"
#include "graphics/save_under.h"
#include "ui/mouse_layer.h"
#include "ui/ui.h"
#include "ui/ui_state.h"

#include <string>

namespace {

GfxCoord coord(int value)
{
    return static_cast<GfxCoord>(value);
}

} // namespace

// A position of -1 centres that axis alone, while centred overrides both: a window 200 high on a
// 768-line screen starts at 384 - 100 = 284.
bool window_open(const WindowSpec& spec, int height, int width, bool centred, int storage_code, WindowPlace& place)
{
    const UiState& s = ui_state();
    place.height = height;
    place.width = width;
    place.top = centred || spec.top == -1 ? s.display_height() / 2 - height / 2 : spec.top;
    place.left = centred || spec.left == -1 ? s.display_width() / 2 - width / 2 : spec.left;
    int row = place.top;
    int column = place.left;
    int shown_height = height;
    int shown_width = width;
    // The fit works on copies of the size, so only the corner is taken back into place. The
    // clipped size goes to the save, while place keeps the full size for laying out the contents.
    ui_fit_on_screen(row, column, shown_height, shown_width);
    place.top = row;
    place.left = column;

    // Hidden before the save, or the cursor's image could be stored with the background and come
    // back at closing. Neither return shows it again.
    ui_hide_cursor();
    const WindowColors& colors = spec.colors;
    if (save_under_open(row, column, shown_height, shown_width, colors.frame_color, colors.fill_color, 1) != 0) {
        ui_storage_exhausted(storage_code);
        return false;
    }
    // The band leaves one pixel above and below the title: with an 8-pixel font it is 10 high and
    // the text starts at its second row.
    window_fill(place.top, place.left, s.cell_height() + 2, width, colors.frame_color);
    if (!spec.title.empty()) {
        const int title_width = text_length(spec.title) * s.cell_width();
        window_text(place.top + 1, place.left + (width - title_width) / 2, colors.text_color, spec.title.c_str());
        // With equal colours the band would merge into the window, so its last pixel row is drawn
        // as a dividing line.
        if (colors.frame_color == colors.fill_color)
            window_fill(place.top + s.cell_height() + 1, place.left, 1, width, colors.text_color);
    }
    return true;
}

void window_close()
{
    ui_hide_cursor();
    save_under_close();
    ui_show_cursor();
}

int text_length(std::string_view text)
{
    return static_cast<int>(text.size());
}

void window_text(int row, int column, int colour, const char* text)
{
    // The font must be set before any text is drawn; the cell size's fallback of 8 does not apply
    // here.
    gfx_draw_text(row, column, colour, *ui_state().font, text);
}

void window_char(int row, int column, int colour, int code)
{
    gfx_draw_char(row, column, colour, *ui_state().font, code);
}

void window_fill(int row, int column, int height, int width, int colour)
{
    if (height > 0 && width > 0)
        gfx_driver().fill_rect(coord(row), coord(column), coord(height), coord(width), coord(colour));
}

void window_frame(int row, int column, int height, int width, int colour)
{
    if (height > 0 && width > 0)
        gfx_driver().frame_rect(coord(row), coord(column), coord(height), coord(width), coord(colour));
}

void window_wait_release()
{
    if (ui_state().has_mouse)
        wait_buttons_released();
}

WindowInput window_poll()
{
    // Keys win over buttons, and the read cannot block because a key is known to be waiting.
    if (ui_key_ready())
        return {WindowInput::key, ui_read_modal_key()};
    if (!ui_has_mouse())
        return {};
    // This reports the button's state, not a change: a held button counts as a press at each poll
    // until window_wait_release has seen it up. With both down, left wins.
    if (left_button_down())
        return {WindowInput::left_press};
    if (right_button_down())
        return {WindowInput::right_press};
    return {};
}
