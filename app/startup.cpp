// The start-up of nuvek: the break keys, the configuration and its display
// profile, the driver and font, the engine's buffers and the palette stacks,
// the menus for the display and a capture board, the window library, the
// options for the display and the About window, then what the command line
// asked for.
#include "app/startup.h"

#include "app/menu_commands.h"
#include "app/config.h"
#include "app/file_screen.h"
#include "app/lifecycle.h"
#include "app/menus.h"
#include "app/messages.h"
#include "app/options.h"
#include "app/program_state.h"
#include "capture/board_files.h"
#include "capture/fb_board.h"
#include "graphics/save_under.h"
#include "platform/break_keys.h"
#include "platform/cleanup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The display's palette as the engine reads it (custom palettes, previews).
class DriverPalette final : public DisplayPalette {
public:
    // The leading :: picks the free function; without it the member would call itself without end.
    int display_colors() const override { return ::display_colors(); }
    void read_display_palette(Palette& palette) const override { gfx_get_palette(palette); }
};
// The engine keeps a pointer to this object, so it has static lifetime rather than being a local
// of start_up.
DriverPalette driver_palette;

void prepare_palette_stacks()
{
    reset_palette_bases();
    // The stop code tells which stack found no room: 2 for the palette stack, 3 for the undo
    // stack. start_up uses 0 for the engine's buffers.
    int code = 2;
    for (PaletteStack* stack : {&program.palette_stack, &program.undo_stack}) {
        // A row of 768 bytes holds one palette: 256 colours of 3 bytes.
        if (vm_create(stack->store, 768, palette_stack_rows, program.use_ems, program.swap_drive, vm_reserve_images) != 0)
            memory_stop(code);
        stack_clear(*stack);
        ++code;
    }
}

void detect_board()
{
    program.board_present = false;
    program.board_error = 0;
    // With frame_buffer at 0 no board is looked for, and the two fields keep the cleared values
    // just set.
    if (program.config.frame_buffer() == 0)
        return;
    fb_load_board_files();
    const int result = fb_detect();
    // Finding no board is a normal outcome and leaves both fields clear. Any other failure is only
    // stored here, because the window library is not up yet; start_up reports it after the About
    // window.
    if (result == 0)
        program.board_present = true;
    else if (result != fb_no_board)
        program.board_error = static_cast<std::int16_t>(result);
}

// The options of the profile fitted to the display in use.
void adjust_options_to_display()
{
    OptionSet& options = current_options;
    const int colors = display_colors();
    // The colours must fit from begin_location on. On 16 colours, a target of 16 starting at 8
    // needs 24, so it becomes 16 starting at 0. A target of 8 starting at 10 also becomes 16 from
    // 0: the target is replaced by the display's count, not trimmed.
    if (colors < options.target_size + options.begin_location) {
        options.target_size = static_cast<std::int16_t>(colors);
        options.begin_location = 0;
    }
    options = clamp_options(options);
    if (colors == 16) {
        options.fill_first_16 = 0;
        if (program.adapter_id == 3)
            options.digital_color = 1;
    }
    // Two colours leave no choice, so these values replace the profile's whatever the steps above
    // made of them.
    if (colors == 2) {
        options.method = 8;
        options.target_size = 2;
        options.begin_location = 0;
        options.fill_first_16 = 0;
        options.sort_mode = 0;
        current_palette[0] = RgbTriple{0, 0, 0};
        current_palette[1] = RgbTriple{255, 255, 255};
        // Entry 15 is white as well as entry 1; the other entries keep what they held.
        current_palette[15] = RgbTriple{255, 255, 255};
        gfx_set_palette(current_palette);
    }
}

} // namespace

void set_default_ui_colors()
{
    if (display_colors() == 2)
        program.ui_colors = {0, 1, 0, 1, 1, 0, 0};
    else
        program.ui_colors = {0, 3, 4, 4, 3, 0, 1};
    menu_bar.colors = interface_colors();
}

void print_banner()
{
    std::printf("NUVEK(tm) Colour Reduction  Version 1.0\n");
}

