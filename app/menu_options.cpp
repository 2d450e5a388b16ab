// The Options menu: the choice dialogs, the presets, Toggle Background, the
// Options Summary, saving and loading option files and the two forms of
// the reduction's numbers.
#include "app/menu_commands.h"

#include "app/image_files.h"
#include "app/menus.h"
#include "app/options.h"
#include "app/program_state.h"
#include "app/reduction_dialogs.h"
#include "app/view.h"
#include "formats/format_codes.h"
#include "ui/dialogs.h"
#include "ui/file_selector.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

// A choice dialog over one setting: the index taken is stored, and a
// cancelled dialog stores the current value again.
void choose_setting(std::int16_t& setting, const char* title, TextLines lines, const Choice* choices)
{
    // The stored number is the position of the row in choices: Burkes Filter, the second row of
    // dither_choices, is stored as 1. Reordering or inserting rows therefore changes what the
    // stored numbers mean.
    setting = ui_choose(interface_window(window_ok, title), lines, choices, setting);
}

constexpr const char* method_lines[] = {"Choose the color-reduction", "method which you wish to use.", nullptr};
// Each row holds the text, its hot letter and that letter's position in the text: the P of
// Modified Popularity stands at 9. Preview Palette takes its r because P is already used. The
// empty row ends the list.
constexpr Choice method_choices[] = {
    {"Modified Popularity", 'P', 9},
    {"Median Cut", 'M', 0},
    {"Biased Median Cut", 'B', 0},
    {"Preview Palette", 'r', 1},
    {"8-Color Primary", '8', 0},
    {"16-Color Primary", '1', 0},
    {"KessaDither\xFC\xFD Palette", 'K', 0},
    {"Load Palette from picture", 'L', 0},
    {"Custom Palette", 'C', 0},
    {},
};

constexpr const char* sorting_lines[] = {"Specify how you would like the", "palette to be sorted.", nullptr};
constexpr Choice sorting_choices[] = {
    {"Unsorted", 'U', 0},
    {"Sort by brightness", 'b', 8},
    {"Sort by saturation", 's', 8},
    {},
};

constexpr const char* dither_lines[] = {"Specify the dither filter you wish", "to be applied to the reduced image.",
                                        nullptr};
// Sierra and Fast use their second letter, since S and F already belong to Stucki and
// Floyd-Steinberg.
constexpr Choice dither_choices[] = {
    {"No Dither", 'N', 0},
    {"Burkes Filter", 'B', 0},
    {"Floyd-Steinberg Filter", 'F', 0},
    {"Stucki Filter", 'S', 0},
    {"Sierra Filter", 'i', 1},
    {"Jarvis, Judice and Ninke Filter", 'J', 0},
    {"Fast Filter", 'a', 1},
    {},
};

constexpr const char* save_type_lines[] = {"Specify how you would like reduced", "images to be saved.", nullptr};
constexpr Choice save_type_choices[] = {
    {"Save as image size", 'i', 8},
    {"Save as screen size", 's', 8},
    {},
};

constexpr const char* rotate_lines[] = {"Specify how you would like saved", "images to be rotated.", nullptr};
// F8h is the degree sign in the PC character set. The space behind it also ends the escape: a
// hexadecimal escape swallows each hex digit that follows, so a c placed directly after it would
// become part of the number.
constexpr Choice rotate_choices[] = {
    {"Don't rotate image", 'D', 0},
    {"Rotate 90\xF8 clockwise", '9', 7},
    {"Rotate 180\xF8 clockwise", '1', 7},
    {"Rotate 270\xF8 clockwise", '2', 7},
    {},
};

// Option files are the one type of the selector's list.
constexpr FileType option_file_types[] = {
    {file_type_entry, "PO", "PO"},
    {file_type_end, "", ""},
};

// Option files start where loading does.
std::string option_directory()
{
    return file_commands.paths.load_directory;
}

// The chosen file's path, or "" when the selector was cancelled.
std::string select_option_file(WindowKind kind, const char* title)
{
    FileRequest request{option_directory(), "", 0};
    // The null test must come first, as the selector is called through that pointer. No screen, a
    // cancelled selector and an empty name give the same empty path, on which both callers simply
    // return.
    if (file_commands.screen == nullptr
        || file_commands.screen->select_file(kind, title, request, option_file_types) != 1 || request.name.empty())
        return {};
    return join_path(request.path, request.name);
}

