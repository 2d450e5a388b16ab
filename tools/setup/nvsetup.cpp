// nvsetup: writes NUVEK.CFG, the configuration nuvek starts from, from its
// options or, with none, from answers typed at the terminal. The file goes
// into $NUVEKCFG (or the current directory) unless --output names it, and
// replaces an earlier one only when it is complete.
#include "tools/setup/nvsetup.h"

#include "app/config_file.h"
#include "platform/dos_files.h"
#include "platform/settings.h"

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Both ways in, options and typed answers, fill the same Setup, and each value is checked before
// it is stored there. nvsetup_main then turns the Setup into a ConfigRecord in memory and only
// afterwards creates the file, so bad options or input that ends early leave the disk untouched.
// This count is the upper bound in each mode check as well as the size of the name table: raising
// it without adding a name leaves a null entry that list_modes would print.
constexpr int adapter_count = 27;
// The display modes by adapter id (1 ... 27).
constexpr const char* adapter_names[adapter_count] = {
    "EGA/VGA 640 x 350, 2 colours",      "VGA 640 x 480, 2 colours",
    "EGA 640 x 350, 16 colours",         "VGA 640 x 480, 16 colours",
    "VGA 320 x 200, 256 colours",        "VGA 360 x 480, 256 colours",
    "Orchid 640 x 350, 256 colours",     "Orchid 640 x 480, 256 colours",
    "Orchid 800 x 600, 256 colours",     "Paradise 640 x 400, 256 colours",
    "Paradise 640 x 480, 256 colours",   "Trident 640 x 400, 256 colours",
    "Trident 640 x 480, 256 colours",    "Trident 800 x 600, 256 colours",
    "Video Seven 640 x 400, 256 colours", "Video Seven 640 x 480, 256 colours",
    "Video Seven 720 x 540, 256 colours", "Video Seven 800 x 600, 256 colours",
    "Everex 640 x 400, 256 colours",     "Everex 512 x 480, 256 colours",
    "Everex 640 x 480, 256 colours",     "Everex 800 x 600, 256 colours",
    "Tseng ET4000 640 x 350, 256 colours", "Tseng ET4000 640 x 400, 256 colours",
    "Tseng ET4000 640 x 480, 256 colours", "Tseng ET4000 800 x 600, 256 colours",
    "Tseng ET4000 1024 x 768, 256 colours",
};

// Ids start at 1 and the table at 0, so id 27 is entry 26.
void list_modes(Console& console)
{
    for (int id = 1; id <= adapter_count; ++id)
        console.print("  %2d  %s\n", id, adapter_names[id - 1]);
}

// The initial values matter twice: they stand for whatever the options leave out, and the
// interview shows them in brackets as the answer Enter gives. The modes must stay within 1 to
// adapter_count, as nvsetup_main uses mode_normal to index adapter_names.
struct Setup {
    int mode_normal = 27;
    int mode_16 = 4;
    int mode_2 = 2;
    std::string load_directory;
    std::string save_directory;
    // Held as a character, not a number: '0' means the current drive, otherwise an upper-case
    // letter.
    char swap_drive = '0';
    int use_ems = 1;
    int board = 0;
    int fine_colors = 0; // every profile
    // No option or question changes this, so the record is written with 1.
    int allow_disk_image = 1;
    std::string output;
};

void usage(Console& console)
{
    console.text("Usage: nvsetup [--mode ID] [--mode-16 ID] [--mode-2 ID] [--load-dir DIR] [--save-dir DIR]\n"
                 "               [--swap-drive 0|LETTER] [--ems 0|1] [--board 0|1] [--fine 0|1]\n"
                 "               [--output FILE]\n"
                 "Writes NUVEK.CFG (in $NUVEKCFG, else here). Without options it asks for each setting.\n"
                 "Display modes (--mode is the normal profile's, 256 colours usually; /1 and /2 of nuvek\n"
                 "use --mode-16 and --mode-2):\n");
    list_modes(console);
}