void show_about_splash()
{
    const std::string title = about_title();
    const std::vector<std::string> lines = about_lines();
    // Starting from the title's length keeps the title inside the box even when it is longer than
    // every line.
    std::size_t longest = title.size();
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    const GfxFont& font = program.font;
    const int cw = font.glyph_width;
    const int ch = font.glyph_height;
    // One character cell is left free on each side. With an 8 x 14 font, 5 lines and a longest of
    // 30, the box is 256 x 126 pixels, and on a 1024 x 768 screen its corner is at row 321, column
    // 384.
    const int width = static_cast<int>(longest + 2) * cw;
    const int height = static_cast<int>(lines.size() + 4) * ch;
    const int top = (gfx_driver().height - height) / 2;
    const int left = (gfx_driver().width - width) / 2;
    const int text = program.ui_colors[ui_color_text];
    const int fill = program.ui_colors[ui_color_fill];
    const int frame = program.ui_colors[ui_color_frame];

    ui_hide_cursor();
    if (save_under_open(top, left, height, width, frame, fill, 1) != 0) {
        ui_show_cursor();
        on_storage_exhausted(storage_about_window);
    }
    const GfxDriver& d = gfx_driver();
    auto coord = [](int value) { return static_cast<GfxCoord>(value); };
    // The title band is two rows taller than a glyph; the title drawn from top + 1 has one row of
    // it above and one below.
    d.fill_rect(coord(top), coord(left), coord(ch + 2), coord(width), coord(frame));
    // With equal colours the band would not show against the box, so a line right under it marks
    // its edge.
    if (frame == fill)
        d.fill_span(coord(top + ch + 2), coord(left), coord(width), coord(text));
    auto centred = [&](const std::string& line) { return left + (width - static_cast<int>(line.size()) * cw) / 2; };
    gfx_draw_text(top + 1, centred(title), text, font, title.c_str());
    // Text starts two cells and 4 pixels down, clear of the title band, and 2 * ch - 4 rows stay
    // free below the last line.
    for (std::size_t j = 0; j < lines.size(); ++j)
        gfx_draw_text(top + ch * static_cast<int>(j + 2) + 4, centred(lines[j]), text, font, lines[j].c_str());
    ui_show_cursor();
    command_trace_event("About window drawn");

    // The wait is in hundredths of a second: 200 is two seconds.
    wait_or_input(200);

    ui_hide_cursor();
    save_under_close();
    ui_show_cursor();
}

void start_up(const CommandLine& line)
{
    break_keys_disable();
    critical_error_install();
    // Swap files of a run that was killed outright are nobody's now.
    cleanup_remove_abandoned_directories();

    read_config(line.flag_16, line.flag_2);

    // read_config has refused the ids that have no driver.
    if (gfx_select_driver(program.adapter_id) != 0)
        config_invalid_stop(config_mode_problem(program.adapter_id, program.profile));
    // This needs the driver selected, since the set depends on the display's number of colours.
    set_default_ui_colors();
    gfx_font_for_driver(program.font, gfx_driver());

    if (!program.engine.allocate())
        memory_stop(0);
    prepare_palette_stacks();

    detect_board();
    // A board of another kind still counts as present, but the menus are adapted as if there were
    // no capture board.
    const bool capture_board =
        program.board_present && (fb_board.kind == FbKind::ev680 || fb_board.kind == FbKind::ev683);
    menus_adapt(display_colors(), capture_board);

    (void)ui_init({.bar = &menu_bar,
                   .font = &program.font,
                   .adapter_id = program.adapter_id,
                   .use_ems = program.use_ems != 0,
                   .swap_drive = program.swap_drive,
                   .reserve = vm_reserve_save_under,
                   .clear_color = program.ui_colors[ui_color_clear],
                   .on_storage_exhausted = on_storage_exhausted});
    lifecycle_ui_started();
    // Whether there is a mouse is asked only after ui_init.
    misc_item(misc_mouse_cursor_visible).state = ui_has_mouse() ? 1 : 0;

    ColorEngine& engine = program.engine;
    // The engine gets pointers to the program's own options and palette, so the changes
    // adjust_options_to_display makes below reach it without setting these again. use_ems and
    // swap_drive are copied by value.
    engine.options = &current_options;
    engine.palette = &current_palette;
    engine.display = &driver_palette;
    engine.palette_image = &program.palette_image;
    engine.use_ems = program.use_ems;
    engine.swap_drive = program.swap_drive;
    spot_init(engine.spots);
    file_screen_start();
    capture_start();

    adjust_options_to_display();
    show_about_splash();
    // Read after the options are fitted, so on a two-colour display it picks up the black and
    // white palette set there.
    gfx_get_palette(program.restore_palette);

    // The option file comes before the picture, because loading a picture also reduces it with the
    // options then in force.
    if (line.option_file)
        load_option_file_argument(line.option_file->c_str());
    if (program.board_error != 0)
        command_error(program.board_error);
    if (line.image_path)
        load_image_argument(line.image_path->c_str());
}
