// The menu tables. Texts carry their padding and key hints exactly as
// shown; the codes FCh FDh draw the trade-mark sign.
#include "app/menus.h"

#include "app/menu_commands.h"
#include "app/config.h"
#include "app/lifecycle.h"
#include "app/program_state.h"

namespace {

// Builds the menu tables and keeps the check marks that live in them. The small constexpr helpers
// fill in the records; menu_bar points to menus, and each menu there points to its item list.
// menus_adapt swaps whole lists by changing those pointers. The item arrays are writable because a
// toggle's state is stored in the item itself. Code that searches a list runs until the end item,
// so each list must close with end_of_list.
constexpr MenuItem action(const char* text, int hot_index, char hot_letter, KeyCode key, MenuAction routine)
{
    return MenuItem{MenuItemKind::Action, text, static_cast<std::int16_t>(hot_index), hot_letter, key, 1, 0, routine};
}
// The state given here is the check mark the item starts with.
constexpr MenuItem toggle(const char* text, int hot_index, char hot_letter, KeyCode key, std::int16_t state,
                          MenuAction routine)
{
    return MenuItem{MenuItemKind::Toggle, text, static_cast<std::int16_t>(hot_index), hot_letter, key, 1, state, routine};
}
// A toggle whose check mark shows another record's state.
constexpr MenuItem toggle_of(const char* text, int hot_index, char hot_letter, KeyCode key, bool (*checked)(),
                             MenuAction routine)
{
    // The stored state stays 0; the function in checked supplies the mark, so there is no second
    // copy to keep in step.
    MenuItem item = toggle(text, hot_index, hot_letter, key, 0, routine);
    item.checked = checked;
    return item;
}
constexpr MenuItem separator() { return MenuItem{MenuItemKind::Separator, nullptr, 0, 0, 0, 0, 0, nullptr}; }
// The loops below stop at MenuItemKind::End, so a default MenuItem must have that kind.
constexpr MenuItem end_of_list() { return MenuItem{}; }

// Key codes are PC BIOS codes, with the scan code in the high byte and the character in the low
// byte. The L key has scan code 26h, so Alt-L, which yields no character, is 0x2600 and Ctrl-L,
// character 0Ch, is 0x260C. The number after the text is the position of the hot letter, counting
// the leading space as 0.
MenuItem file_items[] = {
    action(" Load image...      (Alt-L) ", 1, 'L', 0x2600, command_load_image),
    action(" Reload current    (Ctrl-L) ", 1, 'R', 0x260C, command_reload_current),
    action(" Save as...         (Alt-S) ", 1, 'S', 0x1F00, command_save_as),
    action(" Save              (Ctrl-S) ", 2, 'a', 0x1F13, command_save),
    separator(),
    action(" Preview image...  (Alt-F9) ", 1, 'P', 0x7000, command_preview_image),
    separator(),
    action(" About NUVEK\xFC\xFD     (Ctrl-A) ", 1, 'A', 0x1E01, command_about),
    separator(),
    action(" Exit NUVEK\xFC\xFD       (Alt-X) ", 2, 'x', 0x2D00, confirm_exit),
    end_of_list(),
};

// The entries every Options list shares.
constexpr MenuItem option_reduction = action(" Reduction Method...    (Alt-R) ", 1, 'R', 0x1300, command_reduction_method);
constexpr MenuItem option_threshold = action(" Threshold/Combine...   (Alt-H) ", 2, 'h', 0x2300, command_threshold_combine);
constexpr MenuItem option_colorspace = action(" Target Colorspace...   (Alt-C) ", 8, 'C', 0x2E00, command_target_colorspace);
constexpr MenuItem option_sorting = action(" Palette Sorting...     (Alt-Z) ", 1, 'P', 0x2C00, command_palette_sorting);
constexpr MenuItem option_dither = action(" Dither Options...      (Alt-D) ", 1, 'D', 0x2000, command_dither_options);
// Each list below receives its own copy of this item, and with it its own state. That is why
// set_fine_colors has to update three of them.
constexpr MenuItem option_fine_colors =
    toggle(" Fine Colours           (Alt-K)   ", 1, 'F', 0x2500, 0, command_fine_colors);
constexpr MenuItem option_background = action(" Toggle Background      (Alt-Q) ", 8, 'B', 0x1000, command_toggle_background);
constexpr MenuItem option_save_type = action(" Set Save Type...       (Alt-W) ", 2, 'e', 0x1100, command_set_save_type);
constexpr MenuItem option_rotate_type = action(" Set Rotate Type...     (Alt-Y) ", 13, 'y', 0x1500, command_set_rotate_type);
constexpr MenuItem option_summary = action(" Options Summary       (Ctrl-O) ", 1, 'O', 0x180F, command_options_summary);
constexpr MenuItem option_update = action(" Update Default Options (Alt-U) ", 1, 'U', 0x1600, write_config);
constexpr MenuItem option_save = action(" Save Options              (F1) ", 1, 'S', 0x3B00, command_save_options);
constexpr MenuItem option_load = action(" Load Options              (F2) ", 1, 'L', 0x3C00, command_load_options);

// The list in use unless menus_adapt picks one of the two below.
MenuItem options_items[] = {
    option_reduction, option_threshold, option_colorspace, option_sorting, option_dither, option_fine_colors,
    separator(),
    action(" Preset KessaDither\xFC\xFD   (Alt-T) ", 8, 'T', 0x1400, command_preset_kessa_dither),
    action(" Preset VGA 240         (Alt-V) ", 8, 'V', 0x2F00, command_preset_vga_240),
    action(" Preset VGA 256         (Alt-G) ", 9, 'G', 0x2200, command_preset_vga_256),
    separator(),
    option_background, option_save_type, option_rotate_type, separator(),
    option_summary, option_update, option_save, option_load,
    end_of_list(),
};

// Same as the full list but without the two VGA presets.
MenuItem options_items_16[] = {
    option_reduction, option_threshold, option_colorspace, option_sorting, option_dither, option_fine_colors,
    separator(),
    action(" Preset KessaDither\xFC\xFD  (Alt-T) ", 8, 'T', 0x1400, command_preset_kessa_dither),
    separator(),
    option_background, option_save_type, option_rotate_type, separator(),
    option_summary, option_update, option_save, option_load,
    end_of_list(),
};

// Leaves out the reduction method, colourspace, sorting and the presets, so Fine Colours moves
// from position 5 to 2. Code must look for that item by its routine, not by a fixed index.
MenuItem options_items_2[] = {
    option_threshold, option_dither, option_fine_colors, separator(),
    option_background, option_save_type, option_rotate_type, separator(),
    option_summary, option_update, option_save, option_load,
    end_of_list(),
};

MenuItem palette_items[] = {
    action(" Edit Palette       (Alt-E) ", 1, 'E', 0x1200, command_edit_palette),
    action(" Negate Palette     (Alt-N) ", 1, 'N', 0x3100, command_negate_palette),
    separator(),
    action(" Decr. Brightness      (F5) ", 1, 'D', 0x3F00, command_decrease_brightness),
    action(" Incr. Brightness      (F6) ", 1, 'I', 0x4000, command_increase_brightness),
    separator(),
    action(" Decr. Contrast        (F7) ", 2, 'e', 0x4100, command_decrease_contrast),
    action(" Incr. Contrast        (F8) ", 3, 'c', 0x4200, command_increase_contrast),
    separator(),
    action(" Push Palette          (F9) ", 1, 'P', 0x4300, command_push_palette),
    action(" Pop Palette          (F10) ", 2, 'o', 0x4400, command_pop_palette),
    separator(),
    action(" Restore Original (Alt-F10) ", 1, 'R', 0x7100, command_restore_original),
    end_of_list(),
};

// On two colours negation is the one palette command left in the menu.
MenuItem palette_items_2[] = {
    action(" Negate Palette     (Alt-N) ", 1, 'N', 0x3100, command_negate_palette),
    end_of_list(),
};

// The order matters: misc_scrollbars_visible (6) and misc_mouse_cursor_visible (7) are positions
// in this table, with separators counted. Inserting a row above them means changing both
// constants. Menubar Visible has key code 0 because F3 belongs to the menu bar itself, as its hide
// and show key.
MenuItem misc_items[] = {
    action(" View Image Info.       (Alt-I)   ", 1, 'V', 0x1700, command_image_info),
    separator(),
    toggle_of(" Menubar Visible           (F3)   ", 1, 'M', 0, ui_menu_bar_shown, command_menubar_visible),
    action(" Reset Menu Colors     (Alt-F3)   ", 1, 'R', 0x6A00, command_reset_menu_colors),
    action(" Emergency Bail-Out   (Ctrl-F3)   ", 1, 'E', 0x6000, emergency_bail_out),
    separator(),
    toggle(" Scrollbars Visible        (F4)   ", 1, 'S', 0x3E00, 1, command_scrollbars_visible),
    toggle(" Mouse Cursor Visible  (Alt-F4)   ", 7, 'C', 0x6B00, 0, command_mouse_cursor_visible),
    separator(),
    action(" Scroll Frame Buffer    (Alt-B)   ", 14, 'B', 0x3000, command_scroll_frame_buffer),
    end_of_list(),
};

// Not linked from menus at first; menus_adapt hooks it in when there is a capture board.
MenuItem capture_items[] = {
    action(" Toggle Live Mode         (Alt-1) ", 1, 'T', 0x7800, command_toggle_live_mode),
    action(" Grab Live Image          (Alt-2) ", 1, 'G', 0x7900, command_grab_live_image),
    action(" Adjust Image Parameters  (Alt-3) ", 1, 'A', 0x7A00, command_adjust_image_parameters),
    separator(),
    action(" Reduce Buffer Image      (Alt-4) ", 1, 'R', 0x7B00, command_reduce_buffer_image),
    separator(),
    action(" Save Buffer Image        (Alt-5) ", 1, 'S', 0x7C00, command_save_buffer_image),
    end_of_list(),
};

constexpr Menu menu(const char* title, int hot_index, char hot_letter, MenuItem* items)
{
    return Menu{MenuKind::Menu, title, static_cast<std::int16_t>(hot_index), hot_letter, items};
}
// Marks the end of the bar, as end_of_list does for an item list.
constexpr Menu end_of_menus() { return Menu{MenuKind::End, nullptr, 0, 0, nullptr}; }

// Two end marks on purpose: the first fills slot 4, which menus_adapt may overwrite with the
// Capture menu, and the second then still ends the bar.
Menu menus[] = {
    menu(" File ", 1, 'F', file_items),
    menu(" Options ", 1, 'O', options_items),
    menu(" Palette ", 1, 'P', palette_items),
    menu(" Misc. ", 1, 'M', misc_items),
    end_of_menus(),
    end_of_menus(),
};

} // namespace

