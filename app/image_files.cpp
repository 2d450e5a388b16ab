// Load, reload, save and palette commands over the path state.
#include "app/image_files.h"

#include "app/program_state.h"

#include "engine/pipeline.h"
#include "formats/file_dispatch.h"
#include "formats/format_codes.h"
#include "graphics/pc_text.h"
#include "platform/dos_files.h"

#include <cstdio>
#include <optional>

FileCommands file_commands;

std::string join_path(std::string_view directory, std::string_view name)
{
    std::string path(directory);
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += name;
    return path;
}

void file_commands_start(FileCommandScreen& screen)
{
    file_commands.screen = &screen;
}

namespace {

FileCommands& state() { return file_commands; }

bool image_reduced() { return program.image_reduced; }

SourceLoadSettings store_settings()
{
    return SourceLoadSettings{program.use_ems != 0, program.swap_drive, program.allow_disk_image != 0};
}

// The status window as the reduction pipeline and the row caching see it:
// lines go to the window, the window is closed once whoever closes it, and
// errors are left to the command, which shows each one once.
class CommandStatus final : public StatusSink {
public:
    explicit CommandStatus(StatusSink& window) : window_(window) {}
    ~CommandStatus() override { status_close(); }
    void status_line(std::string_view text, bool advance) override
    {
        if (open_)
            window_.status_line(text, advance);
    }
    void status_close() override
    {
        if (open_)
            state().screen->status_close();
        open_ = false;
    }

private:
    StatusSink& window_;
    bool open_ = true;
};

CommandStatus open_status(int columns, int rows, std::string_view title)
{
    return CommandStatus(state().screen->status_open(columns, rows, title));
}

// The previous image's reduction and everything the engine kept of it.
void release_reduced_image()
{
    vm_release(program.palette_image);
    release_records(program.engine);
    program.image_reduced = false;
}

// The board's picture as the source image.
int take_frame_buffer(SourceImage& image)
{
    BufferImage* board = state().board;
    if (board == nullptr)
        return result_unknown_load_type;
    SourceImage fresh;
    fresh.from_frame_buffer = 1;
    fresh.buffer = board;
    fresh.header.image_type = targa_true_color;
    fresh.header.width = static_cast<std::uint16_t>(board->buffer_width());
    fresh.header.height = static_cast<std::uint16_t>(board->buffer_height());
    fresh.depth_code = static_cast<std::int16_t>(board->buffer_pixel_format());
    fresh.bytes_per_pixel = static_cast<std::int16_t>(buffer_pixel_bytes(board->buffer_pixel_format()));
    fresh.header.pixel_depth = static_cast<std::uint8_t>(fresh.bytes_per_pixel * 8);
    commit_source_image(image, std::move(fresh));
    return result_ok;
}

// A load that failed after the reader: nothing of the new image stays,
// and no store or swap file outlives it.
int abandon_load(int code)
{
    release_reduced_image();
    release_source_image(*state().source);
    program.image_loaded = false;
    return code;
}

// The pipeline over the loaded image, into a palette_image created here.
int run_reduction(StatusSink& status, bool preview)
{
    FileCommands& s = state();
    ColorEngine& engine = program.engine;
    SourceImageRows rows(*s.source);
    engine.source = &rows;
    engine.status = &status;
    engine.palette_image = &program.palette_image;
    engine.palette_loaded = s.palette_loaded;
    engine.use_ems = program.use_ems;
    engine.swap_drive = program.swap_drive;
    int result = reduce_image(engine, preview);
    program.image_colors = engine.color_count;
    engine.source = nullptr;
    engine.status = nullptr;
    return result;
}

int create_palette_image()
{
    const SourceImage& image = *state().source;
    return vm_create(program.palette_image, image.width(), image.height(), program.use_ems, program.swap_drive,
                     vm_reserve_images) == 0
        ? result_ok
        : result_out_of_memory;
}

int load_chosen(int code, bool preview, const FileRequest* choice)
{
    FileCommands& s = state();
    SourceImage& image = *s.source;
    const std::string path = choice ? join_path(choice->path, choice->name) : s.paths.load_path;
    int result = code == load_frame_buffer ? take_frame_buffer(image) : read_load_image(code, image, path);
    if (result != result_ok)
        return result;
    // The reader has taken the file: from here on it is the loaded image.
    if (choice) {
        s.paths.save_name.clear();
        s.paths.loaded_name = choice->name;
        s.paths.load_directory = choice->path;
        s.paths.load_path = path;
        s.paths.load_image_code = static_cast<std::int16_t>(code);
    }
    program.image_loaded = true;
    program.image_from_board = image.from_frame_buffer != 0;
    program.image_width = image.width();
    program.image_height = image.height();
    program.image_bits = static_cast<std::int16_t>(image.bytes_per_pixel * 8);
    program.image_colors = 0;
    s.screen->erase_spot_outlines();
    spot_reset(program.engine.spots, image.width(), image.height());
    release_reduced_image();

    CommandStatus status = open_status(30, 12, image.from_frame_buffer ? "Loading Buffer" : "Loading File");
    if (create_palette_image() != result_ok)
        return abandon_load(result_out_of_memory);
    char line[160];
    if (image.from_frame_buffer)
        std::snprintf(line, sizeof line, "Buffer: %d x %d", image.width(), image.height());
    else
        // Names are drawn in the fonts' codes; on disk they keep their bytes.
        std::snprintf(line, sizeof line, "%s: %d x %d %s", gfx_text_from_utf8(s.paths.loaded_name).c_str(),
                      image.width(), image.height(), image.header.image_type == targa_true_color_rle ? "(RLE)" : "");
    status.status_line(line, true);
    result = load_source_rows(image, store_settings(), status);
    if (result != result_ok)
        return abandon_load(result);
    result = run_reduction(status, preview);
    if (result != result_ok)
        return abandon_load(result);
    return result_ok;
}

int load_with_selector(bool preview)
{
    FileCommands& s = state();
    FileRequest choice{s.paths.load_directory, "", s.paths.load_image_code};
    if (s.screen->select_file(window_load_selector, preview ? "Preview Image" : "Load Image", choice, load_image_types)
            != 1
        || choice.name.empty())
        return result_cancelled;
    return load_image_choice(choice, preview);
}

} // namespace

