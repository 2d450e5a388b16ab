// nuvek run headless on scripts that choose every file through the file
// selector by keys: each kind of true-colour file loads, every save type is
// written with each rotation and both save sizes and read back by the peer
// programs, failed loads keep the image, failed saves keep the old file.
#include "tests/app_files/selector_runs.h"

#include "formats/png.h"
#include "formats/targa.h"
#include "platform/dos_files.h"
#include "tests/formats/peer_images.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Ends the About window first.
const std::string start = "key Enter\n";
// Goes at the end of each script, after the last save, so that the program ends by itself and the
// files can be read.
const std::string quit = "key Ctrl-X\n";

// An 8 x 6 picture of four quadrants and one white pixel: any turn or
// mirror shows. Channels are multiples of 8, so 15-bit colour keeps them.
RgbPicture quadrants()
{
    // The pixels go in row by row from the top, left to right, the order in which targa_of and
    // rotated later fetch them by x and y. The white pixel at (1, 1) sits off-centre in the red
    // quadrant, so that no turn of the picture puts it back in the same place.
    RgbPicture picture{8, 6, {}};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            picture.pixels.push_back(x == 1 && y == 1 ? RgbTriple{248, 248, 248}
                                     : y < 3          ? (x < 4 ? RgbTriple{248, 0, 0} : RgbTriple{0, 248, 0})
                                                      : (x < 4 ? RgbTriple{0, 0, 248} : RgbTriple{128, 64, 248}));
    return picture;
}

// A true-colour TARGA file of the picture: depth 16, 24 or 32, plain or
// run-length encoded (a run for each row's repeats), top row first or last.
Bytes targa_of(const RgbPicture& picture, int depth, bool compressed, bool top_down)
{
    // Builds the file in memory, so that tests can also cut it short or change single header bytes
    // before writing it. Fields not set here keep the defaults of TargaHeader.
    TargaHeader header;
    header.image_type = compressed ? targa_true_color_rle : targa_true_color;
    header.width = static_cast<std::uint16_t>(picture.width);
    header.height = static_cast<std::uint16_t>(picture.height);
    header.pixel_depth = static_cast<std::uint8_t>(depth);
    // Bit 0x20 says that the top row comes first. It must agree with the row order chosen in the
    // loop below, or the reader would show the picture upside down.
    header.descriptor = top_down ? 0x20 : 0;
    ByteWriter writer;
    write_targa_header_fields(writer, header);
    auto pixel = [&](const RgbTriple& p) {
        // Five bits a channel, red highest: each channel loses its low three bits, which are zero
        // in quadrants(). The pixel (128, 64, 248) becomes 16, 8 and 31, which pack to 0x411F.
        if (depth == 16) {
            writer.u16(static_cast<std::uint16_t>((p.red >> 3) << 10 | (p.green >> 3) << 5 | (p.blue >> 3)));
            return;
        }
        // TARGA stores blue first. At depth 32 a fourth byte of zero follows, and the descriptor
        // likewise declares no alpha bits.
        writer.u8(p.blue);
        writer.u8(p.green);
        writer.u8(p.red);
        if (depth == 32)
            writer.u8(0);
    };
    for (int i = 0; i < picture.height; ++i) {
        // For a file with its last row first, i = 0 takes row 5 of a picture 6 high, and i = 5
        // takes row 0.
        const int y = top_down ? i : picture.height - 1 - i;
        if (!compressed) {
            for (int x = 0; x < picture.width; ++x)
                pixel(picture.at(x, y));
            continue;
        }
        // The loop has no step of its own: x moves on by the length of the run just written, which
        // is at least 1. Runs stop at the end of the row. Row 1 of quadrants() gives runs of 1, 1,
        // 2 and 4, with packet bytes 0x80, 0x80, 0x81 and 0x83.
        for (int x = 0; x < picture.width;) {
            int run = 1;
            while (x + run < picture.width && picture.at(x + run, y) == picture.at(x, y))
                ++run;
            // The top bit marks a run and the other seven hold its length less one, so a run must
            // not pass 128 pixels. Long runs are not split here; the compressed pictures in these
            // tests are 8 wide.
            writer.u8(static_cast<std::uint8_t>(0x80 | (run - 1)));
            pixel(picture.at(x, y));
            x += run;
        }
    }
    return writer.data();
}

