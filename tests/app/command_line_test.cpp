// nuvek's arguments: which are switches, option files and image paths.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

struct ArgumentCase {
    std::vector<std::string> arguments;
    bool flag_16;
    bool flag_2;
    std::optional<std::string> option_file;
    std::optional<std::string> image_path;
};

TEST(NuvekCommandLine, SwitchesOptionFilesAndPaths)
{
    const ArgumentCase cases[] = {
        {{}, false, false, {}, {}},
        {{"/1", "/2"}, false, true, {}, {}},
        {{"/2", "/1"}, true, false, {}, {}},
        // Only the letter is compared in any case; the name keeps its case.
        {{"/f/1"}, false, false, "/1", {}},
        {{"/FMixed.Po"}, false, false, "Mixed.Po", {}},
        // Unknown switches are dropped, paths are not.
        {{"/Q", "/HELP"}, false, false, {}, {}},
        {{"/home/me/photo.tga"}, false, false, {}, "/home/me/photo.tga"},
        {{"/2024/photo.tga"}, false, false, {}, "/2024/photo.tga"},
        {{"/photo.tga"}, false, false, {}, "/photo.tga"},
        {{"photo.tga", "/1"}, true, false, {}, "photo.tga"},
        // After "--" everything is a path, even what looks like a switch.
        {{"--", "/fotos/a.tga"}, false, false, {}, "/fotos/a.tga"},
        {{"--", "/1"}, false, false, {}, "/1"},
        {{"a.tga", "b.tga"}, false, false, {}, "b.tga"},
    };
    for (const ArgumentCase& c : cases) {
        const CommandLine line = parse_command_line(c.arguments);
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += a + " ";
        EXPECT_EQ(line.flag_16, c.flag_16) << shown;
        EXPECT_EQ(line.flag_2, c.flag_2) << shown;
        EXPECT_EQ(line.option_file, c.option_file) << shown;
        EXPECT_EQ(line.image_path, c.image_path) << shown;
    }
}

} // namespace
