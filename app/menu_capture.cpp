// The frame-buffer commands: the Capture menu (only with an EV680 or EV683
// board), Scroll Frame Buffer of the Misc. menu, and the copy of each newly
// loaded image to the board.
#include "app/menu_commands.h"

#include "app/image_files.h"
#include "app/messages.h"
#include "app/program_state.h"
#include "app/view.h"
#include "capture/fb_board.h"
#include "capture/fb_update.h"
#include "formats/format_codes.h"
#include "formats/source_image.h"
#include "platform/devices/keyboard.h"
#include "ui/keys.h"
#include "ui/mouse_layer.h"
#include "ui/ui.h"
#include "ui/ui_state.h"

#include <array>
#include <cstdio>

namespace {

// Live video was switched on by Toggle Live Mode.
bool live_video = false;

bool capture_board() { return fb_board.kind == FbKind::ev680 || fb_board.kind == FbKind::ev683; }

void set_live(bool on)
{
    fb_set_live(on);
    live_video = on;
}

// Copies the loaded image to the board from image column c0, row r0.
void board_update(int c0, int r0)
{
    if (live_video)
        set_live(false);
    ui_hide_cursor();
    status_open(24, 1, false, "Wait");
    status_line(" Updating Frame Buffer", true);
    SourceImageRows rows(source_image);
    const int result = fb_update_rows(rows, c0, r0);
    status_close();
    ui_show_cursor();
    if (result != result_ok)
        command_error(result);
}

void show_on_board() { board_update(0, 0); }

FbAdjustments& board_adjustments()
{
    return fb_board.kind == FbKind::ev680 ? fb_board.ev680.adjust : fb_board.ev683.adjust;
}

void send_adjustments(const FbAdjustments& a)
{
    char line[64];
    std::snprintf(line, sizeof line, " H=%d, S=%d, C=%d, O=%d, G=%d", a.hue, a.saturation, a.contrast, a.offset,
                  a.gain);
    status_line(line, false);
    fb_adjust(a.hue, a.saturation, a.contrast, a.offset, a.gain);
}

// The value the function keys F1 ... F10 work on, two keys each (raise,
// lower), or null for another key.
int* adjusted_value(FbAdjustments& a, KeyCode key, int& step)
{
    const int index = (key >> 8) - 0x3B;
    if ((key & 0xFF) != 0 || index < 0 || index > 9)
        return nullptr;
    step = index % 2 == 0 ? 1 : -1;
    std::array<int*, 5> values{&a.hue, &a.saturation, &a.contrast, &a.offset, &a.gain};
    return values[static_cast<std::size_t>(index / 2)];
}

// With a mouse: the image position clicked for the board's upper-left
// corner, false when the right button (or Esc) cancelled.
bool pick_corner(std::int32_t& column, std::int32_t& row)
{
    status_open(32, 2, false, "Scroll Frame Buffer");
    status_line(" Click LB on upper-left corner", true);
    status_line(" for frame buffer. RB cancels.", true);
    bool cancelled = false;
    bool left = false;
    for (;;) {
        if (key_ready()) {
            if (ui_read_modal_key() == key_esc) {
                cancelled = true;
                break;
            }
        }
        left = left_button_down();
        if (left || right_button_down())
            break;
        if (key_input_ended()) {
            cancelled = true;
            break;
        }
    }
    int buttons = 0, x = 0, y = 0;
    ui_mouse_position(buttons, x, y);
    if (!cancelled)
        wait_buttons_released();
    status_close();
    if (cancelled || !left)
        return false;
    column = view.view_x + x - view.place_x;
    row = view.view_y + y - view.place_y;
    return true;
}

} // namespace

void capture_start()
{
    live_video = false;
    if (!program.board_present)
        return;
    view_show_on_board = show_on_board;
    if (capture_board())
        file_commands.board = &fb_buffer_image();
}

void command_toggle_live_mode()
{
    command_trace("Toggle Live Mode");
    set_live(!live_video);
}

void command_grab_live_image()
{
    command_trace("Grab Live Image");
    // A board that stops answering leaves its frame as it was; the wait has
    // its time limit, and the program carries on. The code has no text of
    // its own that would say so.
    static constexpr const char* silent_board[] = {"The frame-buffer board did not answer.", nullptr};
    if (fb_grab() != 0)
        command_error(result_unknown_load_type, silent_board);
}

void command_adjust_image_parameters()
{
    command_trace("Adjust Image Parameters");
    if (!capture_board())
        return;
    static constexpr const char* lines[] = {
        "   F1/F2  = Incr/Decr Hue", "   F3/F4  = Incr/Decr Sat.", "   F5/F6  = Incr/Decr Cont",
        "   F7/F8  = Incr/Decr Offs", "   F9/F10 = Incr/Decr Gain", "", "    'R' resets parameters",
        "   Press Esc when finished"};
    status_open(32, 9, false, "Adjust Buffer");
    for (const char* line : lines)
        status_line(line, true);
    const FbAdjustments start = board_adjustments();
    FbAdjustments values = start;
    send_adjustments(values);
    for (;;) {
        if (key_input_ended() && !key_ready())
            break;
        const KeyCode key = ui_read_modal_key();
        if (key == key_esc)
            break;
        const int character = key & 0xFF;
        if (character == 'R' || character == 'r') {
            if (!(values == start)) {
                values = start;
                send_adjustments(values);
            }
            continue;
        }
        int step = 0;
        int* value = adjusted_value(values, key, step);
        if (value == nullptr || *value + step < 0 || *value + step > 63)
            continue;
        *value += step;
        send_adjustments(values);
    }
    status_close();
    board_adjustments() = values;
}

void command_reduce_buffer_image()
{
    command_trace("Reduce Buffer Image");
    const int result = load_source(load_frame_buffer, false);
    if (result != result_ok) {
        command_error(result);
        return;
    }
    show_reduced(false);
}

void command_save_buffer_image()
{
    command_trace("Save Buffer Image");
    cmd_save_buffer();
}

void command_scroll_frame_buffer()
{
    command_trace("Scroll Frame Buffer");
    // The buffer image is the board's own picture: copying it back would
    // clear the board before reading it.
    if (!program.board_present || !program.image_loaded || program.image_from_board) {
        error_beep();
        return;
    }
    std::int32_t column = view.view_x;
    std::int32_t row = view.view_y;
    if (ui_has_mouse() && !pick_corner(column, row))
        return;
    if (column < 0 || column >= program.image_width || row < 0 || row >= program.image_height)
        column = row = 0;
    board_update(static_cast<int>(column), static_cast<int>(row));
}
