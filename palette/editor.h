// The Edit Palette window: a grid of swatches, three sliders in the RGB, CMY
// or HSV model and nine buttons over the displayed image. Every change goes
// to the display at once; only Swap changes pixels.
#pragma once

#include "graphics/font.h"
#include "graphics/gfx.h"
#include "palette/editor_model.h"
#include "vmm/vmm.h"

#include <cstdint>

// What the editor needs of the program around it.
struct EditorContext {
    const GfxDriver* driver = nullptr;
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

// Runs the editor on current_palette until Exit or Esc. True when the
// palette or the image changed.
bool edit_palette(const EditorContext& context);

// Exchanges indices a and b in every row of the image; on a row that can't be
// read or written, the rows done are exchanged back and the row store's
// code returned, so the image is never left half swapped.
[[nodiscard]] int swap_pixels(VmStore& image, std::int32_t width, std::int32_t height, int a, int b);
