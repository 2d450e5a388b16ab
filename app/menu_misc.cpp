// The Misc. menu: Image Information, the menu bar, the menu colours and the
// Emergency Bail-Out, the scrollbars and the mouse cursor.
#include "app/menu_commands.h"

#include "app/main_loop.h"
#include "app/menus.h"
#include "app/messages.h"
#include "app/view.h"
#include "app/program_state.h"
#include "app/startup.h"
#include "engine/fixed_palette.h"

#include <algorithm>
#include <cstdlib>

// Carries out the commands of the Misc. menu and picks UI colours that suit the palette in use.
// reset_menu_colors holds the main logic: it reads current_palette, stores its choice in
// program.ui_colors and passes it on to the UI. emergency_bail_out first puts the standard colours
// into that same palette and then runs the same choice. The mouse command goes by the item's
// state, so the menu must have flipped it before the call.
void command_image_info()
{
    command_trace("View Image Info.");
    if (!program.image_loaded) {
        command_error(-8);
        return;
    }
    show_image_info();
}

void command_menubar_visible()
{
    command_trace("Menubar Visible");
    ui_hide_menu_bar();
    repaint_bar_strip();
}

void command_reset_menu_colors()
{
    command_trace("Reset Menu Colors");
    reset_menu_colors();
}

void reset_menu_colors()
{
    int cursor = 0;
    const int colors = display_colors();
    if (colors == 2) {
        set_default_ui_colors();
        cursor = 0;
    } else if (current_options.fill_first_16 &&
               std::equal(standard_16.begin(), standard_16.end(), current_palette.begin())) {
        set_default_ui_colors();
        cursor = 7;
    } else {
        // One pass finds the darkest and the lightest entry. Entry 0 seeds both, and on a tie the
        // lower index stays.
        int dark = 0, light = 0;
        int least = 0, greatest = 0;
        for (int i = 0; i < colors; ++i) {
            const RgbTriple& c = current_palette[static_cast<std::size_t>(i)];
            const int value = brightness(c.red, c.green, c.blue);
            if (i == 0 || value < least) {
                least = value;
                dark = i;
            }
            if (i == 0 || value > greatest) {
                greatest = value;
                light = i;
            }
        }
        // With extremes of 10 and 250 the target is 130. Entries of 120 and 140 are then equally
        // near, and the one with the lower index wins.
        const int halfway = (least + greatest) / 2;
        int middle = 0;
        int nearest = -1;
        for (int i = 0; i < colors; ++i) {
            const RgbTriple& c = current_palette[static_cast<std::size_t>(i)];
            const int distance = std::abs(brightness(c.red, c.green, c.blue) - halfway);
            if (nearest < 0 || distance < nearest) {
                nearest = distance;
                middle = i;
            }
        }
        auto color = [](int index) { return static_cast<std::int16_t>(index); };
        program.ui_colors = {color(dark), color(middle), color(light), color(light),
                             color(middle), color(dark), color(light)};
        cursor = light;
    }
    const auto& c = program.ui_colors;
    ui_set_menu_colors(c[ui_color_text], c[ui_color_fill], c[ui_color_hot], c[ui_color_frame],
                       c[ui_color_select_text], c[ui_color_select_fill]);
    ui_set_cursor_color(cursor);
}

void emergency_bail_out()
{
    command_trace("Emergency Bail-Out");
    if (display_colors() == 2)
        return;
    // The flag is forced on just for the reset, whose branch for the standard colours requires it;
    // the user's own setting comes back at the end.
    const std::int16_t kept = current_options.fill_first_16;
    current_options.fill_first_16 = 1;
    gfx_get_palette(current_palette);
    fill_standard_16(current_palette);
    gfx_set_palette(current_palette);
    reset_menu_colors();
    current_options.fill_first_16 = kept;
}

void command_scrollbars_visible()
{
    command_trace("Scrollbars Visible");
    scrollbars_toggle();
}

void command_mouse_cursor_visible()
{
    command_trace("Mouse Cursor Visible");
    MenuItem& item = misc_item(misc_mouse_cursor_visible);
    // Without a mouse the check mark is taken back, so the menu doesn't claim a cursor that can't
    // be shown.
    if (!ui_has_mouse()) {
        item.state = 0;
        return;
    }
    if (item.state)
        ui_show_cursor();
    else
        ui_hide_cursor();
}