// Accepts plain decimal digits only, so a sign or a space gives nullopt, while leading zeros pass:
// "027" is 27. Both bounds are inclusive.
std::optional<int> number(std::string_view text, int low, int high)
{
    // Six digits at most keep the sum below at 999999 or less, so it can't overflow an int before
    // the range check.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // "27" goes from 0 to 2, then to 2 * 10 + 7 = 27.
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// Takes exactly one character, so "d:" is refused. Lower case is folded, 'd' giving 'D', so the
// record holds a single form of each letter.
std::optional<char> drive_letter(std::string_view text)
{
    if (text.size() != 1)
        return std::nullopt;
    const char c = text[0];
    if (c == '0')
        return '0';
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return c;
    return std::nullopt;
}

// build_record copies the directories without a length check of its own, so whatever enters Setup
// has to pass here first. The comparison is strict: a text of exactly config_directory_bytes
// characters is refused.
bool fits_directory(const std::string& text)
{
    return text.size() < static_cast<std::size_t>(config_directory_bytes);
}

// Asks until the answer is acceptable; Enter keeps the default. False at the
// end of the input.
bool ask(Console& console, const char* question, const std::string& shown_default, std::string& answer)
{
    console.print("%s [%s]: ", question, shown_default.c_str());
    if (!std::getline(std::cin, answer))
        return false;
    // The default becomes the answer as text and goes through the caller's own check like typed
    // input. A caller must therefore pass a default that its check accepts, or Enter would repeat
    // the question forever.
    if (answer.empty())
        answer = shown_default;
    return true;
}

// The mode changes only once an answer is valid; a wrong one leaves it as it was and the question
// comes again with the same default. False means only that the input ended.
bool ask_mode(Console& console, const char* question, int& mode)
{
    for (;;) {
        std::string answer;
        if (!ask(console, question, std::to_string(mode), answer))
            return false;
        if (auto value = number(answer, 1, adapter_count)) {
            mode = *value;
            return true;
        }
        console.print("Please give a number from 1 to %d.\n", adapter_count);
    }
}

// Any nonzero value is shown as "y", but what gets stored is exactly 0 or 1.
bool ask_switch(Console& console, const char* question, int& value)
{
    for (;;) {
        std::string answer;
        if (!ask(console, question, value ? "y" : "n", answer))
            return false;
        if (answer == "y" || answer == "Y" || answer == "1") {
            value = 1;
            return true;
        }
        if (answer == "n" || answer == "N" || answer == "0") {
            value = 0;
            return true;
        }
        console.print("Please answer y or n.\n");
    }
}

bool ask_directory(Console& console, const char* question, std::string& directory)
{
    for (;;) {
        std::string answer;
        if (!ask(console, question, directory.empty() ? "current directory" : directory, answer))
            return false;
        // An empty directory is shown as these words, so pressing Enter hands them back as the
        // answer. They are turned into an empty string again, otherwise the words themselves would
        // be saved as a path.
        if (answer == "current directory")
            answer.clear();
        if (fits_directory(answer)) {
            directory = answer;
            return true;
        }
        console.print("The directory must be shorter than %d characters.\n", config_directory_bytes);
    }
}

bool interview(Console& console, Setup& setup)
{
    console.print("NUVEK(tm) set-up: Enter keeps the value in brackets.\n\nDisplay modes:\n");
    list_modes(console);
    // The || chain fixes the order of the questions and stops at the first one that meets the end
    // of the input. Setup may then be partly changed, so the caller must not use it after false.
    if (!ask_mode(console, "Display mode", setup.mode_normal) || !ask_mode(console, "Display mode with /1 (16 colours)", setup.mode_16) ||
        !ask_mode(console, "Display mode with /2 (2 colours)", setup.mode_2) ||
        !ask_directory(console, "Directory to load images from", setup.load_directory) ||
        !ask_directory(console, "Directory to save images in", setup.save_directory))
        return false;
    for (;;) {
        std::string answer;
        if (!ask(console, "Drive for swap files (0 = the current drive)", std::string(1, setup.swap_drive), answer))
            return false;
        if (auto letter = drive_letter(answer)) {
            setup.swap_drive = *letter;
            break;
        }
        console.print("Please give 0 or a drive letter.\n");
    }
    return ask_switch(console, "Use expanded memory (y/n)", setup.use_ems) &&
           ask_switch(console, "Look for a frame-buffer board (y/n)", setup.board);
}

// Nothing to go on with the options read, or the status the run ends with
// (after the usage text, or a line that says what is wrong).
std::optional<int> read_options(const std::vector<std::string>& arguments, Setup& setup, Console& console)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        if (option == "--help" || option == "-h") {
            usage(console);
            return 0;
        }
        // This test comes before the name is looked at, so an unknown option in last place is also
        // reported as needing a value.
        if (i + 1 >= arguments.size()) {
            console.error_print("nvsetup: %s needs a value.\n", arguments[i].c_str());
            return 2;
        }
        // Steps onto the value, so from here on the option's own name is arguments[i - 1].
        // Whatever follows an option is its value, even if it starts with dashes.
        const std::string& value = arguments[++i];
        bool good = true;
        if (option == "--mode" || option == "--mode-16" || option == "--mode-2") {
            auto mode = number(value, 1, adapter_count);
            good = mode.has_value();
            // The conditional expression picks one of three int fields and the assignment goes
            // straight into it. The guard is needed because an empty optional must not be
            // dereferenced. When an option is repeated, the last value wins.
            if (good)
                (option == "--mode" ? setup.mode_normal : option == "--mode-16" ? setup.mode_16 : setup.mode_2) = *mode;
        } else if (option == "--load-dir" || option == "--save-dir") {
            good = fits_directory(value);
            if (good)
                (option == "--load-dir" ? setup.load_directory : setup.save_directory) = value;
        } else if (option == "--swap-drive") {
            auto letter = drive_letter(value);
            good = letter.has_value();
            if (good)
                setup.swap_drive = *letter;
        } else if (option == "--ems" || option == "--board" || option == "--fine") {
            auto flag = number(value, 0, 1);
            good = flag.has_value();
            if (good)
                (option == "--ems" ? setup.use_ems : option == "--board" ? setup.board : setup.fine_colors) = *flag;
        } else if (option == "--output") {
            setup.output = value;
        } else {
            console.error_print("nvsetup: unknown option %s (nvsetup --help lists them).\n", arguments[i - 1].c_str());
            return 2;
        }
        if (!good) {
            console.error_print("nvsetup: %s %s is not a valid value (nvsetup --help).\n", arguments[i - 1].c_str(),
                                value.c_str());
            return 2;
        }
    }
    return std::nullopt;
}

