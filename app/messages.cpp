// The error, status, critical-error, Image Information and About windows,
// the beeps and the waits.
#include "app/messages.h"

#include "app/image_files.h"
#include "app/lifecycle.h"
#include "app/program_state.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/pc_text.h"
#include "graphics/save_under.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/timer.h"
#include "platform/devices/video.h"
#include "platform/dos_files.h"
#include "ui/dialogs.h"
#include "ui/mouse_layer.h"
#include "ui/ui.h"

#include <algorithm>
#include <cstdio>

namespace {

// Shows the program's messages: error boxes, a status window for long work, image details, the
// About text and the DOS critical errors. Message boxes take null-terminated arrays of line
// pointers, from the error table or built by message_window out of owned strings. The status
// window is a single shared state: status_open saves the screen beneath it, status_line writes
// rows and status_close restores the screen. Lines sent while no window is open are dropped.
// Drawing is bracketed by hiding and showing the mouse cursor.
struct ErrorEntry {
    int code;
    const char* lines[3];
};

// Found by code, not by position, as the numbers have gaps. Each entry has room for two lines of
// text and the null that must end them.
constexpr ErrorEntry error_table[] = {
    {-2, {"Out of memory error.", nullptr}},
    {-3, {"Could not open file.", nullptr}},
    {-4, {"I/O error accessing file.", nullptr}},
    {-5, {"Image is of an unsupported type.", nullptr}},
    {-6, {"Not a valid NUVEK Option File", nullptr}},
    {-7, {"There is no reduced image to save!", nullptr}},
    {-8, {"No image has been loaded yet!", nullptr}},
    {-10, {"Not a valid image file.", nullptr}},
    {-11, {"Feature not supported yet.", nullptr}},
    {-13, {"Either the TARGA or TARGASET variable", "is not set correctly.", nullptr}},
    {-14, {"The EV68x variable is not", "set correctly.", nullptr}},
    {-15, {"Cannot read palette", "from that file.", nullptr}},
    {-16, {"Palette in file does not match", "current video mode.", nullptr}},
    {-17, {"Only one moused-off area at a time", "can be saved.", nullptr}},
    {-18, {"VMG files cannot be black & white.", nullptr}},
};
constexpr const char* unknown_error[] = {"Unknown error occured.", nullptr};

// An OK window of owned lines.
void message_window(const std::string& title, const std::vector<std::string>& lines)
{
    // These pointers refer to the strings in lines, which must stay unchanged until the box has
    // closed.
    std::vector<const char*> pointers;
    for (const std::string& line : lines)
        pointers.push_back(line.c_str());
    pointers.push_back(nullptr);
    ui_message_box(interface_window(window_ok, title), pointers.data());
}

struct StatusState {
    bool open = false;
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    int rows = 0;
    int line = 0;
    // The last line written is to stay: the next one goes below it without
    // clearing. Kept across windows.
    bool last_advanced = false;
};

// The single status window of the program, created at first use; its values last from one window
// to the next.
StatusState& status_state()
{
    static StatusState state;
    return state;
}

GfxCoord coord(int value)
{
    return static_cast<GfxCoord>(value);
}

void draw_status_title(const StatusState& s, std::string_view title)
{
    const GfxDriver& d = gfx_driver();
    const GfxFont& font = program.font;
    const int text = program.ui_colors[ui_color_text];
    const int fill = program.ui_colors[ui_color_fill];
    const int frame = program.ui_colors[ui_color_frame];
    const int band = font.glyph_height + 3;
    d.fill_rect(coord(s.top), coord(s.left), coord(band), coord(s.width), coord(frame));
    // With equal frame and fill colours the title band would merge into the window, so a line in
    // the text colour is drawn below it.
    if (frame == fill)
        d.fill_span(coord(s.top + band), coord(s.left), coord(s.width), coord(text));
    // Titles too long for the band are cut. The inner limit of 1 avoids a division by zero when
    // the font has no width.
    const int room = std::max(s.width - 2, 0) / std::max<int>(font.glyph_width, 1);
    const std::string shown(title.substr(0, static_cast<std::size_t>(room)));
    // Centres the title: a window 83 wide with a 7-letter title in an 8-wide font leaves 83 - 56 =
    // 27, so the text starts 13 from the left edge.
    const int column = s.left + (s.width - static_cast<int>(shown.size()) * font.glyph_width) / 2;
    gfx_draw_text(s.top + 2, column, text, font, shown.c_str());
}

void critical_error_window(int drive, int code)
{
    const std::vector<std::string> lines = critical_error_lines(drive, code);
    // In a text mode no window can be drawn, so the two lines go to standard error instead.
    if (video_mode().layout == VideoLayout::text) {
        std::fprintf(stderr, "%s %s\n", lines[0].c_str(), lines[1].c_str());
        return;
    }
    message_window("Fatal Error", lines);
}

} // namespace

