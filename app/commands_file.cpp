// The File menu: loading, reloading and saving images, the preview load,
// About. Loading and saving images come with the image formats' commands;
// until then they say so.
#include "app/commands.h"

#include "app/messages.h"
#include "app/program_state.h"
#include "formats/format_codes.h"

#include <cctype>
#include <string>
#include <string_view>

namespace {

constexpr int not_supported_yet = result_not_supported;
constexpr int no_image_loaded = -8;
constexpr int no_reduced_image = result_no_reduced_image;
constexpr int unsupported_type = result_unsupported_type;

// The kinds of file Load image reads.
constexpr int load_type_targa = 0;
constexpr int load_type_tiff = 1;

// Loads, reduces and shows a picture; preview 1 is Preview image's load.
int load_image_file(const std::string& directory, const std::string& name, int file_type, int preview)
{
    (void)directory;
    (void)name;
    (void)file_type;
    (void)preview;
    return not_supported_yet;
}

// The file types the load command reads, by extension.
int file_type_of(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return -1;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (extension == "TGA" || extension == "PIX" || extension == "WIN")
        return load_type_targa;
    if (extension == "TIF")
        return load_type_tiff;
    return -1;
}

} // namespace

void command_load_image()
{
    command_trace("Load image");
    command_error(not_supported_yet);
}

void command_reload_current()
{
    command_trace("Reload current");
    command_error(program.image_loaded ? not_supported_yet : no_image_loaded);
}

void command_save_as()
{
    command_trace("Save as");
    command_error(program.image_reduced ? not_supported_yet : no_reduced_image);
}

void command_save()
{
    command_trace("Save");
    command_error(program.image_reduced ? not_supported_yet : no_reduced_image);
}

void command_preview_image()
{
    command_trace("Preview image");
    // The preview's own settings for the time of the load, then the user's again.
    OptionSet& options = current_options;
    const OptionSet kept = options;
    options.method = 3;
    options.target_size = static_cast<std::int16_t>(display_colors());
    options.begin_location = 0;
    options.fill_first_16 = 1;
    options.dither = 0;
    const int result = load_image_file(program.load_directory, "", -1, 1);
    options.method = kept.method;
    options.target_size = kept.target_size;
    options.begin_location = kept.begin_location;
    options.fill_first_16 = kept.fill_first_16;
    options.dither = kept.dither;
    if (result != 0 && result != -1)
        command_error(result);
}

void command_about()
{
    command_trace("About");
    show_about();
}

void load_image_argument(const char* path)
{
    command_trace("Load image argument");
    const std::string text(path);
    const int type = file_type_of(text);
    if (type < 0) {
        command_error(unsupported_type);
        return;
    }
    const std::size_t slash = text.find_last_of("/\\");
    const std::string directory = slash == std::string::npos ? std::string(".") : text.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    program.load_directory = directory;
    if (const int result = load_image_file(directory, name, type, 0); result != 0 && result != -1)
        command_error(result);
}
