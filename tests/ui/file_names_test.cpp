// The file selector's rules for names, paths and the entry list, apart from
// the window.
#include "ui/file_names.h"

#include <gtest/gtest.h>

namespace {

// Drops the kinds so that a whole list can be compared by name and order in one expectation.
std::vector<std::string> names(const std::vector<FileEntry>& entries)
{
    std::vector<std::string> result;
    for (const FileEntry& entry : entries)
        result.push_back(entry.name);
    return result;
}

} // namespace

TEST(FileNames, ExtensionsMatchInAnyCaseAfterTheLastDot)
{
    // The part after the last dot has to match as a whole, so "photo.tgax" and "photo.tg" both
    // fail for TGA. A "?" also matches a character that is missing, as "a.ti" passes "TI?", and
    // "*" takes even a name without a dot.
    struct Case {
        const char* name;
        const char* extension;
        bool matches;
    } cases[] = {
        {"photo.tga", "TGA", true},   {"PHOTO.TGA", "TGA", true},   {"my.photo.Tga", "TGA", true},
        {"photo.tga.bak", "TGA", false}, {"tga", "TGA", false},     {"photo.tgax", "TGA", false},
        {"photo.tg", "TGA", false},   {"opts.po", "PO", true},      {"any.thing", "*", true},
        {"noext", "*", true},         {"a.ti", "TI?", true},        {"a.tif", "T?F", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extension_matches(c.name, c.extension), c.matches) << c.name << " " << c.extension;
}

TEST(FileNames, ListHoldsDirectoriesFilesAndDrivesInOrder)
{
    // Given out of order on purpose. The names that start with a dot must drop out, except "..",
    // and b.tif fails the type, while directories are kept whatever their extension.
    const std::vector<DosDirectoryEntry> listing = {
        {"zeta.TGA", false}, {"..", true},       {"Alpha.tga", false}, {"b.tif", false},
        {".secret.tga", false}, {".git", true},  {"sub.dir", true},    {"Beta", true},
        {"alpha.tga", false}, {"ALPHA.TGA", false}, {"_under.tga", false}, {"beta.tga", false},
    };
    // Names sort without regard to case, and spellings that differ only in case fall back to byte
    // order: ALPHA, Alpha, alpha. "_under.tga" follows "zeta.TGA" because "_" (5Fh) sorts after
    // "Z" (5Ah) but before "z" (7Ah). Drive numbers count from A as 1, so 3 and 4 become C and D.
    const auto entries = file_entry_list(listing, "/home/me", "TGA", {3, 4});
    EXPECT_EQ(names(entries), (std::vector<std::string>{"..", "Beta", "sub.dir", "ALPHA.TGA", "Alpha.tga",
                                                        "alpha.tga", "beta.tga", "zeta.TGA", "_under.tga",
                                                        "[-C-]", "[-D-]"}));
    EXPECT_EQ(entries[1].entry_kind, entry_directory);
    EXPECT_EQ(entries[3].entry_kind, entry_file);
    EXPECT_EQ(entries[9].entry_kind, entry_drive);

    const auto at_root = file_entry_list({{"..", true}, {"tmp", true}}, "/", "TGA", {});
    EXPECT_EQ(names(at_root), (std::vector<std::string>{"tmp"})) << "no way up from /";
    // The listing has no "..", and none is made up for it, even below the root.
    EXPECT_TRUE(file_entry_list({{"b.tif", false}}, "/x", "TGA", {}).empty());
}

TEST(FileNames, FirstLetterSearchGoesOnFromTheHighlightAndWraps)
{
    const std::vector<FileEntry> entries = {
        {"..", entry_directory}, {"apple.tga", entry_file}, {"Avocado.tga", entry_file}, {"berry.tga", entry_file}};
    EXPECT_EQ(find_entry_by_letter(entries, 0, 'A'), 1);
    EXPECT_EQ(find_entry_by_letter(entries, 1, 'a'), 2);
    // From entry 2 the search passes 3 and 0 before it reaches "apple.tga" at 1.
    EXPECT_EQ(find_entry_by_letter(entries, 2, 'A'), 1) << "round to the start";
    EXPECT_EQ(find_entry_by_letter(entries, 3, 'b'), 3) << "the highlighted entry itself comes last";
    EXPECT_EQ(find_entry_by_letter(entries, 0, 'Z'), -1);
    EXPECT_EQ(find_entry_by_letter({}, 0, 'A'), -1);
}

TEST(FileNames, PathsWalkUpAndDown)
{
    EXPECT_EQ(parent_path("/home/me"), "/home");
    EXPECT_EQ(parent_path("/home"), "/");
    EXPECT_EQ(parent_path("/"), "/");
    EXPECT_EQ(child_path("/", "tmp"), "/tmp");
    EXPECT_EQ(child_path("/home", "my.pics"), "/home/my.pics");

    // Relative text is joined to /home/me, and ".." stops at the root. A closing slash goes,
    // except in "D:/", where it is the drive's root. The case typed is kept.
    struct Case {
        const char* typed;
        const char* result;
    } cases[] = {
        {"/", "/"},           {"/tmp/", "/tmp"},        {"//tmp//x/", "/tmp/x"}, {"sub", "/home/me/sub"},
        {"../other", "/home/other"}, {"/a/./b/../c", "/a/c"}, {"/..", "/"},    {"D:", "D:"},
        {"d:/Pics/", "d:/Pics"}, {"D:/", "D:/"},        {"Mixed.Case", "/home/me/Mixed.Case"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typed_path(c.typed, "/home/me"), c.result) << c.typed;
}

TEST(FileNames, ExtensionsAddedAndChangedInTheNamesCase)
{
    // Adding leaves a name with a dot as it is, while changing replaces what follows the last dot.
    // The extension turns lower case only if the name has small letters and no capitals, so "Pic1"
    // and "1234" get TGA and PO in capitals.
    struct Case {
        const char* name;
        const char* extension;
        const char* added;
        const char* changed;
    } cases[] = {
        {"PIC1", "TGA", "PIC1.TGA", "PIC1.TGA"},
        {"pic1", "TGA", "pic1.tga", "pic1.tga"},
        {"Pic1", "TGA", "Pic1.TGA", "Pic1.TGA"},
        {"PIC1.X", "TGA", "PIC1.X", "PIC1.TGA"},
        {"A.TIF", "TGA", "A.TIF", "A.TGA"},
        {"my.photo.tif", "TGA", "my.photo.tif", "my.photo.tga"},
        {"a_name_longer_than_eight", "GIF", "a_name_longer_than_eight.gif", "a_name_longer_than_eight.gif"},
        {"1234", "PO", "1234.PO", "1234.PO"},
        {"pic1", "*", "pic1", "pic1"},
        {"", "TGA", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name_with_extension(c.name, c.extension), c.added) << c.name;
        EXPECT_EQ(name_with_new_extension(c.name, c.extension), c.changed) << c.name;
    }
}

TEST(FileNames, TextsShortenedToTheirFields)
{
    EXPECT_EQ(shorten_path("/home/me", 25), "/home/me");
    // Only the last part is kept, though ".../2024/new" would also fit in 25.
    EXPECT_EQ(shorten_path("/home/someone/pictures/2024/new", 25), ".../new");
    EXPECT_EQ(shorten_path("/home/someone/pictures/2024/new/", 25), ".../new/");
    EXPECT_EQ(shorten_path("D:/a/very/long/way/down/there", 25), "D:.../there");
    const std::string long_last = "/home/a_directory_with_a_very_long_name";
    // The last part alone is too long here, so its tail fills the field: 3 dots and 22 characters
    // make 25.
    EXPECT_EQ(shorten_path(long_last, 25), "..." + long_last.substr(long_last.size() - 22));
    EXPECT_EQ(shorten_text("short.tga", 12), "short.tga");
    // Of the 12 places the dots take 3. The other 9 are split 4 to the start and 5 to the end,
    // which keeps the extension in view.
    EXPECT_EQ(shorten_text("a_long_picture_name.tga", 12), "a_lo...e.tga");
    EXPECT_EQ(shorten_text("a_long_picture_name.tga", 12).size(), 12u);
}