const char* const* error_message_lines(int code)
{
    for (const ErrorEntry& entry : error_table)
        if (entry.code == code)
            return entry.lines;
    // An unlisted code still gets a valid, null-terminated text, so callers needn't test for null.
    return unknown_error;
}

void show_error(int code, const char* const* lines)
{
    // Codes 0 and -1 pass without beep or window, so callers may hand over a result without
    // sorting these out first.
    if (code == 0 || code == -1)
        return;
    error_beep();
    ui_message_box(interface_window(window_ok, "Error!"), lines != nullptr ? lines : error_message_lines(code));
}

void status_open(int columns, int rows, bool at_corner, std::string_view title)
{
    StatusState& s = status_state();
    // There is one state and one saved area, so a window still open is closed, and its screen
    // restored, before the new one is measured.
    if (s.open)
        status_close();
    const GfxDriver& d = gfx_driver();
    const GfxFont& font = program.font;
    s.width = columns * font.glyph_width + 3;
    s.height = (rows + 2) * font.glyph_height + 3;
    if (!at_corner) {
        s.top = d.height / 2 - s.height / 2;
        s.left = d.width / 2 - s.width / 2;
    } else {
        s.top = d.height - s.height - 5;
        s.left = d.width - s.width - 5;
    }
    // At least one row, so that the index of the last row, rows - 1, can't go negative in
    // status_line.
    s.rows = std::max(rows, 1);
    s.line = 0;
    // The cursor must be off before the screen is saved; otherwise its image would be saved too
    // and come back as a stray copy when the window closes.
    ui_hide_cursor();
    if (save_under_open(s.top, s.left, s.height, s.width, program.ui_colors[ui_color_frame],
                        program.ui_colors[ui_color_fill], 1)
        != 0) {
        ui_show_cursor();
        on_storage_exhausted(storage_status_window);
    }
    s.open = true;
    draw_status_title(s, title);
    ui_show_cursor();
}

void status_line(std::string_view text, bool advance)
{
    StatusState& s = status_state();
    if (!s.open)
        return;
    const GfxDriver& d = gfx_driver();
    const GfxFont& font = program.font;
    // A window never draws outside the area it saved: the last row takes
    // the lines that would fall below it.
    const bool past_end = s.line >= s.rows;
    const int line = std::min(s.line, s.rows - 1);
    const int row = s.top + (line + 2) * font.glyph_height + 3;
    // The last row reaches the window's bottom edge: its clearing stops
    // above the frame line.
    const int clear_height = std::min<int>(font.glyph_height, s.top + s.height - 1 - row);
    ui_hide_cursor();
    // Text that replaces the line before it needs a cleared row, or the end of a longer text would
    // remain. After an advance the row is new and isn't cleared, except past the end, where the
    // last row is used again.
    if ((!s.last_advanced || past_end) && clear_height > 0)
        d.fill_rect(coord(row), coord(s.left + 3), coord(clear_height), coord(s.width - 6),
                    coord(program.ui_colors[ui_color_fill]));
    const int room = std::max(s.width - 6, 0) / std::max<int>(font.glyph_width, 1);
    const std::string shown(text.substr(0, static_cast<std::size_t>(room)));
    gfx_draw_text(row, s.left + 3, program.ui_colors[ui_color_text], font, shown.c_str());
    ui_show_cursor();
    s.last_advanced = advance;
    if (advance)
        ++s.line;
}