// Load Palette, as chosen in Reduction Method: true when a palette was taken.
bool load_palette_for_method()
{
    // Without a screen the load isn't attempted and counts as not supported. A cancelled load
    // stays quiet while other failures are reported, but both return false, so the caller can tell
    // that no palette was taken.
    const int result = file_commands.screen != nullptr ? cmd_load_palette() : result_not_supported;
    if (result != 0 && result != result_cancelled)
        command_error(result);
    return result == 0;
}

// Runs the given function on the shared current_options. Nothing here starts a reduction or
// redraws the image.
void preset(const char* name, void (*apply)(OptionSet&))
{
    command_trace(name);
    apply(current_options);
}

} // namespace

void command_reduction_method()
{
    command_trace("Reduction Method");
    OptionSet& options = current_options;
    // Must be read before the dialog, which overwrites options.method in place; both follow-ups
    // need the method that was set before.
    const int old_method = options.method;
    choose_setting(options.method, "Reduction Method...", method_lines, method_choices);
    // This choice needs a file as well, so it has its own follow-up, which is also told whether
    // the palette was loaded. The return keeps the general follow-up from running on top of it.
    if (options.method == method_load_palette) {
        const bool loaded = load_palette_for_method();
        load_palette_follow_up(options, old_method, loaded, display_colors());
        return;
    }
    reduction_method_follow_up(options, old_method, display_colors());
}

void command_threshold_combine()
{
    command_trace("Threshold/Combine");
    threshold_combine_dialog();
}

void command_target_colorspace()
{
    command_trace("Target Colorspace");
    target_colorspace_dialog();
}

void command_palette_sorting()
{
    command_trace("Palette Sorting");
    choose_setting(current_options.sort_mode, "Palette Sorting...", sorting_lines, sorting_choices);
}

void command_dither_options()
{
    command_trace("Dither Options");
    choose_setting(current_options.dither, "Dither Options...", dither_lines, dither_choices);
}

void command_set_save_type()
{
    command_trace("Set Save Type");
    choose_setting(current_options.save_type, "Set Save Type...", save_type_lines, save_type_choices);
}

void command_set_rotate_type()
{
    command_trace("Set Rotate Type");
    choose_setting(current_options.rotate_type, "Set Rotate Type...", rotate_lines, rotate_choices);
}

void command_preset_kessa_dither() { preset("Preset KessaDither", preset_kessa_dither); }
void command_preset_vga_240() { preset("Preset VGA 240", preset_vga_240); }
void command_preset_vga_256() { preset("Preset VGA 256", preset_vga_256); }

void command_toggle_background()
{
    command_trace("Toggle Background");
    current_options.background = current_options.background ? 0 : 1;
    // Without an image only the option changes, as there is nothing to draw again.
    if (!program.image_loaded)
        return;
    view_clear();
    view_draw();
}

// The item's check mark has just been flipped by the menu; the next
// reduction (Reload current, a new load) follows it.
void command_fine_colors()
{
    command_trace("Fine Colours");
    // Reads the item in the list on display and passes it to set_fine_colors, which brings the
    // engine and the other Options lists into step.
    set_fine_colors(fine_colors_item_on());
}

void command_options_summary()
{
    command_trace("Options Summary");
    // The message box gets bare pointers into these strings, so lines and fine must both live
    // until it returns.
    const auto lines = options_summary_lines(current_options);
    const std::string fine = fine_colors_summary_line(program.engine.fine_colors);
    // The array starts out all null, and the first slot left unfilled ends the text. Eleven slots
    // hold at most nine option lines, the Fine Colours line and that null; a tenth option line
    // would leave no room for the end mark.
    std::array<const char*, 11> text{};
    for (std::size_t i = 0; i < lines.size(); ++i)
        text[i] = lines[i].c_str();
    text[lines.size()] = fine.c_str();
    ui_message_box(interface_window(window_ok, "Options Summary"), text.data());
}

void command_save_options()
{
    command_trace("Save Options");
    const std::string path = select_option_file(window_save_selector, "Save Options");
    // An empty path means that nothing was chosen, which is not an error and gets no message.
    if (path.empty())
        return;
    if (const int result = save_option_file(path); result != 0)
        command_error(result);
}

void command_load_options()
{
    command_trace("Load Options");
    const std::string path = select_option_file(window_load_selector, "Load Options");
    if (path.empty())
        return;
    if (const int result = load_option_file(path); result != 0)
        command_error(result);
}

void load_option_file_argument(const char* path)
{
    command_trace("Load option file argument");
    // A missing or wrong file leaves the profile's options, silently.
    (void)load_option_file(path);
}