void show_reduced(bool keep_view)
{
    state().screen->show_new_image(keep_view);
    program.image_reduced = true;
    program.image_changed = true;
}

int load_image_choice(const FileRequest& choice, bool preview)
{
    FileCommands& s = state();
    int result = load_chosen(choice.type, preview, &choice);
    if (result != result_ok) {
        s.screen->show_error(result);
        return result;
    }
    show_reduced(false);
    return result_ok;
}

namespace {

// The save area: the one marked spot area, or the whole image.
SaveArea save_area()
{
    const SpotArea& first = program.engine.spots.spot_areas[0];
    return SaveArea{first.x, first.y, first.width, first.height};
}

// A save needs a reduced image, and one area at most: two or more marked
// leave it open which one is meant. The refusal is shown; 0 when none.
int refuse_save()
{
    int code = result_ok;
    if (!image_reduced())
        code = result_no_reduced_image;
    else if (program.engine.spots.spot_area_count > 1)
        code = result_several_spot_areas;
    if (code != result_ok)
        state().screen->show_error(code);
    return code;
}

// The arrow for the rotation in the saving line: up, right, down, left.
char rotation_arrow(int rotate_type)
{
    static constexpr char arrows[] = {24, 26, 25, 27};
    return arrows[rotate_type & 3];
}

// Creates the replacing file of `path` after the overwrite question (when
// confirm asks for it). The handle, result_cancelled, or the code of a file
// that can't be created, which has been shown.
int create_target(const std::string& path, bool confirm)
{
    if (confirm && dos_exists(path) && !state().screen->confirm_overwrite())
        return result_cancelled;
    const int handle = dos_create_replacing(path);
    if (handle < 0) {
        state().screen->show_error(result_cannot_open);
        return result_cannot_open;
    }
    return handle;
}

// Puts the written file in place, or removes it after a failed writer.
int finish_target(int handle, int result)
{
    if (result != result_ok) {
        dos_discard(handle);
        return result;
    }
    return dos_close(handle) < 0 ? result_io_error : result_ok;
}

} // namespace

int load_source(int code, bool preview) { return load_chosen(code, preview, nullptr); }

int cmd_load_image(bool preview) { return load_with_selector(preview); }

void cmd_preview_image()
{
    OptionSet& options = current_options;
    const OptionSet kept = options;
    options.method = static_cast<std::int16_t>(ReductionMethod::preview_palette);
    options.target_size = static_cast<std::int16_t>(state().screen->display_colors());
    options.begin_location = 0;
    options.fill_first_16 = 1;
    options.dither = 0;
    cmd_load_image(true);
    options.method = kept.method;
    options.target_size = kept.target_size;
    options.begin_location = kept.begin_location;
    options.fill_first_16 = kept.fill_first_16;
    options.dither = kept.dither;
}

void cmd_reload()
{
    FileCommands& s = state();
    if (!image_reduced()) {
        cmd_load_image(false);
        return;
    }
    std::string title =
        s.source->from_frame_buffer ? "Reloading Buffer" : "Reloading " + gfx_text_from_utf8(s.paths.loaded_name);
    int result;
    {
        CommandStatus status = open_status(30, 11, title);
        result = run_reduction(status, false);
    }
    if (result != result_ok) {
        // As after a failed load: no reduction, no source, no stores.
        s.screen->show_error(abandon_load(result));
        return;
    }
    show_reduced(true);
}

