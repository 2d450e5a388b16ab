// The Capture menu (only with a capture board) and Scroll Frame Buffer; the
// commands come with the capture commands, until then they say so.
#include "app/commands.h"

#include "app/file_commands.h"
#include "formats/format_codes.h"

namespace {
void not_yet(const char* name)
{
    command_trace(name);
    command_error(result_not_supported);
}
} // namespace

void command_toggle_live_mode() { not_yet("Toggle Live Mode"); }
void command_grab_live_image() { not_yet("Grab Live Image"); }
void command_adjust_image_parameters() { not_yet("Adjust Image Parameters"); }
void command_reduce_buffer_image() { not_yet("Reduce Buffer Image"); }
void command_save_buffer_image()
{
    command_trace("Save Buffer Image");
    cmd_save_buffer();
}
void command_scroll_frame_buffer() { not_yet("Scroll Frame Buffer"); }
