// nvmenu: a small program with three menus on the library, for the window
// tests. Prints every event the event call hands back, one a line; the key
// P prints where the mouse is; Quit (Alt-Q) or the window's close button
// ends it.
//   nvmenu [adapter id, default 8]
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/devices/keyboard.h"
#include "ui/ui.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Sets up a driver, its font and the menu tables, then turns each event into a line of text until
// the flag below is set. The tables hold pointers to the actions, and the library calls these from
// inside ui_get_event. An action can therefore end the run only by setting the flag, which the
// loop in main tests between events.
bool quit = false;
void noop() {}
void end_run() { quit = true; }
// Leaves graphics mode before printing, then exits with status 1, so control never returns to the
// library.
void out_of_storage(int code)
{
    gfx_text_mode();
    std::printf("out of storage %d\n", code);
    std::exit(1);
}

// The empty last entry ends the list. Positions count from 0 with the separator included, so Quit
// reports as item 3.
MenuItem file_items[] = {
    {MenuItemKind::Action, " Load image... (Alt-L) ", 1, 'L', 0x2600, 1, 0, noop},
    {MenuItemKind::Action, " Save image... (Alt-S) ", 1, 'S', 0x1F00, 1, 0, noop},
    {MenuItemKind::Separator, "", 0, 0, 0, 0, 0, nullptr},
    {MenuItemKind::Action, " Quit          (Alt-Q) ", 1, 'Q', 0x1000, 1, 0, end_run},
    {},
};
MenuItem option_items[] = {
    {MenuItemKind::Toggle, " Grid  (Ctrl-G)   ", 1, 'G', 0x2207, 1, 0, nullptr},
    {},
};
MenuItem help_items[] = {
    {MenuItemKind::Action, " About NUVEK...          (F5) ", 1, 'A', 0x3F00, 1, 0, noop},
    {},
};
Menu menus[] = {
    {MenuKind::Menu, " File ", 1, 'F', file_items},
    {MenuKind::Menu, " Options ", 1, 'O', option_items},
    {MenuKind::Menu, " Help ", 1, 'H', help_items},
    {},
};
// One key both hides and shows the bar, so it works as a toggle.
MenuBar bar = {.colors = {.text_color = 0, .fill_color = 7, .hot_color = 4, .frame_color = 0, .select_text_color = 15,
                          .select_fill_color = 1},
               .hide_key = 0x3D00, .show_key = 0x3D00, .menus = menus};

} // namespace

int main(int argc, char** argv)
{
    const int adapter_id = argc > 1 ? std::atoi(argv[1]) : 8;
    if (gfx_select_driver(adapter_id) != 0)
        return 2;
    // The library reads the font in place, so it must live until ui_shutdown.
    GfxFont font;
    gfx_font_for_driver(font, gfx_driver());
    const int mouse = ui_init({.bar = &bar,
                               .font = &font,
                               .adapter_id = adapter_id,
                               .use_ems = true,
                               .reserve = 1000,
                               .clear_color = 1,
                               .on_storage_exhausted = out_of_storage});
    // Line buffering lets a reader on a pipe get each event as it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("ready mouse %d\n", mouse);
    while (!quit) {
        MenuEvent event;
        ui_get_event(event);
        switch (event.kind) {
        case MenuEventKind::Key:
            std::printf("key %04X\n", static_cast<unsigned>(event.key()));
            if (event.key() == key_close_request)
                quit = true;
            // The low byte is the character: 0x1970 gives 0x70, 'p'. Alt-P has a zero there and
            // does not match.
            if ((event.key() & 0xFF) == 'p' || (event.key() & 0xFF) == 'P') {
                int buttons = 0, x = 0, y = 0;
                ui_mouse_position(buttons, x, y);
                std::printf("at %d %d\n", x, y);
            }
            break;
        case MenuEventKind::Mouse: std::printf("mouse %d %d %d\n", event.x(), event.y(), event.buttons()); break;
        // A pull-down closed without a choice also arrives here, with menu -1.
        case MenuEventKind::MenuChoice: std::printf("choice %d %d\n", event.menu(), event.item()); break;
        case MenuEventKind::BarHidden: std::printf("hidden\n"); break;
        case MenuEventKind::BarShown: std::printf("shown\n"); break;
        case MenuEventKind::FileDropped: std::printf("dropped %s\n", drop_take().value_or("").c_str()); break;
        }
    }
    ui_shutdown();
    gfx_text_mode();
    return 0;
}
