// The load and save commands over a scripted screen: what a failed load
// keeps, how saves replace files, the path state and the status lines.
#include "app/image_files.h"

#include "app/program_state.h"

#include "formats/format_codes.h"
#include "formats/pcx.h"
#include "formats/targa.h"
#include "platform/dos_files.h"
#include "tests/app/plain_targa.h"
#include "tests/testkit/recording_status.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Answers the file selector from a queue and records what the commands show.
class ScriptedScreen final : public FileCommandScreen {
public:
    // The arguments of one select_file call. The request is copied before an answer overwrites it,
    // so offered is what the command proposed to the user.
    struct Selection {
        WindowKind window_kind;
        std::string title;
        FileRequest offered;
    };
    std::deque<FileRequest> answers; // an empty name cancels
    std::vector<Selection> selections;
    std::vector<int> errors;
    std::vector<std::string> status_titles;
    // Every status window writes to this one recorder and opening a window does not clear it.
    // Lines of successive commands therefore follow each other, and tests look at the back or
    // clear the lines first.
    RecordingStatus status;
    // Opened minus closed windows, so 0 after a command means that each window was closed, on
    // error paths too.
    int open_windows = 0;
    bool proceed = true;
    int confirms = 0;
    int shown = 0;
    int kept_views = 0;
    int colors = 256;

    int select_file(WindowKind window_kind, std::string_view title, FileRequest& request, const FileType*) override
    {
        // Recorded before the answer is looked at, so cancelled selections count as well. An empty
        // queue cancels just like an answer without a name, and either way the request stays
        // untouched.
        selections.push_back({window_kind, std::string(title), request});
        if (answers.empty())
            return -1;
        FileRequest answer = answers.front();
        answers.pop_front();
        if (answer.name.empty())
            return -1;
        // The answer replaces the whole request, directory and type included, and not just the
        // name.
        request = answer;
        return 1;
    }
    void show_error(int code) override { errors.push_back(code); }
    bool confirm_overwrite() override
    {
        ++confirms;
        return proceed;
    }
    StatusSink& status_open(int, int, std::string_view title) override
    {
        ++open_windows;
        status_titles.emplace_back(title);
        return status;
    }
    void status_close() override { --open_windows; }
    void show_new_image(bool keep_view) override
    {
        // Counts every showing, while kept_views counts only those that ask to keep the scroll
        // position.
        ++shown;
        kept_views += keep_view ? 1 : 0;
    }
    int display_colors() const override { return colors; }
    int screen_width() const override { return 640; }
    int screen_height() const override { return 480; }
};

struct Rgb {
    std::uint8_t r, g, b;
};

// A TARGA 24 file, bottom row first, of a picture given top row first.
Bytes targa_file(int width, int height, const std::vector<Rgb>& pixels)
{
    Bytes data;
    // Walks the rows from the last to the first and writes each pixel as blue, green, red, the
    // order TARGA stores. For 6 x 4 the first pixel written is pixels[18], the left end of the
    // bottom row.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const Rgb& p = pixels[static_cast<std::size_t>(y * width + x)];
            data.insert(data.end(), {p.b, p.g, p.r});
        }
    return true_color_targa(width, height, 3, data, targa_bottom_up);
}

// Three colours in a 6 x 4 picture: quadrants the saved files must keep.
std::vector<Rgb> three_colours(int width, int height)
{
    // For 6 x 4, rows 0 and 1 are red in columns 0 to 2 and green in columns 3 to 5, and rows 2
    // and 3 are blue throughout.
    std::vector<Rgb> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(y < height / 2 ? (x < width / 2 ? Rgb{255, 0, 0} : Rgb{0, 255, 0}) : Rgb{0, 0, 255});
    return pixels;
}