// The expected result of a rotation, worked out apart from the program: 0 none, 1 a quarter turn
// clockwise, 2 a half turn, 3 a quarter turn anticlockwise.
RgbPicture rotated(const RgbPicture& picture, int rotate_type)
{
    if (rotate_type == 0)
        return picture;
    // Quarter turns swap width and height, so an 8 x 6 picture becomes 6 x 8.
    const bool quarter = rotate_type != 2;
    RgbPicture result{quarter ? picture.height : picture.width, quarter ? picture.width : picture.height, {}};
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x) {
            // Each case asks which source pixel lands on (x, y) of the result. The white pixel at
            // (1, 1) of the 8 x 6 picture ends at (4, 1) for type 1, at (6, 4) for type 2 and at
            // (1, 6) for type 3.
            switch (rotate_type) {
            case 1: result.pixels.push_back(picture.at(y, picture.height - 1 - x)); break; // clockwise
            case 2: result.pixels.push_back(picture.at(picture.width - 1 - x, picture.height - 1 - y)); break;
            default: result.pixels.push_back(picture.at(picture.width - 1 - y, x)); break;
            }
        }
    return result;
}

// The saved file as the peers see it: ImageMagick for most, Ghostscript for
// EPS, convimg to TARGA first for PIC and VMG, which no peer reads.
RgbPicture read_back(const testkit::TempDir& dir, const std::string& name)
{
    const std::string path = dir.file(name);
    // The comparisons below are in capitals, so names must be given that way, with an extension.
    const std::string extension = name.substr(name.rfind('.') + 1);
    if (extension == "EPS") {
        // At 72 dots an inch one point becomes one pixel, and cropping to the bounding box leaves
        // out the rest of the page, so the result can be compared with the picture by size. If the
        // peer fails, an empty picture is returned and the caller's checks on size or equality
        // fail.
        if (!run_peer("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile='" + path
                      + ".ppm' '" + path + "'"))
            return {};
        return read_ppm(path + ".ppm");
    }
    if (extension == "PIC" || extension == "VMG") {
        // S04.PIC is copied to S04_PIC.PIC and converted to S04_PIC.TGA. With the extension inside
        // the name, the TARGA file can't collide with a saved file of the same stem. Earlier
        // rounds leave their copy behind, hence the overwriting.
        const std::string copy = name.substr(0, name.rfind('.')) + "_" + extension + "." + extension;
        std::filesystem::copy_file(path, dir.file(copy), std::filesystem::copy_options::overwrite_existing);
        // Runs inside the directory because the converter is given a bare name and its output is
        // looked for there.
        if (!run_peer("cd '" + dir.path().string() + "' && '" + testkit::program_path("convimg") + "' /24 '" + copy
                      + "'"))
            return {};
        return peer_to_ppm(dir.file(copy.substr(0, copy.rfind('.')) + ".TGA"), path + ".ppm");
    }
    return peer_to_ppm(path, path + ".ppm");
}

int difference(const RgbTriple& a, const RgbTriple& b)
{
    // The largest distance in one channel, not a sum, so a tolerance of 7 allows 7 in all three
    // channels at once. The subtraction is done in int and may go below zero before abs.
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

struct SaveType {
    const char* name;    // what the script types
    bool true_colour;    // blank pixels are black
    int tolerance;       // Ghostscript may move a channel by a step or two; 5-bit
                         // channels read back as 255 where the palette held 248
};

const SaveType save_types[] = {
    {"S00.PCX", false, 0}, {"S01.TIF", false, 0}, {"S02.TIF", true, 0},  {"S03.GIF", false, 0},
    {"S04.PIC", false, 0}, {"S05.VMG", false, 0}, {"S06.TGA", false, 0}, {"S07.TGA", false, 0},
    {"S08.TGA", true, 7},  {"S09.TGA", true, 7},  {"S10.TGA", true, 0},  {"S11.TGA", true, 0},
    {"S12.TGA", true, 0},  {"S13.TGA", true, 0},  {"S14.EPS", true, 2},  {"S15.PNG", false, 0},
};

class NuvekFiles : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running at all, since nearly all files are read back
    // through ImageMagick.
    void SetUp() override
    {
        if (!testkit::have_program("convert"))
            GTEST_SKIP() << "ImageMagick missing";
    }
    // Googletest makes a new fixture for each test, so tests don't share files. Rounds within one
    // test do share them, and must clear or replace what they wrote.
    testkit::TempDir dir;
};