int percent_complete(std::int64_t done, std::int64_t total)
{
    if (total <= 0)
        return 100;
    // done / total first, so that done x 100 can't overflow either.
    const std::int64_t whole = done / total * 100;
    const std::int64_t part = done % total * 100 / total;
    return static_cast<int>(std::clamp<std::int64_t>(whole + part, 0, 100));
}

void status_percent(std::int64_t done, std::int64_t total)
{
    // No advance, so each new percentage replaces the one before it in the same row.
    status_line(std::to_string(percent_complete(done, total)) + "% complete", false);
}

void status_close()
{
    StatusState& s = status_state();
    if (!s.open)
        return;
    s.open = false;
    ui_hide_cursor();
    save_under_close();
    ui_show_cursor();
}

bool status_is_open()
{
    return status_state().open;
}

// The leading :: is essential: without it the name would find this member again and the call would
// never end.
void StatusWindow::status_line(std::string_view text, bool advance)
{
    ::status_line(text, advance);
}

void StatusWindow::status_close()
{
    ::status_close();
}

StatusWindow& status_window()
{
    static StatusWindow window;
    return window;
}

void error_beep() { ui_error_beep(); }

void ok_beep()
{
    tone(1250, 40);
}

void delay(int n)
{
    // n counts tens of the timer's units: delay(5) sleeps for 50.
    timer_sleep(n * 10);
}

void wait_or_input(int n)
{
    bool input = false;
    // Sleeps in slices of at most 100 and looks for input after each: n = 25 gives 100, 100 and
    // 50. Input can thus end the wait early, but only between slices.
    for (int left = n * 10; left > 0 && !input; left -= 100) {
        timer_sleep(std::min(left, 100));
        input = key_ready() || (ui_has_mouse() && any_button_down());
    }
    if (key_ready()) {
        const KeyCode key = read_key();
        // The key that ended the wait is swallowed, but a request to close goes back into the
        // queue so that it isn't lost.
        if (key == key_close_request)
            key_push(key);
    } else if (input) {
        // The press ended the wait; it must not reach the menus as well.
        wait_buttons_released();
    }
}

void show_image_info()
{
    if (!program.image_loaded) {
        show_error(-8);
        return;
    }
    std::vector<std::string> lines;
    // An image from the capture board has no file name to show.
    lines.push_back(program.image_from_board ? "Buffer Image"
                                             : "File < " + gfx_text_from_utf8(file_commands.paths.loaded_name) + " >");
    std::string size = std::to_string(program.image_width) + " x " + std::to_string(program.image_height);
    // The colour count is left out when it isn't positive, giving "640 x 480" rather than "640 x
    // 480, 256 colors".
    if (program.image_colors > 0)
        size += ", " + std::to_string(program.image_colors) + " colors";
    lines.push_back(size);
    lines.push_back("Image has " + std::to_string(program.image_bits) + " bits of color res.");
    message_window("Image Information", lines);
}

const char* about_title()
{
    return "About NUVEK\xFC\xFD";
}

std::vector<std::string> about_lines()
{
    return {
        "NUVEK\xFC\xFD Colour Reduction",
        "Copyright \xFA the NUVEK developers.",
        "All rights reserved.",
        "",
        "Version 1.0",
        "Released December 2026",
        "",
        "True-colour pictures reduced to palettes",
        "of 2 to 256 colours, with dithering",
        "and palette editing.",
    };
}

void show_about()
{
    message_window(about_title(), about_lines());
}

// Returns exactly two lines, and critical_error_window relies on both being there. Drive 0 is A,
// so 2 gives "C:"; numbers outside 0 to 25 are pulled to the nearest letter. Codes other than the
// two named ones read as a general error.
std::vector<std::string> critical_error_lines(int drive, int code)
{
    std::string first = "Error on drive ";
    first += static_cast<char>('A' + std::clamp(drive, 0, 25));
    first += ':';
    const char* what = code == dos_critical_write_protected ? "Disk write protected."
                       : code == dos_critical_not_ready      ? "Drive not ready."
                                                             : "General error.";
    return {first, what};
}

void critical_error_install()
{
    // From here on critical_error_window decides at the time of each error, by the video mode then
    // set, whether to print or to open a window.
    dos_set_critical_handler(critical_error_window);
}