// Runs the commands on the program's own globals, with a temporary directory for the files and
// ScriptedScreen for the user. SetUp and TearDown reset the state the tests change, so the order
// of the tests does not matter.
class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine belongs to the global program and outlives a test, so its tables are
        // allocated by the first test and used again by the later ones.
        if (!engine.table.allocated()) {
            ASSERT_TRUE(engine.allocate());
        }
        file_commands = FileCommands{};
        file_commands.paths.load_directory = dir.path().string();
        file_commands.paths.save_directory = dir.path().string();
        program.use_ems = 1;
        program.image_reduced = false;
        program.image_changed = false;
        options = OptionSet{};
        file_commands_start(screen);
        spot_init(engine.spots);
        testkit::write_file(dir.file("photo.tga"), targa_file(6, 4, three_colours(6, 4)));
    }
    void TearDown() override
    {
        release_source_image(source_image);
        vm_release(palette_image);
        // Tests point board and palette_loaded at their own local variables. Those are gone by
        // now, and the reset drops the pointers to them.
        file_commands = FileCommands{};
    }

    // Queues one selector answer in the test's directory. An answer is used up by the next
    // selection, so it has to be queued before the command that asks for it.
    void answer(const std::string& name, int type = 0) { screen.answers.push_back({dir.path().string(), name, static_cast<std::int16_t>(type)}); }
    // Loads through the selector as a user would. The result is not returned: tests check
    // screen.errors, or the image itself, to learn whether the load worked.
    void load(const std::string& name, int type = load_tga)
    {
        answer(name, type);
        cmd_load_image(false);
    }
    // Files of the directory, so a stray temporary file shows.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            result.push_back(entry.path().filename().string());
        // A directory iterator gives the entries in no particular order, so they are sorted to
        // compare with a fixed list.
        std::sort(result.begin(), result.end());
        return result;
    }

    testkit::TempDir dir;
    ScriptedScreen screen;
    // These references give short names to the program's globals. They are not copies, so setting
    // one here changes what the commands see.
    ColorEngine& engine = program.engine;
    VmStore& palette_image = program.palette_image;
    OptionSet& options = current_options;
    bool& reduced = program.image_reduced;
    bool& changed = program.image_changed;
};