// All seven pictures go through a single run, so a load must also replace the picture loaded
// before it. Each is saved under its own stem as PCX, and an exact match shows that neither row
// order, depth nor packing changed a pixel.
TEST_F(NuvekFiles, EveryTrueColourKindLoadsThroughTheSelector)
{
    const RgbPicture picture = quadrants();
    struct Kind {
        const char* name;
        int depth;
        bool compressed, top_down;
    };
    // A names are plain and B names run-length encoded; both groups contain files with the top row
    // first and files with it last.
    const Kind kinds[] = {{"A16.TGA", 16, false, false}, {"A24.TGA", 24, false, false}, {"A32.TGA", 32, false, true},
                          {"B16.TGA", 16, true, false},  {"B24.TGA", 24, true, true},   {"B32.TGA", 32, true, false}};
    configure(dir, 0, 0);
    std::string script = start;
    for (const Kind& kind : kinds) {
        testkit::write_file(dir.file(kind.name), targa_of(picture, kind.depth, kind.compressed, kind.top_down));
        script += choose("Alt-L", true, 0, kind.name);
        // The default save name is the loaded one with the type's extension.
        script += "key Alt-S\nkey Enter\n";
    }
    // The TIFF input comes from ImageMagick rather than from the project's own writer, so the
    // loader is tested against a foreign file.
    write_ppm(dir.file("rgb.ppm"), picture);
    ASSERT_TRUE(run_peer("convert '" + dir.file("rgb.ppm") + "' -compress none '" + dir.file("C24.TIF") + "'"));
    script += choose("Alt-L", true, 4, "C24.TIF");
    script += "key Alt-S\nkey Enter\n" + quit;

    const NuvekRun run = run_nuvek(dir, script);
    ASSERT_FALSE(has_error(run)) << trace_text(run);
    for (const char* name : {"A16", "A24", "A32", "B16", "B24", "B32", "C24"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_back(dir, std::string(name) + ".PCX"), picture);
    }
}

// A name spelled in UTF-8 and one in Latin-1 (which the selector draws with
// a "?"): each is chosen in the list, loads from its own file and gives the
// default save name with its own bytes.
TEST_F(NuvekFiles, NamesThatAreNotAsciiLoadAndSaveThroughTheSelector)
{
    const RgbPicture picture = quadrants();
    configure(dir, 0, 0);
    // Listed as .., caf\xC3\xA9.tga, caf\xE9.tga.
    testkit::write_file(dir.file("caf\xC3\xA9.tga"), targa_of(picture, 24, false, false));
    testkit::write_file(dir.file("caf\xE9.tga"), targa_of(picture, 16, true, false));
    const std::string script = start + "key Alt-L\nkey Down Enter Enter\nkey Alt-S\nkey Enter\n"
        + "key Alt-L\nkey Down Down Enter Enter\nkey Alt-S\nkey Enter\n" + quit;
    const NuvekRun run = run_nuvek(dir, script);
    ASSERT_FALSE(has_error(run)) << trace_text(run);
    EXPECT_EQ(read_back(dir, "caf\xC3\xA9.pcx"), picture);
    EXPECT_EQ(read_back(dir, "caf\xE9.pcx"), picture);
}

