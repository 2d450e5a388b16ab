// The ways out of nuvek and the shutdown they share.
#include "app/lifecycle.h"

#include "app/menu_commands.h"
#include "app/program_state.h"
#include "app/startup.h"
#include "capture/fb_board.h"
#include "platform/break_keys.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Set once by lifecycle_ui_started and never cleared, so after the shutdown it still tells
// to_text_mode that a graphics screen has to be left. While it is false, both the window library's
// shutdown and the mode switch are skipped.
bool ui_started = false;
bool shut = false;

[[noreturn]] void leave(int status)
{
    std::fflush(stdout);
    std::exit(status);
}

// Back to the text mode before anything is printed.
void to_text_mode()
{
    if (ui_started)
        gfx_text_mode();
}
} // namespace

void lifecycle_ui_started() { ui_started = true; }

void shut_down()
{
    if (shut)
        return;
    // Set before the releases, so a fatal stop raised while they run finds the shutdown already
    // begun and goes on to its message instead of releasing twice.
    shut = true;
    vm_release(program.palette_stack.store);
    vm_release(program.undo_stack.store);
    if (ui_started)
        ui_shutdown();
    if (program.image_loaded)
        vm_release(program.palette_image);
    if (program.board_present)
        fb_shutdown();
    break_keys_restore();
}

void exit_program()
{
    shut_down();
    to_text_mode();
    print_banner();
    std::printf("Have a pleasant day.\n");
    leave(0);
}

void confirm_exit()
{
    command_trace("Exit");
    if (!program.image_changed)
        exit_program();
    const char* const lines[] = {"Save changes to current image", "before exiting?", nullptr};
    const int answer = ui_message_box(interface_window(window_yes_no_cancel, "Please Confirm"), lines);
    if (answer == 1) {
        command_trace("Exit: Yes");
        command_save();
        // The save returns no result, so the changed flag is what tells: if it is still set, the
        // image was not saved and the program keeps running.
        if (!program.image_changed)
            exit_program();
    } else if (answer == 0) {
        command_trace("Exit: No");
        exit_program();
    } else {
        command_trace("Exit: Cancel");
    }
}

void on_storage_exhausted(int code)
{
    // No question about unsaved changes is asked on this way out.
    shut_down();
    to_text_mode();
    print_banner();
    std::printf("Fatal Error: Out of storage space. (%d)\n", code);
    leave(1);
}

void memory_stop(int code)
{
    // Stopped after the window library started, the screen is put back first.
    shut_down();
    to_text_mode();
    std::printf("You do not have enough DOS memory to run NUVEK(tm) (code = %d).\n", code);
    leave(1);
}
