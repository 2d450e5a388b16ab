// The Palette menu: negation, brightness, contrast, the palette stack and
// the way back to the reduction's palette, and the palette editor. Every
// command needs a reduced image and refuses with the error tone without one.
// They change only colours, never pixels, and load each change into the
// display at once.
#include "app/menu_commands.h"

#include "app/messages.h"
#include "app/program_state.h"
#include "app/view.h"
#include "palette/editor.h"
#include "palette/palette_arithmetic.h"
#include "palette/palette_stack.h"

#include <algorithm>
#include <cstring>

namespace {
// The reduction's range of entries, which the commands change.
int range_first() { return std::clamp(static_cast<int>(current_options.begin_location), 0, 255); }
// The lower limit is -1, not 0, so that an empty range stays empty: begin 0 with size 0 gives -1,
// which lies below range_first. Begin 16 with size 240 gives 255, and a larger size is cut to 255
// too.
int range_last()
{
    return std::clamp(current_options.begin_location + current_options.target_size - 1, -1, 255);
}

void refusal_tone()
{
    command_trace_event("error tone");
    error_beep();
}

void confirmation_tone()
{
    command_trace_event("confirmation tone");
    ok_beep();
}

// The gate in front of each command here: it traces the name even when it then refuses. Callers
// must stop on false, as the tone has already sounded.
bool palette_command(const char* name)
{
    command_trace(name);
    if (program.image_reduced)
        return true;
    refusal_tone();
    return false;
}

// The base is the palette at offset 0, so the two must be set together.
void reset_brightness_base()
{
    program.brightness_base = current_palette;
    program.brightness_offset = 0;
}

void reset_contrast_base()
{
    program.contrast_base = current_palette;
    program.contrast_step = 0;
}

// For changes already made in current_palette: shows them on the display and marks the image as
// changed.
void palette_changed()
{
    gfx_set_palette(current_palette);
    program.image_changed = true;
}

void change_brightness(int by)
{
    // The offset is a running total applied to the unchanged base, not to the last result. A step
    // up and a step down thus return to the same offset of the same colours.
    program.brightness_offset = static_cast<std::int16_t>(program.brightness_offset + by);
    apply_brightness(current_palette, program.brightness_base, program.brightness_offset, range_first(),
                     range_last());
    palette_changed();
    // Contrast must now start from the brightened colours; from its old base the next contrast
    // step would drop this change. change_contrast does the same the other way round.
    reset_contrast_base();
}

void change_contrast(int by)
{
    program.contrast_step = static_cast<std::int16_t>(program.contrast_step + by);
    apply_contrast(current_palette, program.contrast_base, program.contrast_step, range_first(), range_last());
    palette_changed();
    reset_brightness_base();
}

} // namespace

void reset_palette_bases()
{
    reset_brightness_base();
    reset_contrast_base();
}

void command_edit_palette()
{
    if (!palette_command("Edit Palette"))
        return;
    EditorContext context;
    context.font = &program.font;
    context.colors = program.ui_colors.data();
    context.restore_palette = &program.restore_palette;
    context.undo = &program.undo_stack;
    // The editor gets a null image when none is loaded.
    context.image = program.image_loaded ? &program.palette_image : nullptr;
    context.image_width = program.image_width;
    context.image_height = program.image_height;
    context.image_left = view.place_x;
    context.image_top = view.place_y;
    context.view_x = view.view_x;
    context.view_y = view.view_y;
    context.range_first = range_first();
    context.range_last = range_last();
    context.error_tone = refusal_tone;
    context.show_error = command_error;
    context.wait_open = [](const char* title, const char* line) {
        status_open(static_cast<int>(std::strlen(line)), 1, false, title);
        status_line(line, true);
    };
    context.wait_close = status_close;
    context.redraw_image = view_draw;
    // When the editor closes, its colours become the new bases; otherwise the next brightness step
    // would start from the colours before the edit.
    context.closed = reset_palette_bases;
    if (edit_palette(context))
        program.image_changed = true;
}

void command_negate_palette()
{
    if (!palette_command("Negate Palette"))
        return;
    negate_entries(current_palette, range_first(), range_last());
    palette_changed();
    // Brightness and contrast go on from the negated colours; from the old
    // bases their next step would silently undo the negation.
    reset_palette_bases();
}

void command_decrease_brightness()
{
    // The limit is tested before the step. Counting down from 0 in fours, -252 still passes and
    // gives -256, where further steps are ignored without a tone. Upwards the last step goes from
    // 252 to 256.
    if (palette_command("Decr. Brightness") && program.brightness_offset >= -254)
        change_brightness(-4);
}

void command_increase_brightness()
{
    if (palette_command("Incr. Brightness") && program.brightness_offset < 255)
        change_brightness(4);
}

void command_decrease_contrast()
{
    if (palette_command("Decr. Contrast"))
        change_contrast(-8);
}

void command_increase_contrast()
{
    if (palette_command("Incr. Contrast"))
        change_contrast(8);
}

void command_push_palette()
{
    if (!palette_command("Push Palette"))
        return;
    if (const int result = stack_push(program.palette_stack, current_palette); result != 0) {
        command_error(result);
        return;
    }
    confirmation_tone();
}

void command_pop_palette()
{
    if (!palette_command("Pop Palette"))
        return;
    const int result = stack_pop(program.palette_stack, current_palette);
    // An empty stack is answered with the tone alone, so it must be sorted out before the general
    // test that opens an error window.
    if (result == palette_stack_result_empty) {
        refusal_tone();
        return;
    }
    if (result != 0) {
        command_error(result);
        return;
    }
    confirmation_tone();
    palette_changed();
    reset_palette_bases();
}

void command_restore_original()
{
    if (!palette_command("Restore Original"))
        return;
    // The comparison has to come before the copy, after which the two would be equal.
    // palette_changed isn't used because it would mark the image as changed even when nothing
    // differs.
    if (current_palette != program.restore_palette)
        program.image_changed = true;
    current_palette = program.restore_palette;
    gfx_set_palette(current_palette);
    // The menu colours are entry numbers chosen for the previous palette, so they are picked anew.
    reset_menu_colors();
    reset_palette_bases();
}