TEST_F(NuvekFiles, EverySaveTypeWithEachRotationAndBothSizes)
{
    const RgbPicture picture = quadrants();
    testkit::write_file(dir.file("PHOTO.TGA"), targa_of(picture, 24, false, false));
    for (int save_type = 0; save_type < 2; ++save_type)
        for (int rotate = 0; rotate < 4; ++rotate) {
            SCOPED_TRACE("save type " + std::to_string(save_type) + ", rotation " + std::to_string(rotate));
            configure(dir, save_type, rotate);
            std::string script = start + choose("Alt-L", true, 0, "PHOTO.TGA");
            for (int code = 0; code < static_cast<int>(std::size(save_types)); ++code)
                script += choose("Alt-S", false, code == 0 ? 0 : 1, save_types[code].name);
            const NuvekRun run = run_nuvek(dir, script + quit);
            ASSERT_FALSE(has_error(run)) << trace_text(run);

            const RgbPicture area = rotated(picture, rotate);
            const int file_width = save_type == 1 ? 640 : area.width;
            const int file_height = save_type == 1 ? 480 : area.height;
            const int left = (file_width - area.width) / 2, top = (file_height - area.height) / 2;
            for (const SaveType& type : save_types) {
                SCOPED_TRACE(type.name);
                const RgbPicture back = read_back(dir, type.name);
                ASSERT_EQ(back.width, file_width);
                ASSERT_EQ(back.height, file_height);
                int worst = 0;
                for (int y = 0; y < area.height; ++y)
                    for (int x = 0; x < area.width; ++x)
                        worst = std::max(worst, difference(back.at(left + x, top + y), area.at(x, y)));
                EXPECT_LE(worst, type.tolerance);
                if (save_type == 1) {
                    // Blank margins: colour 0 of the palette, or black in true colour.
                    const RgbTriple blank = back.at(0, 0);
                    if (type.true_colour) {
                        EXPECT_LE(difference(blank, RgbTriple{}), type.tolerance);
                    }
                    EXPECT_LE(difference(back.at(file_width - 1, file_height - 1), blank), type.tolerance);
                }
                std::filesystem::remove(dir.file(type.name));
            }
        }
}

TEST_F(NuvekFiles, PreviewThenReloadWithTheOptionsInForce)
{
    // The preview maps to its fixed palette; Reload reduces the same picture
    // again with the configured options, which keep its four colours.
    const RgbPicture picture = quadrants();
    testkit::write_file(dir.file("PHOTO.TGA"), targa_of(picture, 24, false, false));
    configure(dir, 0, 0);
    const std::string script = start + choose("Alt-F9", true, 0, "PHOTO.TGA") + choose("Alt-S", false, 0, "P.PCX")
        + "key Ctrl-L\n" + choose("Alt-S", false, 0, "R.PCX") + quit;
    const NuvekRun run = run_nuvek(dir, script);
    ASSERT_FALSE(has_error(run)) << trace_text(run);
    // The whole trace is compared, so an extra command or an error window fails the test as well
    // as a missing one.
    const std::vector<std::string> expected = {"command: Preview image", "command: Save as", "command: Reload current",
                                               "command: Save as"};
    EXPECT_EQ(run.trace, expected) << trace_text(run);
    EXPECT_NE(read_back(dir, "P.PCX"), picture);
    EXPECT_EQ(read_back(dir, "R.PCX"), picture);
}

TEST_F(NuvekFiles, FailedLoadsKeepTheImageForReloadAndSave)
{
    const RgbPicture picture = quadrants();
    testkit::write_file(dir.file("GOOD.TGA"), targa_of(picture, 24, false, false));
    Bytes truncated = targa_of(picture, 24, false, false);
    // The full file has 18 header bytes and 8 x 6 x 3 = 144 of pixels. Cut to 60, it keeps 42
    // bytes of pixels, one row of 24 and part of the second.
    truncated.resize(60);
    testkit::write_file(dir.file("SHORT.TGA"), truncated);
    Bytes lying = targa_of(picture, 24, false, false);
    // Byte 12 is the low half of the width. A row would now need 192 bytes, more than the 144 in
    // the file.
    lying[12] = 0x40; // 64 pixels wide, and no rows for it
    testkit::write_file(dir.file("LYING.TGA"), lying);
    Bytes mapped = targa_of(picture, 24, false, false);
    // Byte 2 is the image type, and 1 means colour-mapped, while the rest of the header still
    // describes 24-bit true colour. This is refused with another code than the two files short of
    // data.
    mapped[2] = 1;
    testkit::write_file(dir.file("MAPPED.TGA"), mapped);
    configure(dir, 0, 0);

    std::string script = start + choose("Alt-L", true, 0, "GOOD.TGA") + choose("Alt-S", false, 0, "KEEP.PCX");
    for (const char* bad : {"SHORT.TGA", "LYING.TGA", "MAPPED.TGA"})
        script += choose("Alt-L", true, 0, bad) + "key Enter\n"; // the error window's OK
    script += "key Ctrl-L\nkey Ctrl-S\n" + quit; // Reload, then Save
    std::filesystem::remove(dir.file("KEEP.PCX"));
    const NuvekRun run = run_nuvek(dir, script);
    // Reload comes after three failed loads and shows no error window, so it must go back to
    // GOOD.TGA and not to the name tried last.
    const std::vector<std::string> expected = {
        "command: Load image", "command: Save as",      "command: Load image", "error window: -10",
        "command: Load image", "error window: -10",     "command: Load image", "error window: -5",
        "command: Reload current", "command: Save",
    };
    EXPECT_EQ(run.trace, expected) << trace_text(run);
    EXPECT_EQ(read_back(dir, "KEEP.PCX"), picture);
}