// The option sets of the three profiles; nuvek has no built-in defaults.
OptionSet profile_options(int colors)
{
    OptionSet options;
    options.method = 0;
    options.combine_mode = 1;
    options.combine_range = 0;
    options.black_threshold = 0;
    options.target_size = static_cast<std::int16_t>(colors);
    options.begin_location = 0;
    options.digital_color = 0;
    options.fill_first_16 = 0;
    options.sort_mode = 1;
    options.dither = 0;
    options.save_type = 0;
    options.rotate_type = 0;
    options.background = 0;
    // The 16 and 256 colour profiles differ only in target_size; the 2 colour one also replaces
    // method and sort_mode set above.
    if (colors == 2) {
        options.method = 8;
        options.sort_mode = 0;
    }
    return options;
}

// Relies on a Setup whose values were already checked: put_text writes as many bytes as the text
// has, and the casts to 16 bits lose nothing for modes up to 27 and switches of 0 or 1.
ConfigRecord build_record(const Setup& setup)
{
    ConfigRecord record;
    auto put_text = [&record](int offset, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            record.bytes[static_cast<std::size_t>(offset) + i] = static_cast<std::uint8_t>(text[i]);
    };
    put_text(config_signature_offset, config_signature);
    put_text(config_load_directory_offset, setup.load_directory);
    put_text(config_save_directory_offset, setup.save_directory);
    // Stores the character code, so the current drive is byte 48 ('0'), not zero, and drive D is
    // 68.
    record.bytes[config_swap_drive_offset] = static_cast<std::uint8_t>(setup.swap_drive);
    record.set_word(config_allow_disk_image_offset, static_cast<std::int16_t>(setup.allow_disk_image));
    record.set_options(DisplayProfile::normal, profile_options(256));
    record.set_options(DisplayProfile::colors_16, profile_options(16));
    record.set_options(DisplayProfile::colors_2, profile_options(2));
    record.set_word(config_mode_2_offset, static_cast<std::int16_t>(setup.mode_2));
    record.set_word(config_mode_16_offset, static_cast<std::int16_t>(setup.mode_16));
    record.set_word(config_mode_normal_offset, static_cast<std::int16_t>(setup.mode_normal));
    record.set_word(config_use_ems_offset, static_cast<std::int16_t>(setup.use_ems));
    record.set_word(config_frame_buffer_offset, static_cast<std::int16_t>(setup.board));
    for (DisplayProfile p : {DisplayProfile::normal, DisplayProfile::colors_16, DisplayProfile::colors_2})
        record.set_fine_colors(p, setup.fine_colors != 0);
    return record;
}

// A name from --output is used as it stands, and NUVEKCFG is then not consulted.
std::string output_path(const Setup& setup)
{
    if (!setup.output.empty())
        return setup.output;
    return config_file_in(setting_text("NUVEKCFG"));
}

} // namespace

int nvsetup_main(const std::vector<std::string>& arguments, Console& console)
{
    Setup setup;
    // The condition tests whether a status is present, not its value: --help returns 0 and still
    // ends the run here.
    if (const auto status = read_options(arguments, setup, console))
        return *status;
    // A single option is enough to skip the interview; with "--ems 0" alone, all other settings
    // keep their defaults.
    if (arguments.empty() && !interview(console, setup)) {
        console.error_print("\nnvsetup: the input ended; nothing was written.\n");
        return 1;
    }
    const ConfigRecord record = build_record(setup);
    const std::string path = output_path(setup);
    // An existing NUVEK.CFG is replaced under its own spelling (nuvek.cfg
    // stays): the replacing file finds the name as the host spells it.
    const int handle = dos_create_replacing(path);
    if (handle < 0) {
        console.error_print("nvsetup: could not create %s.\n", path.c_str());
        return 1;
    }
    const bool written = dos_write_exact(handle, record.bytes.data(), record.bytes.size());
    // After a discard the handle must not be closed as well; the || below skips dos_close when the
    // write failed. A failing close counts as a failed write, so success is reported only after
    // it.
    if (!written)
        dos_discard(handle);
    if (!written || dos_close(handle) < 0) {
        console.error_print("nvsetup: could not write %s; an earlier file is kept.\n", path.c_str());
        return 1;
    }
    console.print("Wrote %s (display mode %d: %s).\n", path.c_str(), setup.mode_normal,
                  adapter_names[setup.mode_normal - 1]);
    return 0;
}