int cmd_save_as()
{
    FileCommands& s = state();
    if (const int refused = refuse_save(); refused != result_ok)
        return refused;
    // The default name is only offered: a cancelled selector leaves the save
    // name as it was, so Save still asks for one when none was accepted.
    FileRequest choice{s.paths.save_directory, default_save_name(s.paths.loaded_name, s.paths.save_image_code),
                      s.paths.save_image_code};
    if (s.screen->select_file(window_save_selector, "Save Image", choice, save_image_types) != 1 || choice.name.empty())
        return result_cancelled;
    s.paths.save_name = choice.name;
    s.paths.save_directory = choice.path;
    s.paths.save_path = join_path(choice.path, choice.name);
    s.paths.save_image_code = choice.type;
    return save_to_file(choice.type, true);
}

int cmd_save()
{
    FileCommands& s = state();
    if (!s.paths.save_name.empty() && image_reduced())
        return save_to_file(s.paths.save_image_code, false);
    return cmd_save_as();
}

int save_to_file(int code, bool confirm)
{
    FileCommands& s = state();
    if (const int refused = refuse_save(); refused != result_ok)
        return refused;
    const int handle = create_target(s.paths.save_path, confirm);
    if (handle < 0)
        return handle;
    VmIndexRows rows(program.palette_image);
    SaveGeometry& geometry = *s.geometry;
    geometry.image = &rows;
    geometry.area = save_area();
    geometry.rotate_type = current_options.rotate_type;
    geometry.colors = static_cast<std::int16_t>(s.screen->display_colors());
    geometry.screen_width = static_cast<std::int16_t>(s.screen->screen_width());
    geometry.screen_height = static_cast<std::int16_t>(s.screen->screen_height());
    geometry.adapter_id = static_cast<std::int16_t>(s.screen->adapter_id());
    if (current_options.save_type == 1)
        setup_save_geometry(geometry, geometry.screen_width, geometry.screen_height, geometry.area.width,
                            geometry.area.height);
    else
        setup_save_geometry(geometry, geometry.area.width, geometry.area.height, geometry.area.width,
                            geometry.area.height);
    int result;
    {
        CommandStatus status = open_status(25, 2, "Saving File");
        char line[160];
        std::snprintf(line, sizeof line, " Saving %s (%c) ", gfx_text_from_utf8(s.paths.save_name).c_str(),
                      rotation_arrow(geometry.rotate_type));
        status.status_line(line, true);
        result = write_save_image(code, handle, geometry);
    }
    geometry.image = nullptr;
    geometry.band.reset();
    result = finish_target(handle, result);
    if (result != result_ok) {
        s.screen->show_error(result);
        return result;
    }
    program.image_changed = false;
    return result_ok;
}

int cmd_save_buffer()
{
    FileCommands& s = state();
    if (s.board == nullptr) {
        s.screen->show_error(result_not_supported);
        return result_not_supported;
    }
    FileRequest choice{s.paths.save_directory, "", 0};
    if (s.screen->select_file(window_save_selector, "Save Buffer", choice, save_buffer_types) != 1
        || choice.name.empty())
        return result_cancelled;
    s.paths.save_directory = choice.path;
    s.paths.save_path = join_path(choice.path, choice.name);
    // The buffer's name is no name for the reduced image: Save asks again.
    s.paths.save_name.clear();
    return save_buffer_to_file(choice.type);
}

int save_buffer_to_file(int code)
{
    FileCommands& s = state();
    if (s.board == nullptr) {
        s.screen->show_error(result_not_supported);
        return result_not_supported;
    }
    const int handle = create_target(s.paths.save_path, true);
    if (handle < 0)
        return handle;
    int result;
    {
        CommandStatus status = open_status(25, 2, "Saving Buffer");
        status.status_line(" Saving " + gfx_text_from_utf8(dos_file_part(s.paths.save_path)) + " ", true);
        result = write_save_buffer(code, handle, *s.board);
    }
    result = finish_target(handle, result);
    if (result != result_ok)
        s.screen->show_error(result);
    return result;
}

int cmd_load_palette()
{
    FileCommands& s = state();
    FileRequest choice{s.paths.save_directory, "", 0};
    if (s.screen->select_file(window_load_selector, "Load Palette", choice, load_palette_types) != 1
        || choice.name.empty())
        return result_cancelled;
    s.paths.palette_name = choice.name;
    s.paths.save_directory = choice.path;
    s.paths.palette_path = join_path(choice.path, choice.name);
    return read_load_palette(choice.type, s.paths.palette_path, s.screen->display_colors(), *s.palette_loaded);
}