// Save as cancelled leaves no name behind: Save, and Exit's Yes, ask for one
// and save through it.
TEST_F(NuvekFiles, CancelledSaveAsLeavesSaveAskingForAName)
{
    struct CancelCase {
        const char* what;
        std::string after; // keys after the cancelled Save as
        std::vector<std::string> trace;
    };
    const CancelCase cases[] = {
        {"Save", choose("Ctrl-S", false, 0, "NAMED.PCX") + quit,
         {"command: Load image", "command: Save as", "command: Save"}},
        {"Exit, Yes", choose("Alt-X Y", false, 0, "NAMED.PCX"),
         {"command: Load image", "command: Save as", "command: Exit", "command: Exit: Yes", "command: Save"}},
    };
    const RgbPicture picture = quadrants();
    testkit::write_file(dir.file("GOOD.TGA"), targa_of(picture, 24, false, false));
    configure(dir, 0, 0);
    for (const CancelCase& c : cases) {
        std::filesystem::remove(dir.file("NAMED.PCX"));
        const NuvekRun run = run_nuvek(dir, start + choose("Alt-L", true, 0, "GOOD.TGA") + "key Alt-S Esc\n" + c.after);
        EXPECT_EQ(run.trace, c.trace) << c.what << "\n" << trace_text(run);
        EXPECT_EQ(run.result.status, 0) << c.what;
        EXPECT_NE(run.result.output.find("Have a pleasant day."), std::string::npos) << c.what;
        EXPECT_EQ(read_back(dir, "NAMED.PCX"), picture) << c.what;
    }
}

TEST_F(NuvekFiles, FullDiskAndReadOnlyTargetsKeepTheOldFile)
{
    testkit::write_file(dir.file("PHOTO.TGA"), targa_of(quadrants(), 24, false, false));
    // Not a picture, just bytes that no save would produce, so any write into the old files shows
    // in the comparison. At 20000 bytes they stay below the file size limit set for the run.
    const Bytes old(20000, 0x33);
    testkit::write_file(dir.file("FULL.TGA"), old);
    testkit::write_file(dir.file("LOCKED.TGA"), old);
    ASSERT_EQ(chmod(dir.file("LOCKED.TGA").c_str(), 0444), 0);
    configure(dir, 1, 0); // 640 x 480 files: larger than the limit below
    // Proceed answers the overwrite question, OK the error window.
    const std::string script = start + choose("Alt-L", true, 0, "PHOTO.TGA") + choose("Alt-S", false, 10, "FULL.TGA")
        + "key Enter\nkey Enter\n" + choose("Alt-S", false, 0, "LOCKED.TGA") + "key Enter\nkey Enter\n" + quit;
    // The limit has to be set in the same shell that starts the program, so this test builds its
    // own command line. The script stands in single quotes and must not contain one. Error output
    // is merged in, because the trace is searched in the captured text.
    const testkit::RunResult limited = testkit::run_shell(
        "cd '" + dir.path().string() + "' && printf '%s' '" + script + "' > run.script && ulimit -f 40 && "
        + "NUVEK_HEADLESS=1 NUVEK_TRACE=1 NUVEK_SCRIPT=run.script NUVEKCFG=. '" + testkit::program_path("nuvek")
        + "' 2>&1");
    EXPECT_NE(limited.output.find("error window: -4"), std::string::npos) << limited.output;
    EXPECT_NE(limited.output.find("error window: -3"), std::string::npos) << limited.output;
    EXPECT_EQ(testkit::read_file(dir.file("FULL.TGA")), old);
    EXPECT_EQ(testkit::read_file(dir.file("LOCKED.TGA")), old);
    // A failed save must also clear away its temporary file, not just spare the target.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".nvtmp"), std::string::npos) << entry.path();
}