// Hiding and showing share code 0x3D00, which is F3, so the same key works both ways. The colours
// are starting values, which reset_menu_colors replaces with ones chosen for the palette.
MenuBar menu_bar{.colors = {.text_color = 0, .fill_color = 3, .hot_color = 4, .frame_color = 4, .select_text_color = 3,
                             .select_fill_color = 0},
                  .hide_key = 0x3D00, .show_key = 0x3D00, .menus = menus};

void menus_adapt(int display_colors, bool capture_board)
{
    // Any count other than 16 or 2 keeps the lists set in the table.
    if (display_colors == 16)
        menus[menu_options].items = options_items_16;
    if (display_colors == 2) {
        menus[menu_options].items = options_items_2;
        menus[menu_palette].items = palette_items_2;
    }
    if (capture_board)
        menus[menu_capture] = menu(" Capture ", 2, 'A', capture_items);
}

// The index must be a valid position in misc_items, separators included. The reference lets
// callers change the item itself.
MenuItem& misc_item(int index) { return misc_items[index]; }

// Sets the engine's flag and the check mark in all three Options lists, not just the one in use,
// so the mark is right whichever list menus_adapt selects, before or after this call.
void set_fine_colors(bool on)
{
    program.engine.fine_colors = on;
    for (MenuItem* list : {options_items, options_items_16, options_items_2})
        for (MenuItem* item = list; item->kind != MenuItemKind::End; ++item)
            if (item->action == command_fine_colors)
                item->state = on ? 1 : 0;
}

bool fine_colors_item_on()
{
    for (MenuItem* item = menus[menu_options].items; item->kind != MenuItemKind::End; ++item)
        if (item->action == command_fine_colors)
            return item->state == 1;
    // Reached only if the list in use has no such item; the engine's own flag then answers.
    return program.engine.fine_colors;
}

std::int16_t scrollbars_item_state() { return misc_items[misc_scrollbars_visible].state; }
void set_scrollbars_item_state(std::int16_t state) { misc_items[misc_scrollbars_visible].state = state; }
