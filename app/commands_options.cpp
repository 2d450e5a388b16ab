// The Options menu. The choice dialogs, presets, summary and option files
// come with the options' own commands; until then they say so. Toggle
// Background works now: it only repaints the view.
#include "app/commands.h"

#include "app/view.h"
#include "app/program_state.h"
#include "formats/format_codes.h"

namespace {
void not_yet(const char* name)
{
    command_trace(name);
    command_error(result_not_supported);
}
} // namespace

void command_reduction_method() { not_yet("Reduction Method"); }
void command_threshold_combine() { not_yet("Threshold/Combine"); }
void command_target_colorspace() { not_yet("Target Colorspace"); }
void command_palette_sorting() { not_yet("Palette Sorting"); }
void command_dither_options() { not_yet("Dither Options"); }
void command_preset_kessa_dither() { not_yet("Preset KessaDither"); }
void command_preset_vga_240() { not_yet("Preset VGA 240"); }
void command_preset_vga_256() { not_yet("Preset VGA 256"); }
void command_set_save_type() { not_yet("Set Save Type"); }
void command_set_rotate_type() { not_yet("Set Rotate Type"); }
void command_options_summary() { not_yet("Options Summary"); }
void command_save_options() { not_yet("Save Options"); }
void command_load_options() { not_yet("Load Options"); }

void command_toggle_background()
{
    command_trace("Toggle Background");
    // Any value other than 0 becomes 0, and 0 becomes 1.
    current_options.background = current_options.background ? 0 : 1;
    // The setting is changed even without an image; only the repainting is left out.
    if (!program.image_loaded)
        return;
    // Clearing comes first, since it would otherwise wipe out the image just drawn.
    view_clear();
    view_draw();
}

void load_option_file_argument(const char* path)
{
    (void)path;
    command_trace("Load option file argument");
    command_error(result_not_supported);
}