// Blocks of 250 x 250 pixels in eight colours over 6000 x 4000.
Bytes large_photograph()
{
    const int width = 6000, height = 4000;
    static const RgbTriple colours[] = {{248, 0, 0},   {0, 248, 0},     {0, 0, 248},   {248, 248, 0},
                                        {0, 248, 248}, {248, 0, 248},   {128, 64, 32}, {248, 248, 248}};
    TargaHeader header;
    header.image_type = targa_true_color;
    header.width = static_cast<std::uint16_t>(width);
    header.height = static_cast<std::uint16_t>(height);
    header.pixel_depth = 24;
    header.descriptor = 0x20;
    ByteWriter writer;
    write_targa_header_fields(writer, header);
    Bytes file = writer.data();
    // The pixels take 72,000,000 bytes; reserving them at once avoids repeated growing and
    // copying.
    file.reserve(file.size() + std::size_t{width} * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The colour index grows by one from block to block both across and down, so
            // neighbouring blocks differ and a shifted row or column of blocks is noticed.
            const RgbTriple& c = colours[(x / 250 + y / 250) % 8];
            file.push_back(c.blue);
            file.push_back(c.green);
            file.push_back(c.red);
        }
    return file;
}

// The same load, scrolling and save must give the same picture however the memory is provided. The
// three cases share BIG.TGA and the tmp directory, which must be empty again after each.
TEST_F(NuvekFiles, LargePhotographWithAndWithoutEmsAndThroughSwapFiles)
{
    testkit::write_file(dir.file("BIG.TGA"), large_photograph());
    std::filesystem::create_directory(dir.file("tmp"));
    struct Case {
        const char* what;
        int use_ems;
        std::map<std::string, std::string> environment;
    };
    // The last case leaves 6M of memory for a picture of 72 million bytes of pixels, so most of it
    // has to be kept elsewhere.
    const Case cases[] = {
        {"EMS on", 1, {}},
        {"EMS off", 0, {}},
        {"small memory", 1, {{"NUVEK_MEMORY", "6M"}, {"NUVEK_EMS_PAGES", "128"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigRecord record = standard_config(8);
        record.set_word(config_use_ems_offset, static_cast<std::int16_t>(c.use_ems));
        write_config_file(dir, record);
        std::map<std::string, std::string> environment = c.environment;
        // Sends temporary files to a directory of their own, where anything left over is easy to
        // find.
        environment["TMPDIR"] = dir.file("tmp");
        // Load, scroll down and right by screens, save the whole picture.
        const std::string script = start + choose("Alt-L", true, 0, "BIG.TGA")
            + "key PgDn\nkey PgDn\nkey Shift-Right\nkey Shift-Right\nkey End\n"
            + choose("Alt-S", false, 0, "BIG.PCX") + quit;
        const NuvekRun run = run_nuvek(dir, script, {}, environment);
        ASSERT_FALSE(has_error(run)) << trace_text(run);
        EXPECT_EQ(run.result.status, 0) << trace_text(run);
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp"))) << "a swap file outlived the run";
        // Cutting out 4 x 4 pixels near the bottom right corner checks the part stored last
        // without reading the whole picture into the test. Pixel (3, 3) of the cut is (5993, 3993)
        // of the picture.
        ASSERT_TRUE(run_peer("convert '" + dir.file("BIG.PCX") + "' -crop 4x4+5990+3990 +repage -depth 8 'ppm:"
                             + dir.file("corner.ppm") + "'"));
        const RgbPicture corner = read_ppm(dir.file("corner.ppm"));
        ASSERT_EQ(corner.width, 4);
        // Block (23, 15): colour (23 + 15) % 8 = 6.
        EXPECT_EQ(corner.at(3, 3), (RgbTriple{128, 64, 32}));
        // The next case saves under this name, and its script has no answer to an overwrite
        // question.
        std::filesystem::remove(dir.file("BIG.PCX"));
    }
}

TEST_F(NuvekFiles, LoadPaletteTakesThePlteOfAPng)
{
    // 256 entries, as the display has, that no reduction of the picture would make.
    Palette palette{};
    for (int i = 0; i < 256; ++i)
        palette[static_cast<std::size_t>(i)] = RgbTriple{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                         static_cast<std::uint8_t>(i * 7)};
    const int handle = dos_create(dir.file("PAL.PNG"));
    ASSERT_GE(handle, 0);
    {
        PngFileWriter writer;
        const std::uint8_t row[2] = {0, 255};
        ASSERT_EQ(writer.begin_palette(handle, 2, 1, palette.data(), 256), 0);
        ASSERT_EQ(writer.put_row(row), 0);
        ASSERT_EQ(writer.finish(), 0);
    }
    dos_close(handle);
    testkit::write_file(dir.file("PHOTO.TGA"), targa_of(quadrants(), 24, false, false));
    configure(dir, 0, 0);
    // Reduction Method, "Load Palette from picture", the sixth type of its list.
    const std::string script = start + choose("Alt-R\nkey L", true, 5, "PAL.PNG") + choose("Alt-L", true, 0, "PHOTO.TGA")
        + choose("Alt-S", false, 0, "P.PCX") + quit;
    const NuvekRun run = run_nuvek(dir, script);
    ASSERT_FALSE(has_error(run)) << trace_text(run);
    const Bytes pcx = testkit::read_file(dir.file("P.PCX"));
    ASSERT_GT(pcx.size(), 769u);
    const Bytes trailer(pcx.end() - 768, pcx.end());
    for (int i = 0; i < 256; i += 51) {
        SCOPED_TRACE(i);
        const std::size_t at = 3 * static_cast<std::size_t>(i);
        EXPECT_EQ((RgbTriple{trailer[at], trailer[at + 1], trailer[at + 2]}), palette[static_cast<std::size_t>(i)]);
    }
}

TEST_F(NuvekFiles, SpotAreasByMouseDecideWhatIsSaved)
{
    // A 320 x 200 picture lies at (160, 140) on the 640 x 480 screen.
    RgbPicture picture{320, 200, {}};
    // Tiles of 40 x 25 pixels, eight across and eight down, with red telling the column and green
    // the row. No two tiles share a colour, so a saved corner tells which tile it came from.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            picture.pixels.push_back(RgbTriple{static_cast<std::uint8_t>((x / 40) * 32), static_cast<std::uint8_t>((y / 25) * 32), 128});
    testkit::write_file(dir.file("SPOT.TGA"), targa_of(picture, 24, false, false));
    configure(dir, 0, 0);
    // Moves in two steps with the button held, pausing between them so that the program can follow
    // the pointer before the release.
    auto drag = [](int x0, int y0, int x1, int y1) {
        return "moveto " + std::to_string(x0) + " " + std::to_string(y0) + "\npress left\nwait 100\nmoveto "
            + std::to_string((x0 + x1) / 2) + " " + std::to_string((y0 + y1) / 2) + "\nwait 100\nmoveto "
            + std::to_string(x1) + " " + std::to_string(y1) + "\nwait 100\nrelease left\nwait 100\n";
    };
    // The selector waits for the buttons to be released as it closes: the
    // mouse starts once the picture is shown.
    std::string script = start + choose("Alt-L", true, 0, "SPOT.TGA") + "wait 300\n";
    // One area, moved by 10 pixels right: Save as writes it.
    script += drag(200, 160, 240, 190) + drag(220, 175, 230, 175);
    script += choose("Alt-S", false, 0, "ONE.PCX") + "wait 300\n";
    // A second one: Save as refuses; the right button removes it again.
    script += drag(300, 250, 330, 280) + "key Alt-S\nkey Enter\nwait 300\n";
    // The right click must take away the second area and leave the first, so AGAIN.PCX has to hold
    // the same pixels as ONE.PCX.
    script += "moveto 400 300\nclick right\nwait 100\n" + choose("Alt-S", false, 0, "AGAIN.PCX") + quit;
    const NuvekRun run = run_nuvek(dir, script);
    // One error is expected in this run, so the test looks for its code instead of asserting that
    // there was none.
    EXPECT_NE(trace_text(run).find("error window: -17"), std::string::npos) << trace_text(run);

    for (const char* name : {"ONE.PCX", "AGAIN.PCX"}) {
        SCOPED_TRACE(name);
        const RgbPicture saved = read_back(dir, name);
        ASSERT_EQ(saved.width, 40);
        ASSERT_EQ(saved.height, 30);
        // The area starts at picture column 200 - 160 + 10 = 50, row 160 - 140 = 20.
        for (int y = 0; y < 30; y += 29)
            for (int x = 0; x < 40; x += 39)
                EXPECT_EQ(saved.at(x, y), picture.at(50 + x, 20 + y));
    }
}

} // namespace
