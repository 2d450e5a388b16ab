// The commands that move images between files and memory: Load image,
// Preview image, Reload current, Save as, Save, Save Buffer Image and Load
// Palette, with the directories and names they keep for the whole run.
//
// A load is committed only when the file's reader has accepted it: until
// then the loaded image, its file, the paths and the codes are as they were,
// so Reload and Save still work on the previous image. Every save goes
// through a file beside the target that replaces it only when complete.
#pragma once

#include "engine/color_engine.h"
#include "engine/status_sink.h"
#include "formats/buffer_image.h"
#include "formats/save_geometry.h"
#include "formats/source_image.h"
#include "ui/dialogs.h"
#include "ui/file_selector.h"

#include <cstdint>
#include <string>
#include <string_view>

// Directories, names and paths of loading and saving.
struct FilePaths {
    std::string load_directory;
    std::string loaded_name;
    std::string load_path;
    std::string save_directory;
    std::string save_name;
    std::string save_path;
    std::string palette_name;
    std::string palette_path;
    std::int16_t save_image_code = 0; // the save-image list's code last chosen
    std::int16_t load_image_code = 0;
};

// The directory, "\" unless it is empty or already ends with one, the name.
std::string join_path(std::string_view directory, std::string_view name);

// The screen side of the commands: the program binds these to the file
// selector, the message windows, the status window and the image view.
class FileCommandScreen {
public:
    virtual ~FileCommandScreen() = default;
    // The file selector (a load or save window): 1 when the user accepted;
    // the choice is then in `request`.
    virtual int select_file(WindowKind window_kind, std::string_view title, FileRequest& request,
                            const FileType* types) = 0;
    virtual void show_error(int code) = 0;
    // The "Confirm Overwrite" question; true for Proceed.
    virtual bool confirm_overwrite() = 0;
    // Opens the status window (centred) and gives the sink that writes in it.
    virtual StatusSink& status_open(int columns, int rows, std::string_view title) = 0;
    virtual void status_close() = 0;
    // Shows the newly reduced image with its palette and sets the menu
    // colours from it; keep_view keeps the scroll position and the spot
    // areas (a reload of the same image).
    virtual void show_new_image(bool keep_view) = 0;
    // Takes the spot-area outlines off the screen before the list is reset.
    virtual void erase_spot_outlines() {}
    // The display mode: its colours (256, 16 or 2), its size, the adapter.
    virtual int display_colors() const = 0;
    virtual int screen_width() const = 0;
    virtual int screen_height() const = 0;
    virtual int adapter_id() const { return 0; }
};

// Loads the frame-buffer image instead of a file.
constexpr int load_frame_buffer = 99;

// The state these commands work on: the paths and the screen are theirs,
// the rest is the program's (the engine, palette_image, the flags and the
// store settings of the configuration).
struct FileCommands {
    FilePaths paths;
    FileCommandScreen* screen = nullptr;
    SourceImage* source = &source_image;
    SaveGeometry* geometry = &save_geometry;
    Palette* palette_loaded = &loaded_palette;
    BufferImage* board = nullptr; // the frame-buffer board, when there is one
};

extern FileCommands file_commands;

// Start-up: the screen the file commands draw on (the paths already hold
// the configuration's directories).
void file_commands_start(FileCommandScreen& screen);

// Load image and, with preview, Preview image: the file selector, then
// load_image_choice.
int cmd_load_image(bool preview);
// The load of a chosen file: load_source, then the error window on failure
// or the new image on success. The paths take the choice only once the
// file's reader has accepted it.
int load_image_choice(const FileRequest& choice, bool preview);
// The Preview Image command: the load with the preview palette (grey
// ramp, display colours from entry 0, no dither), the options put back after.
void cmd_preview_image();
// Reads the file of the load path (or the board for load_frame_buffer) and
// runs the reduction. Shows no message; the caller shows the code.
[[nodiscard]] int load_source(int code, bool preview);
// The image just reduced is shown (the view kept where it was, or placed
// anew) and becomes the one to save: reduced, and changed since saved.
void show_reduced(bool keep_view);
void cmd_reload();
int cmd_save_as();
int cmd_save();
// Writes the reduced image to the save path; confirm asks before replacing
// an existing file. Shows the error window itself.
int save_to_file(int code, bool confirm);
int cmd_save_buffer();
int save_buffer_to_file(int code);
// Fills the loaded palette from a picture's palette; shows no message.
[[nodiscard]] int cmd_load_palette();
