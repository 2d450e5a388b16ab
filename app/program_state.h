// The program-wide state of nuvek, in one place: the configuration record as
// read, the display mode and its font (the mode's driver is the graphics
// library's current one, gfx_driver()), the flags the commands share, the
// interface colours, the palettes kept beside current_palette, the palette
// stacks and the image view. current_options and current_palette are the engine's.
#pragma once

#include "app/config_file.h"
#include "engine/color_engine.h"
#include "engine/color_types.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "palette/palette_stack.h"
#include "vmm/vmm.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Indices into ui_colors: the six menu colours in the menu bar's order, then
// the colour the screen is cleared to.
constexpr int ui_color_text = 0;
constexpr int ui_color_fill = 1;
constexpr int ui_color_hot = 2;
constexpr int ui_color_frame = 3;
constexpr int ui_color_select_text = 4;
constexpr int ui_color_select_fill = 5;
constexpr int ui_color_clear = 6;

struct ProgramState {
    ConfigRecord config;              // all 322 bytes as read, for rewriting
    std::string config_path;          // the name the record was read under
    DisplayProfile profile = DisplayProfile::normal;
    char swap_drive = '0';
    std::int16_t use_ems = 0;
    std::int16_t allow_disk_image = 0;

    std::int16_t adapter_id = 0;      // the display mode in force (its driver: gfx_driver())
    GfxFont font;                     // the mode's font

    // Set by the commands that change the picture (show_reduced, the palette
    // commands, Save), never by the drawing of the view.
    bool image_reduced = false;       // a reduced image is displayed
    bool image_changed = false;       // ... and not saved since
    bool board_present = false;       // a frame-buffer board answered
    std::int16_t board_error = 0;     // the detection's failure, shown once start-up is done

    std::array<std::int16_t, 7> ui_colors{};
    Palette restore_palette{};        // what Restore Original brings back

    // Brightness and contrast are computed from these bases.
    Palette brightness_base{};
    std::int16_t brightness_offset = 0;
    Palette contrast_base{};
    std::int16_t contrast_step = 0;
    PaletteStack palette_stack; // Push/Pop Palette
    PaletteStack undo_stack;    // the palette editor's Undo

    // The reduced image: one palette index per pixel, a row per image row.
    ColorEngine engine;
    VmStore palette_image;
    bool image_loaded = false;
    std::int32_t image_width = 0;
    std::int32_t image_height = 0;
    // What Image Information tells of the loaded image.
    bool image_from_board = false;
    std::int32_t image_colors = 0;    // distinct colours, 0 when not known
    std::int16_t image_bits = 0;      // bits per pixel of the true-colour image
};

// The image view: where the picture sits, the scroll position and the
// scrollbars. Offsets and scales are 32-bit so that large pictures can't
// overflow them.
struct ViewState {
    std::int32_t place_x = 0, place_y = 0;   // top left of a picture smaller than the screen
    std::int32_t view_x = 0, view_y = 0;     // picture pixel at the left (top) edge when larger
    bool h_needed = false, v_needed = false; // the picture is wider (taller) than the screen
    bool h_shown = false, v_shown = false;
    std::int32_t h_scale = 0, v_scale = 0;   // scroll pixels per 1000 track pixels
    std::int32_t h_thumb = 0, v_thumb = 0;   // thumb positions in track pixels
};

extern ProgramState program;
extern ViewState view;

// The six menu colours of ui_colors, as the windows and the menu bar take them.
struct WindowColors;
WindowColors interface_colors();
// A window of the given kind, centred, in the interface colours, with the
// title in its band (none when empty).
struct WindowSpec;
WindowSpec interface_window(std::int16_t kind, std::string_view title = {});

// The number of colours of the display in use.
inline int display_colors() { return gfx_driver().colours; }

// The state of the Scrollbars Visible and Mouse Cursor Visible items of the
// Misc. menu (the menus own the items).
// Fine Colours on or off: the engine's switch and the check mark of the
// Options lists' item.
void set_fine_colors(bool on);
std::int16_t scrollbars_item_state();
void set_scrollbars_item_state(std::int16_t state);
