// Reading, checking and rewriting NUVEK.CFG.
#include "app/config.h"

#include "app/image_files.h"
#include "app/menu_commands.h"
#include "app/messages.h"
#include "app/options.h"
#include "app/program_state.h"
#include "platform/dos_files.h"
#include "platform/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string config_path() { return config_file_in(setting_text("NUVEKCFG")); }

std::string config_directory(std::string_view field)
{
    std::string text(field);
    std::replace(text.begin(), text.end(), '\\', '/');
    // With "C:\PICS" the text is now "C:/PICS" and the drive number 3: mapped to "/data" it
    // becomes "/data/PICS", with no mapping "/PICS". A colon after anything but a letter leaves
    // drive at 0 and the text as it is.
    if (text.size() >= 2 && text[1] == ':') {
        const char letter = text[0];
        int drive = 0;
        if (letter >= 'a' && letter <= 'z')
            drive = letter - 'a' + 1;
        else if (letter >= 'A' && letter <= 'Z')
            drive = letter - 'A' + 1;
        if (drive != 0) {
            std::string rest = text.substr(2);
            const std::string mapped = dos_drive_directory(drive);
            if (mapped.empty()) {
                text = rest;
            } else {
                // Leading slashes go so that the join below decides on the separator; for "C:/"
                // nothing is left and the mapped directory is used alone.
                while (!rest.empty() && rest.front() == '/')
                    rest.erase(0, 1);
                text = mapped;
                if (!rest.empty()) {
                    if (text.back() != '/')
                        text += '/';
                    text += rest;
                }
            }
        }
    }
    std::error_code error;
    // An empty field skips the lookup and takes the current directory. The error_code overloads
    // keep a failing file system call from throwing; if even the current directory can't be had,
    // the result is ".".
    if (!text.empty()) {
        if (auto host = dos_host_path(text); host && std::filesystem::is_directory(*host, error))
            return *host;
    }
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string(".") : current.string();
}

namespace {

const char* profile_name(DisplayProfile profile)
{
    return profile == DisplayProfile::colors_16  ? "16-colour"
           : profile == DisplayProfile::colors_2 ? "2-colour"
                                                 : "normal";
}

} // namespace

int config_load(bool flag_16, bool flag_2, std::string& problem)
{
    const std::string path = config_path();
    // Set before the open, because read_config prints this path when the file is not found and
    // config_store later writes back to it.
    program.config_path = path;
    const int handle = dos_open(path, DosAccess::read);
    if (handle < 0)
        return config_not_found;
    ConfigRecord record;
    const std::int64_t length = dos_length(handle);
    // The length is tested first, so a file of the wrong size is never read into the fixed array.
    // The handle is closed before the checks below, which lets each of them simply return.
    const bool read = length == config_file_bytes && dos_read_exact(handle, record.bytes.data(), record.bytes.size());
    dos_close(handle);
    const std::string name(config_file_name);
    // A negative length is no size to report; it leaves read false and so ends in the "could not
    // be read" message.
    if (length >= 0 && length != config_file_bytes) {
        problem = name + " is " + std::to_string(length) + " bytes; it must be " + std::to_string(config_file_bytes) + ".";
        return config_invalid;
    }
    if (!read) {
        problem = name + " could not be read.";
        return config_invalid;
    }
    if (!record.signature_ok()) {
        problem = name + " does not begin with \"" + std::string(config_signature) + "\".";
        return config_invalid;
    }

    // With both switches given, /2 wins over /1.
    const DisplayProfile profile = flag_2    ? DisplayProfile::colors_2
                                   : flag_16 ? DisplayProfile::colors_16
                                             : DisplayProfile::normal;
    const std::int16_t mode = record.mode(profile);
    // The last check before the record is applied: a refused file has changed nothing in program
    // but config_path, and the options and directories stay as they were.
    if (mode < 1 || mode > gfx_adapter_count) {
        problem = config_mode_problem(mode, profile);
        return config_invalid;
    }

    program.config = record;
    program.profile = profile;
    // Where loading (and the option files) and saving start; from here on
    // the file commands keep them.
    file_commands.paths.load_directory = config_directory(record.directory(config_load_directory_offset));
    file_commands.paths.save_directory = config_directory(record.directory(config_save_directory_offset));
    const char swap = record.swap_drive();
    // Lower case is folded by subtracting 32, so 'd' (100) becomes 'D' (68); any byte that is not
    // a letter becomes '0'.
    program.swap_drive = (swap >= 'A' && swap <= 'Z') ? swap : (swap >= 'a' && swap <= 'z') ? static_cast<char>(swap - 32) : '0';
    program.use_ems = record.use_ems();
    program.allow_disk_image = record.allow_disk_image();
    // The colour range is fitted to the display at start-up, before it is
    // cut to end at entry 255: a range past 255 takes the display's colours.
    current_options = clamp_option_words(record.options(profile));
    set_fine_colors(record.fine_colors(profile));
    program.adapter_id = mode;

    program.image_reduced = program.image_changed = false;
    view = ViewState{};
    return 0;
}

