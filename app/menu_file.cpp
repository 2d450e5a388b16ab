// The File menu: loading, reloading and saving images, the preview load,
// About, and the image named on the command line.
#include "app/menu_commands.h"

#include "app/image_files.h"
#include "app/messages.h"
#include "app/program_state.h"
#include "formats/format_codes.h"
#include "formats/save_geometry.h"
#include "platform/dos_files.h"
#include "ui/file_names.h"

#include <string>
#include <string_view>

namespace {

// The file types the load command reads, by the extension of the file name
// (a list extension ending in "*", "JP*", takes every extension it begins).
int file_type_of(std::string_view name)
{
    const std::string_view file = dos_file_part(name);
    for (int code = 0; code < file_type_count(load_image_types); ++code)
        if (extension_matches(file, load_image_types[code].extension))
            return code;
    return -1;
}

} // namespace

void command_load_image()
{
    command_trace("Load image");
    cmd_load_image(false);
}

void command_reload_current()
{
    command_trace("Reload current");
    cmd_reload();
}

void command_save_as()
{
    command_trace("Save as");
    cmd_save_as();
}

void command_save()
{
    command_trace("Save");
    cmd_save();
}

void command_preview_image()
{
    command_trace("Preview image");
    cmd_preview_image();
}

void command_about()
{
    command_trace("About");
    show_about();
}

namespace {

// A path given outside the file selector, as if chosen in Load image: its
// extension picks the load type.
void load_image_path(const char* path)
{
    const std::string text(path);
    const int type = file_type_of(text);
    if (type < 0) {
        // A name that is not there can't be opened, whatever it ends in.
        command_error(dos_exists(text) ? result_unsupported_type : result_cannot_open);
        return;
    }
    const std::size_t slash = text.find_last_of("/\\");
    FileRequest choice;
    choice.path = slash == std::string::npos ? std::string() : text.substr(0, slash == 0 ? 1 : slash);
    choice.name = slash == std::string::npos ? text : text.substr(slash + 1);
    choice.type = static_cast<std::int16_t>(type);
    load_image_choice(choice, false);
}

} // namespace

void load_image_argument(const char* path)
{
    command_trace("Load image argument");
    load_image_path(path);
}

void load_dropped_image(const char* path)
{
    command_trace("Load dropped image");
    load_image_path(path);
}
