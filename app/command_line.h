// nuvek's command line: the switches /1, /2 and /Ffile, and image paths.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    bool flag_16 = false;                    // /1
    bool flag_2 = false;                     // /2
    std::optional<std::string> option_file; // /F: the rest of the argument, its case kept
    std::optional<std::string> image_path;  // the last image argument
};

// Only the switch letter is compared in any case. An argument starting with
// "/" that is a short word with no further "/" or "." is an unknown switch
// and ignored; every other argument, and all after "--", is an image path.
CommandLine parse_command_line(const std::vector<std::string>& arguments);