std::string config_mode_problem(int mode, DisplayProfile profile)
{
    return "Display mode " + std::to_string(mode) + " of the " + profile_name(profile) + " profile is not one of 1 to " +
           std::to_string(gfx_adapter_count) + ".";
}

void read_config(bool flag_16, bool flag_2)
{
    std::string problem;
    // On config_not_found problem is still empty, so that case prints its own text from the path;
    // the other failures have filled it. Neither failing branch returns to the caller.
    switch (config_load(flag_16, flag_2, problem)) {
    case 0: return;
    case config_not_found:
        std::printf("Could not find configuration file %s.\n\n", program.config_path.c_str());
        std::printf("nvsetup writes one: run it in the directory that is to hold NUVEK.CFG.\n");
        std::fflush(stdout);
        std::exit(1);
    default: config_invalid_stop(problem);
    }
}

void config_invalid_stop(const std::string& problem)
{
    std::printf("Invalid configuration file.  Erase NUVEK.CFG and run NVSETUP again.\n");
    if (!problem.empty())
        std::printf("%s\n", problem.c_str());
    std::fflush(stdout);
    std::exit(1);
}

int config_store()
{
    // The slot follows the colour count of the display, not program.profile; any count other than
    // 2 or 16 goes to the normal slot.
    const int colors = display_colors();
    const DisplayProfile slot = colors == 2    ? DisplayProfile::colors_2
                                : colors == 16 ? DisplayProfile::colors_16
                                               : DisplayProfile::normal;
    // The changes are made on a copy of the record as it was read, so the other profiles, the
    // directories and the modes are written back unchanged, and a failed write leaves
    // program.config alone.
    ConfigRecord record = program.config;
    record.set_options(slot, current_options);
    // The Fine Colours switch is kept in the engine and not in the option set, so it has to be
    // stored separately.
    record.set_fine_colors(slot, program.engine.fine_colors);
    // The name as found when reading, so nuvek.cfg stays nuvek.cfg.
    const auto host = dos_host_path(program.config_path);
    const int handle = dos_create_replacing(host ? *host : program.config_path);
    if (handle < 0)
        return -4;
    // A failed write is discarded, not closed, because closing is what puts the new file in place
    // of the old one. For the same reason a failing close counts as a failed store.
    if (!dos_write_exact(handle, record.bytes.data(), record.bytes.size())) {
        dos_discard(handle);
        return -4;
    }
    if (dos_close(handle) < 0)
        return -4;
    // Only now does the record in memory take the new options, so that it matches what was
    // written.
    program.config = record;
    return 0;
}

void write_config()
{
    command_trace("Update Default Options");
    if (const int result = config_store(); result != 0)
        command_error(result);
}
