// The Edit Palette window: a grid of swatches, three sliders in the RGB, CMY
// or HSV model and nine buttons over the displayed image. Every change goes
// to the display at once; only Swap changes pixels.
#pragma once

#include "graphics/font.h"
#include "graphics/gfx.h"
#include "palette/editor_model.h"
#include "vmm/vmm.h"

#include <cstdint>

// What the editor needs of the program around it. It draws through the
// graphics library's current driver.
struct EditorContext {
    const GfxFont* font = nullptr;
    const std::int16_t* colors = nullptr;     // the interface colours: text, fill, hot, frame, ...
    const Palette* restore_palette = nullptr;
    PaletteStack* undo = nullptr;
    VmStore* image = nullptr;                 // the reduced image; null when none is shown
    std::int32_t image_width = 0;
    std::int32_t image_height = 0;
    std::int32_t image_left = 0;              // screen column of the picture's left edge
    std::int32_t image_top = 0;
    std::int32_t view_x = 0;                  // picture pixel at that edge
    std::int32_t view_y = 0;
    int range_first = 0;                      // the reduction's range of entries
    int range_last = 255;
    void (*error_tone)() = nullptr;
    void (*show_error)(int code) = nullptr;
    void (*wait_open)(const char* title, const char* line) = nullptr;
    void (*wait_close)() = nullptr;
    void (*redraw_image)() = nullptr;         // after a Swap changed the pixels
    void (*closed)() = nullptr;               // the brightness and contrast bases reset
};

// The window's geometry on a display, in pixels from the window's top left
// corner (editor_window: on the screen, for one of the five places).
struct EditorLayout {
    int cw = 8, ch = 8;                   // the font's cell
    int cell_w = 10, cell_h = 10, pitch_x = 12, pitch_y = 12;
    int cols = 32, rows = 8;
    int square = 5, square_x = 2, square_y = 0;
    int grid_x = 0, grid_y = 0;
    int slider_y = 0, slider_h = 0;
    int letter_x = 0, left_arrow_x = 0, bar_x = 0, bar_scale = 1, bar_w = 64, right_arrow_x = 0, number_x = 0;
    int button_y = 0, button_w = 0, button_h = 0;
    int width = 0, height = 0;
    bool small = false;                   // the 320 x 200 and 360 x 480 modes: small cells, short labels
};
struct EditorRect {
    int top = 0, left = 0, height = 0, width = 0;
    bool holds(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
};
constexpr int editor_button_count = 9;   // Orig, Copy, Swap, Spread, Negate, Undo, Group, Greys, Exit
constexpr int editor_place_count = 5;
EditorLayout editor_layout(const GfxDriver& driver, const GfxFont& font);
EditorRect editor_window(const EditorLayout& layout, const GfxDriver& driver, int place);
EditorRect editor_swatch(const EditorLayout& layout, int entry);
EditorRect editor_bar(const EditorLayout& layout, int slider);
// The square that moves the window to one of the five places.
EditorRect editor_place_square(const EditorLayout& layout, int place);
EditorRect editor_button(const EditorLayout& layout, int button);

// Runs the editor on current_palette until Exit or Esc. True when the
// palette or the image changed.
bool edit_palette(const EditorContext& context);

// Exchanges indices a and b in every row of the image; on a row that can't be
// read or written, the rows done are exchanged back and the row store's
// code returned, so the image is never left half swapped.
[[nodiscard]] int swap_pixels(VmStore& image, std::int32_t width, std::int32_t height, int a, int b);