TEST_F(FileCommandsTest, LoadReducesShowsAndKeepsThePaths)
{
    // A name left from an earlier save. The load must empty it, or Save would write the new image
    // over the old one's file.
    file_commands.paths.save_name = "OLD.PCX";
    load("photo.tga");
    EXPECT_TRUE(screen.errors.empty());
    EXPECT_EQ(screen.shown, 1);
    EXPECT_EQ(reduced, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(screen.open_windows, 0);
    ASSERT_EQ(screen.selections.size(), 1u);
    EXPECT_EQ(screen.selections[0].window_kind, window_load_selector);
    EXPECT_EQ(screen.selections[0].title, "Load Image");
    EXPECT_EQ(screen.selections[0].offered.name, "");
    EXPECT_EQ(file_commands.paths.loaded_name, "photo.tga");
    // The path is joined with a DOS backslash even though the directory is a path of the host.
    EXPECT_EQ(file_commands.paths.load_path, dir.path().string() + "\\photo.tga");
    EXPECT_EQ(file_commands.paths.save_name, "");
    EXPECT_EQ(screen.status_titles, std::vector<std::string>{"Loading File"});
    ASSERT_FALSE(screen.status.lines.empty());
    EXPECT_EQ(screen.status.lines[0].text, "photo.tga: 6 x 4 ");
    // Compares indices with each other and not with fixed numbers, because the order of the
    // reduced palette is not the point here. Rows 2 and 3 are both blue and must share an index,
    // while red and green in row 0 must differ.
    EXPECT_EQ(vm_read_row(palette_image, 3)[0], vm_read_row(palette_image, 2)[5]);
    EXPECT_NE(vm_read_row(palette_image, 0)[0], vm_read_row(palette_image, 0)[5]);
}

TEST_F(FileCommandsTest, CancelledSelectorsChangeNothing)
{
    load("photo.tga");
    const FilePaths before = file_commands.paths;
    // A default FileRequest has an empty name, which the scripted selector takes as a cancel.
    screen.answers.push_back({});
    EXPECT_EQ(cmd_load_image(false), result_cancelled);
    screen.answers.push_back({});
    EXPECT_EQ(cmd_save_as(), result_cancelled);
    screen.answers.push_back({});
    EXPECT_EQ(cmd_load_palette(), result_cancelled);
    EXPECT_EQ(file_commands.paths.load_path, before.load_path);
    EXPECT_EQ(file_commands.paths.save_name, before.save_name);
    EXPECT_EQ(file_commands.paths.save_path, before.save_path);
    EXPECT_EQ(file_commands.paths.save_image_code, before.save_image_code);
    EXPECT_EQ(reduced, 1);
    EXPECT_TRUE(screen.errors.empty());
    // No name was accepted, so Save asks for one, and saves through it.
    answer("AFTER.PCX", save_pcx);
    EXPECT_EQ(cmd_save(), result_ok);
    EXPECT_EQ(screen.selections.back().title, "Save Image");
    EXPECT_TRUE(std::filesystem::exists(dir.file("AFTER.PCX")));
    EXPECT_TRUE(screen.errors.empty());
}

TEST_F(FileCommandsTest, FailedLoadKeepsThePreviousImageForReloadAndSave)
{
    // Each bad file shows its error once; the loaded image stays usable.
    testkit::write_file(dir.file("lying.tga"), true_color_targa(4000, 3000, 3, Bytes(300, 7), targa_bottom_up));
    // The 6 x 4 picture needs 72 bytes of pixels after its header, so 40 bytes end inside the
    // pixel data.
    Bytes truncated = targa_file(6, 4, three_colours(6, 4));
    truncated.resize(40);
    testkit::write_file(dir.file("short.tga"), truncated);
    Bytes mapped = targa_file(6, 4, three_colours(6, 4));
    // Byte 2 of a TARGA header is the image type. The rest of the file stays valid, so only the
    // type can be the reason for the refusal.
    mapped[2] = 1; // colour-mapped
    testkit::write_file(dir.file("mapped.tga"), mapped);
    testkit::write_file(dir.file("pic.bpx"), Bytes(100, 0));

    load("photo.tga");
    answer("KEEP.PCX", save_pcx);
    ASSERT_EQ(cmd_save_as(), result_ok);
    const FilePaths before = file_commands.paths;
    // The handle of the open source. If it is unchanged after a failed load, the previous file was
    // not closed and reopened.
    const int file_before = source_image.file;

    struct Case {
        const char* name;
        int type;
        int code;
    };
    // The last case is a good file with the wrong type: the type that was chosen decides how a
    // file is read, not its name or contents.
    const Case cases[] = {
        {"lying.tga", load_tga, result_invalid_image},   {"short.tga", load_tga, result_invalid_image},
        {"mapped.tga", load_tga, result_unsupported_type}, {"missing.tga", load_tga, result_cannot_open},
        {"pic.bpx", load_bpx, result_unknown_load_type},   {"photo.tga", load_tiff_rgb, result_unsupported_type},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen.errors.clear();
        load(c.name, c.type);
        // Comparing the whole list checks the code and also that it was shown exactly once.
        EXPECT_EQ(screen.errors, std::vector<int>{c.code});
        EXPECT_EQ(file_commands.paths.load_path, before.load_path);
        EXPECT_EQ(file_commands.paths.loaded_name, before.loaded_name);
        EXPECT_EQ(file_commands.paths.load_directory, before.load_directory);
        EXPECT_EQ(file_commands.paths.save_name, before.save_name);
        EXPECT_EQ(file_commands.paths.load_image_code, before.load_image_code);
        EXPECT_EQ(source_image.file, file_before);
        EXPECT_EQ(reduced, 1);
    }
    screen.errors.clear();
    const int shown = screen.shown;
    cmd_reload();
    EXPECT_EQ(screen.shown, shown + 1);
    // The loads before this passed no wish to keep the view, so the single kept view comes from
    // the reload.
    EXPECT_EQ(screen.kept_views, 1);
    EXPECT_EQ(screen.status_titles.back(), "Reloading photo.tga");
    // The file is removed first, so that finding it again proves that Save wrote it and did not
    // merely report success.
    std::filesystem::remove(dir.file("KEEP.PCX"));
    const std::size_t asked = screen.selections.size();
    EXPECT_EQ(cmd_save(), result_ok);
    EXPECT_EQ(screen.selections.size(), asked); // no name asked for
    EXPECT_TRUE(std::filesystem::exists(dir.file("KEEP.PCX")));
    EXPECT_TRUE(screen.errors.empty());
}

TEST_F(FileCommandsTest, AFailedReductionLeavesNoImageAndNoStores)
{
    load("photo.tga");
    // The source file itself is good, so the failure comes in the reduction, after the new source
    // has taken the place of the old one. That is why no image is left here, unlike after a load
    // that fails on its file.
    options.target_size = 0; // the engine refuses it
    screen.errors.clear();
    load("photo.tga");
    EXPECT_EQ(screen.errors, std::vector<int>{engine_bad_target});
    EXPECT_EQ(reduced, 0);
    EXPECT_EQ(palette_image.row_buffer, nullptr);
    EXPECT_EQ(source_image.file, -1);
    EXPECT_FALSE(engine.records_live);
    EXPECT_EQ(screen.open_windows, 0);
    EXPECT_EQ(cmd_save_as(), result_no_reduced_image);
    // A reload that fails the same way lets go of the image as well.
    options.target_size = 256;
    // Loads a good image again, so that the reload below has one to lose.
    load("photo.tga");
    ASSERT_EQ(reduced, 1);
    options.target_size = 0;
    screen.errors.clear();
    cmd_reload();
    EXPECT_EQ(screen.errors, std::vector<int>{engine_bad_target});
    EXPECT_EQ(reduced, 0);
    EXPECT_EQ(source_image.file, -1);
    EXPECT_EQ(palette_image.row_buffer, nullptr);
    EXPECT_EQ(screen.open_windows, 0);
    // Reload without a reduced image is Load image.
    options.target_size = 256;
    // With no reduced image the reload has to ask for a file, so it needs an answer in the queue.
    answer("photo.tga");
    cmd_reload();
    EXPECT_EQ(reduced, 1);
    EXPECT_EQ(screen.selections.back().title, "Load Image");
}

TEST_F(FileCommandsTest, SaveAsOffersTheDefaultNameAndAsksBeforeReplacing)
{
    load("photo.tga");
    // The file on disk has a lower-case name and the answers use upper case. The question about
    // replacing shows that the two are taken as the same file.
    testkit::write_text(dir.file("photo.gif"), "old");
    answer("PHOTO.GIF", save_gif);
    screen.proceed = false;
    EXPECT_EQ(cmd_save_as(), result_cancelled);
    EXPECT_EQ(screen.selections.back().offered.name, "photo.pcx");
    EXPECT_EQ(screen.selections.back().title, "Save Image");
    EXPECT_EQ(screen.confirms, 1);
    EXPECT_EQ(testkit::read_file(dir.file("photo.gif")), Bytes({'o', 'l', 'd'}));

    // The upper-case name replaces the file that loading would open.
    screen.proceed = true;
    answer("PHOTO.GIF", save_gif);
    EXPECT_EQ(cmd_save_as(), result_ok);
    EXPECT_EQ(changed, 0);
    // There is no second file PHOTO.GIF beside photo.gif, and no temporary file is left over from
    // the save.
    EXPECT_EQ(names(), (std::vector<std::string>{"photo.gif", "photo.tga"}));
    EXPECT_EQ(testkit::read_file(dir.file("photo.gif"))[0], 'G');
    EXPECT_EQ(screen.status_titles.back(), "Saving File");
    // The character in brackets is an arrow in the fonts' codes and follows the rotation: 18h
    // points up and 1Bh, with rotate_type 3 below, points left.
    EXPECT_EQ(screen.status.lines.back().text, " Saving PHOTO.GIF (\x18) ");

    // Save writes the same path again without the question.
    options.rotate_type = 3;
    EXPECT_EQ(cmd_save(), result_ok);
    // The two questions are the refused one and the accepted one above. Save itself added none.
    EXPECT_EQ(screen.confirms, 2);
    EXPECT_EQ(screen.status.lines.back().text, " Saving PHOTO.GIF (\x1b) ");
}

TEST_F(FileCommandsTest, SavingOverTheSourceKeepsItsRowsReadable)
{
    // Without the EMS switch the rows are read from the open file on every pass.
    program.use_ems = 0;
    // An unusual mode, set before the load, so that the check below can tell whether the replaced
    // file takes over the permissions of the old one.
    ASSERT_EQ(chmod(dir.file("photo.tga").c_str(), 0640), 0);
    load("photo.tga");
    ASSERT_EQ(source_image.rows_cached, 0);
    // Copies the 6 indices of the top row, as the store's row buffer does not outlast the save and
    // the reload.
    const std::vector<std::uint8_t> before(vm_read_row(palette_image, 0), vm_read_row(palette_image, 0) + 6);
    answer("photo.tga", save_targa16);
    ASSERT_EQ(cmd_save_as(), result_ok);
    struct stat info {};
    ASSERT_EQ(stat(dir.file("photo.tga").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Byte 16 of a TARGA header is the number of bits per pixel. The source had 24, so 16 means
    // that the saved file now stands under this name.
    EXPECT_EQ(testkit::read_file(dir.file("photo.tga"))[16], 16); // replaced
    cmd_reload();
    EXPECT_TRUE(screen.errors.empty());
    // The name leads to the 16-bit file by now, yet the reload must still find its source rows and
    // arrive at the same indices.
    EXPECT_EQ(std::vector<std::uint8_t>(vm_read_row(palette_image, 0), vm_read_row(palette_image, 0) + 6), before);
}

TEST_F(FileCommandsTest, FailedSavesLeaveTheOldFileByteForByte)
{
    load("photo.tga");
    const Bytes old(5000, 0x5A);
    testkit::write_file(dir.file("full.tga"), old);
    testkit::write_file(dir.file("locked.tga"), old);
    ASSERT_EQ(chmod(dir.file("locked.tga").c_str(), 0444), 0);

    answer("locked.tga", save_targa24);
    EXPECT_EQ(cmd_save_as(), result_cannot_open);
    EXPECT_EQ(screen.errors, std::vector<int>{result_cannot_open});
    EXPECT_EQ(testkit::read_file(dir.file("locked.tga")), old);

    // A file-size limit stands for a full disk: the write fails part way.
    options.save_type = 1; // 640 x 480 x 3 bytes do not fit
    screen.errors.clear();
    answer("full.tga", save_targa24);
    int result = 0;
    {
        // The limit lasts only for this block. It has to be lifted before the checks, and before
        // anything else writes a file.
        const testkit::FileSizeLimit full(40);
        result = cmd_save_as();
    }
    EXPECT_EQ(result, result_io_error);
    EXPECT_EQ(screen.errors, std::vector<int>{result_io_error});
    EXPECT_EQ(testkit::read_file(dir.file("full.tga")), old);
    // The half-written output must be gone too: only the three files from before the saves remain.
    EXPECT_EQ(names(), (std::vector<std::string>{"full.tga", "locked.tga", "photo.tga"}));
    // No save succeeded, so the image still counts as changed.
    EXPECT_EQ(changed, 1);
}

TEST_F(FileCommandsTest, SpotAreasDecideWhatIsSaved)
{
    load("photo.tga");
    // Three columns by two rows from column 3 of row 0, which is exactly the green quadrant. As
    // the area has one colour, the order of the saved rows does not matter to the check of the
    // first pixel.
    engine.spots.spot_areas[0] = SpotArea{3, 0, 3, 2};
    engine.spots.spot_area_count = 1;
    answer("AREA.TGA", save_targa24);
    ASSERT_EQ(cmd_save_as(), result_ok);
    Bytes area = testkit::read_file(dir.file("AREA.TGA"));
    // TARGA stores the width in bytes 12 and 13 and the height in 14 and 15, low byte first.
    EXPECT_EQ(area[12] | area[13] << 8, 3);
    EXPECT_EQ(area[14] | area[15] << 8, 2);
    // The pixels start after the 18 bytes of the header and 23 more bytes. Green 255 comes back as
    // 248 because 5 bits hold 31 at most, and 31 * 8 = 248.
    const std::size_t first = 18 + 23;
    EXPECT_EQ(Bytes(area.begin() + first, area.begin() + first + 3), (Bytes{0, 248, 0})); // 5 bits a channel

    engine.spots.spot_areas[1] = SpotArea{0, 0, 1, 1};
    engine.spots.spot_area_count = 2;
    // Both save commands must refuse before they open the selector, so the number of selections
    // may not grow.
    const std::size_t asked = screen.selections.size();
    EXPECT_EQ(cmd_save_as(), result_several_spot_areas);
    EXPECT_EQ(cmd_save(), result_several_spot_areas);
    EXPECT_EQ(screen.selections.size(), asked);
    EXPECT_EQ(screen.errors, (std::vector<int>{result_several_spot_areas, result_several_spot_areas}));
}

// A 4 x 2 board of one colour.
class FlatBoard final : public BufferImage {
public:
    int buffer_width() const override { return 4; }
    int buffer_height() const override { return 2; }
    int buffer_pixel_format() const override { return buffer_pixels_24; }
    bool read_buffer_row(int, std::uint8_t* destination) override
    {
        // One row is 4 pixels of 3 bytes, 12 in all. The row number is not used, since the rows
        // are all alike.
        std::fill(destination, destination + 12, std::uint8_t{9});
        return true;
    }
};

TEST_F(FileCommandsTest, SaveBufferClearsTheSaveName)
{
    FlatBoard board;
    file_commands.board = &board;
    load("photo.tga");
    answer("A.PCX", save_pcx);
    // This save gives Save a name to use. Without it, the question at the end would not show that
    // saving the buffer took the name away.
    ASSERT_EQ(cmd_save_as(), result_ok);
    answer("BOARD.TGA", buffer_targa24);
    EXPECT_EQ(cmd_save_buffer(), result_ok);
    EXPECT_EQ(screen.selections.back().title, "Save Buffer");
    EXPECT_EQ(screen.selections.back().offered.name, "");
    EXPECT_EQ(screen.status.lines.back().text, " Saving BOARD.TGA ");
    // 18 + 23 bytes before the pixels and 24 bytes of pixels make 65.
    EXPECT_EQ(testkit::read_file(dir.file("BOARD.TGA")).size(), 18u + 23u + 4 * 2 * 3);
    EXPECT_EQ(changed, 0);
    screen.answers.push_back({});
    EXPECT_EQ(cmd_save(), result_cancelled); // it asks for a name
    EXPECT_EQ(screen.selections.back().title, "Save Image");

    // The board loads as the image to reduce.
    ASSERT_EQ(load_source(load_frame_buffer, false), result_ok);
    EXPECT_EQ(screen.status_titles.back(), "Loading Buffer");
    // The photo is 6 wide and the board 4, so this tells that the source really is the board.
    EXPECT_EQ(source_image.width(), 4);
}

TEST_F(FileCommandsTest, LoadPaletteReadsEachPaletteTypeAndRefusesVmg)
{
    load("photo.tga");
    Palette palette{};
    file_commands.palette_loaded = &palette;
    struct Case {
        const char* name;
        int save_code, palette_code;
    };
    // Each round saves the reduced image in a format and then reads the palette back from that
    // same file, so each save type is paired with its palette type.
    const Case cases[] = {{"P.PCX", save_pcx, palette_pcx},
                          {"P.TIF", save_tiff, palette_tiff},
                          {"P.GIF", save_gif, palette_gif},
                          {"P.PIC", save_pic, palette_pic},
                          {"P.PNG", save_png, palette_png}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.name, c.save_code);
        ASSERT_EQ(cmd_save_as(), result_ok);
        // Emptied before each load, because the palette left by the previous round would otherwise
        // pass the comparison even if nothing was read.
        palette = Palette{};
        answer(c.name, c.palette_code);
        EXPECT_EQ(cmd_load_palette(), result_ok);
        EXPECT_EQ(screen.selections.back().title, "Load Palette");
        EXPECT_EQ(file_commands.paths.palette_name, c.name);
        EXPECT_EQ(palette, current_palette);
    }
    // No file of this name is written, so the result has to come from the type and not from
    // opening the file.
    answer("P.VMG", palette_vmg);
    EXPECT_EQ(cmd_load_palette(), result_not_supported);
    EXPECT_TRUE(screen.errors.empty()); // the caller reports it
}

TEST_F(FileCommandsTest, PreviewPutsTheOptionsBack)
{
    // The three values differ from each other and are set on purpose, so that a preview which
    // leaves its own settings behind fails the comparison at the end.
    options.method = 1;
    options.dither = 2;
    options.target_size = 200;
    const OptionSet before = options;
    answer("photo.tga");
    cmd_preview_image();
    EXPECT_EQ(screen.selections.back().title, "Preview Image");
    EXPECT_EQ(reduced, 1);
    EXPECT_EQ(options, before);
}

TEST_F(FileCommandsTest, CompressedFilesAreUncompressedWithProgress)
{
    // One run packet per row of the 6 x 4 picture, bottom row first.
    Bytes packets;
    // In a TARGA packet byte the top bit marks a run and the low seven bits hold the count less
    // one: 0x85 is 5 + 1 = 6 pixels, one full row. The blue, green and red of the run follow, with
    // blue at 0, 60, 120 and 180.
    for (int row = 0; row < 4; ++row)
        packets.insert(packets.end(), {0x85, static_cast<std::uint8_t>(row * 60), 0, 0});
    testkit::write_file(dir.file("RUNS.TGA"), true_color_targa(6, 4, 3, packets, targa_bottom_up, targa_true_color_rle));
    load("RUNS.TGA");
    ASSERT_TRUE(screen.errors.empty());
    const std::vector<std::string> texts = screen.status.texts();
    // More lines may follow as the work goes on. Only the first four are fixed, and the assertion
    // keeps the indexing below within the list.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "RUNS.TGA: 6 x 4 (RLE)");
    EXPECT_EQ(texts[1], "Reading file into memory...");
    EXPECT_EQ(texts[2], "Uncompressing image...");
    EXPECT_EQ(texts[3], "0% complete");
    EXPECT_EQ(source_image.packed.row_buffer, nullptr); // the packet cache is gone after decoding
}

// The status windows draw a name in the fonts' codes, as the file selector
// does: é of a UTF-8 name is 82h, a byte that is no UTF-8 "?". The files keep
// their names' bytes.
TEST_F(FileCommandsTest, StatusTextsDrawNamesInTheFontsCodes)
{
    // The board is needed by cmd_save_buffer below, which saves it and not the loaded picture.
    FlatBoard board;
    file_commands.board = &board;
    struct Case {
        const char* load_name; // on disk
        const char* save_name;
        const char* shown_load;
        const char* shown_save;
    };
    const Case cases[] = {
        {"caf\xC3\xA9.tga", "caf\xC3\xA9.pcx", "caf\x82.tga", "caf\x82.pcx"}, // UTF-8
        {"caf\xE9.tga", "caf\xE9.pcx", "caf?.tga", "caf?.pcx"},             // Latin-1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown_load);
        testkit::write_file(dir.file(c.load_name), targa_file(6, 4, three_colours(6, 4)));
        load(c.load_name);
        ASSERT_TRUE(screen.errors.empty());
        EXPECT_EQ(screen.status.lines.front().text, std::string(c.shown_load) + ": 6 x 4 ");
        // The stored name keeps the bytes of the file on disk. Only the drawn text is converted,
        // otherwise a reload or a save could not find the file again.
        EXPECT_EQ(file_commands.paths.loaded_name, c.load_name);
        cmd_reload();
        EXPECT_EQ(screen.status_titles.back(), std::string("Reloading ") + c.shown_load);
        answer(c.save_name, save_pcx);
        ASSERT_EQ(cmd_save_as(), result_ok);
        EXPECT_EQ(screen.status.lines.back().text, std::string(" Saving ") + c.shown_save + " (\x18) ");
        EXPECT_TRUE(std::filesystem::exists(dir.file(c.save_name)));
        // Uses the name that was just saved, so the file exists and the save has to replace it.
        // The size of 65 bytes below shows that the board has taken the place of the PCX file.
        answer(c.save_name, buffer_targa24);
        screen.proceed = true;
        ASSERT_EQ(cmd_save_buffer(), result_ok);
        EXPECT_EQ(screen.status.lines.back().text, std::string(" Saving ") + c.shown_save + " ");
        EXPECT_EQ(testkit::read_file(dir.file(c.save_name)).size(), 18u + 23u + 4 * 2 * 3);
        // The next round reads the first line, which would otherwise still be the one from this
        // round's load.
        screen.status.lines.clear();
    }
}

} // namespace
