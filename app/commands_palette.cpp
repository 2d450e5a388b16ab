// The Palette menu. Every command needs a reduced image and refuses with the
// error tone without one; the palette changes themselves come with the
// palette commands.
#include "app/commands.h"

#include "app/messages.h"
#include "app/program_state.h"
#include "formats/format_codes.h"

namespace {
void palette_command(const char* name)
{
    command_trace(name);
    if (!program.image_reduced) {
        error_beep();
        return;
    }
    command_error(result_not_supported);
}
} // namespace

void command_edit_palette() { palette_command("Edit Palette"); }
void command_negate_palette() { palette_command("Negate Palette"); }
void command_decrease_brightness() { palette_command("Decr. Brightness"); }
void command_increase_brightness() { palette_command("Incr. Brightness"); }
void command_decrease_contrast() { palette_command("Decr. Contrast"); }
void command_increase_contrast() { palette_command("Incr. Contrast"); }
void command_push_palette() { palette_command("Push Palette"); }
void command_pop_palette() { palette_command("Pop Palette"); }
void command_restore_original() { palette_command("Restore Original"); }
