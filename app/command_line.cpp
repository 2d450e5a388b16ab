// Reading nuvek's arguments.
#include "app/command_line.h"

#include <algorithm>
#include <cctype>

namespace {

// "/X" words such as /Q or /HELP: switches of other letters, not paths.
bool unknown_switch(const std::string& argument)
{
    // Up to eight letters or digits count as a switch: "/HELP" is ignored, while the nine of
    // "/landscape" make it an image path.
    constexpr std::size_t word_limit = 8;
    const std::string word = argument.substr(1);
    return !word.empty() && word.size() <= word_limit &&
           std::all_of(word.begin(), word.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

} // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool only_paths = false;
    for (const std::string& argument : arguments) {
        if (!only_paths && argument == "--") {
            only_paths = true;
            continue;
        }
        // The size test comes before argument[0] and guards argument[1] below; a lone "/"
        // therefore ends up as an image path. An empty argument leaves the earlier path alone.
        if (only_paths || argument.size() < 2 || argument[0] != '/') {
            if (!argument.empty())
                line.image_path = argument;
            continue;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1])));
        // "/2024/photo.tga" is a path, "/1" or "/1X" the switch.
        const bool plain = argument.find_first_of("/.", 1) == std::string::npos;
        // /1 and /2 clear each other, so the later one wins.
        if (letter == '1' && plain) {
            line.flag_16 = true;
            line.flag_2 = false;
        } else if (letter == '2' && plain) {
            line.flag_2 = true;
            line.flag_16 = false;
        } else if (letter == 'F') {
            // The name may hold slashes and dots, so plain is not tested: "/Fsets/a.po" gives
            // "sets/a.po".
            line.option_file = argument.substr(2);
        } else if (!unknown_switch(argument)) {
            line.image_path = argument;
        }
    }
    return line;
}
