// End-to-end runs of nuvekq: its messages, its errors, the PCX layouts and
// the row orders of the input.
#include "tests/quantizer/quantizer_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace quantizer_fixtures;
namespace fs = std::filesystem;

// Runs the nuvekq program on small TARGA pictures in temporary directories and checks its exit
// status, its console text and the PCX and PNG files it leaves. nuvekq() starts a run with NUVEK
// and TGAEXT set here, so the values of whoever starts the tests do not reach it. any_pcx looks
// for output and leftover temporaries after failures, while PcxFile and decode_lines take a
// finished PCX apart down to the indices of its pixels. The pictures are chosen so that the
// expected bytes can be worked out by hand.
const std::map<std::string, std::string> clean_environment = {{"NUVEK", ""}, {"TGAEXT", ""}};

// The run has dir as its working directory, so a bare name such as "pic" finds the picture a test
// wrote there, and the output can be looked for in the same place.
testkit::RunResult nuvekq(const testkit::TempDir& dir, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& environment = clean_environment)
{
    return testkit::run_program("nuvekq", arguments, dir.path().string(), environment);
}

// Returns the last line together with its newline. For "a\nb\n" the end is 3, the search backwards
// from 2 finds the newline at 1, and the result is "b\n". Text with a single line comes back
// whole, and empty text stays empty.
std::string tail_line(const std::string& text)
{
    std::size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
    std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

bool any_pcx(const testkit::TempDir& dir)
{
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        if (name.find(".PCX") != std::string::npos || name.find("nvtmp") != std::string::npos)
            return true;
    }
    return false;
}

// nuvekq in dir with files that may not grow past 512 bytes; a write then
// fails instead of the signal ending the program.
testkit::RunResult nuvekq_on_a_small_disk(const testkit::TempDir& dir, const std::string& arguments)
{
    // The limit and the ignored signal are set in the shell and inherited by nuvekq, so the test's
    // own files are not limited. The arguments go in unquoted, which lets one string carry several
    // options.
    return testkit::run_shell("cd '" + dir.path().string() + "' && trap '' XFSZ && ulimit -f 1 && NUVEK= '"
                              + testkit::program_path("nuvekq") + "' " + arguments);
}

// Picture of n distinct greys across a row, repeated on every row.
Picture greys(int width, int height, int n)
{
    Picture picture = solid(width, height, RgbTriple{});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // In steps of 8 a byte holds 32 different greys, 0 to 248. Index 32 would be 256 and
            // comes round to 0.
            auto v = static_cast<std::uint8_t>((x % n) * 8);
            picture.at(x, y) = RgbTriple{v, v, v};
        }
    return picture;
}

// Four colours in a 4 x 2 picture: the whole console text of a run.
TEST(QuantizerRun, MessagesOfAPopularityRun)
{
    testkit::TempDir dir;
    // Black fills the five pixels that are not set below, which makes four colours with red, green
    // and blue.
    Picture picture = solid(4, 2, RgbTriple{0, 0, 0});
    picture.at(1, 0) = RgbTriple{255, 0, 0};
    picture.at(2, 0) = RgbTriple{0, 255, 0};
    picture.at(3, 1) = RgbTriple{0, 0, 255};
    write_targa(dir.file("four.tga"), picture);
    testkit::RunResult run = nuvekq(dir, {"/Z", "/C2", "four"});
    EXPECT_EQ(run.status, 0);
    // The whole text is compared, down to the spaces after "table...". No colours are combined, so
    // "Forming" follows the range on the same line. The string is split after \xB1 because the
    // digit 2 would otherwise be read as part of the escape.
    EXPECT_EQ(run.output,
              "NUVEK batch quantizer: true-color TARGA to palette image\n\n"
              "Target Display   : PCX File\n"
              "Reduction Method : Popularity\n"
              "Rendering Method : Straight Map\n"
              "Target Colors    : 256 (analouge)\n\n"
              "Input File  : FOUR.TGA\n"
              "Output File : FOUR.PCX\n\n"
              "File is 4 x 2\n\n"
              "Computing image histogram...\n"
              "File has 4 colors....\n"
              "Sorting/Combining 4 colors - combine range set to \xC2\xB1"
              "2...Forming new palette...\n"
              "Sorting palette....\n"
              "Calculating color mapping table...     \n"
              "Writing PCX file....\n");
    EXPECT_TRUE(fs::exists(dir.file("FOUR.PCX")));
}

TEST(QuantizerRun, MessagesWhenColoursAreCombined)
{
    testkit::TempDir dir;
    Picture picture = solid(3, 1, RgbTriple{96, 96, 96});
    // Differs from the first grey by 8 in each channel, near enough to be combined with it under
    // /C4. The third colour is far from both, so 2 of 3 remain.
    picture.at(1, 0) = RgbTriple{104, 88, 104};
    picture.at(2, 0) = RgbTriple{200, 0, 0};
    write_targa(dir.file("near.tga"), picture);
    testkit::RunResult run = nuvekq(dir, {"/Z", "/C4", "near"});
    EXPECT_EQ(run.status, 0);
    // Unlike in a run without combining, a line break and the number of remaining colours come
    // between the range and "Forming".
    EXPECT_NE(run.output.find("range set to \xC2\xB1" "4...\n2 colors will remain after final combine...\n"
                              "Forming new palette...\n"),
              std::string::npos)
        << run.output;
}

TEST(QuantizerRun, MedianCutAndKessaDitherMessages)
{
    testkit::TempDir dir;
    Picture picture = solid(8, 8, RgbTriple{128, 128, 128});
    // Row 0 holds the reds 0, 32, ... 224, and the other rows are grey 128: 8 + 1 = 9 colours.
    for (int x = 0; x < 8; ++x)
        picture.at(x, 0) = RgbTriple{static_cast<std::uint8_t>(x * 32), 0, 0};
    write_targa(dir.file("pic.tga"), picture);

    testkit::RunResult median = nuvekq(dir, {"/Z", "/Am", "/P4", "pic"});
    EXPECT_EQ(median.status, 0);
    // The box count is three characters wide and is overwritten by means of three backspaces, so
    // its steps 1, 1, 2 and 4 all appear in the captured text. It stops at the 4 colours asked for
    // with /P4.
    EXPECT_NE(median.output.find("File has 9 colors....\nPartitioning color space - total boxes =   1\b\b\b  1"
                                 "\b\b\b  2\b\b\b  4\nForming new palette....\nSorting palette....\n"),
              std::string::npos)
        << median.output;

    testkit::RunResult kessa = nuvekq(dir, {"/T", "/Z", "pic"});
    EXPECT_EQ(kessa.status, 0);
    EXPECT_NE(kessa.output.find("File is 8 x 8\n\nConstructing dither palette...\n\nWriting PCX file....\n"),
              std::string::npos)
        << kessa.output;
    // The fixed dither palette does not depend on the colours of the picture, so this run must not
    // count them.
    EXPECT_EQ(kessa.output.find("histogram"), std::string::npos);
}

// One faulty input and the message that must end the run. The "missing" and "empty" cases both
// have no bytes, and only write_file tells a file that does not exist from one of length 0.
struct ErrorCase {
    const char* label;
    std::vector<std::uint8_t> bytes; // empty with write_file false: no input file
    bool write_file;
    const char* message;
};

// Works on its own copy, so the caller can cut the same bytes several times. keep must not exceed
// the size, since resize would then add zeros instead of cutting.
std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> bytes, std::size_t keep)
{
    bytes.resize(keep);
    return bytes;
}

TEST(QuantizerRun, ErrorsEndTheRunAndLeaveNoPcx)
{
    Picture picture = solid(5, 4, RgbTriple{10, 20, 30});
    TargaOptions rle;
    rle.image_type = 10;
    TargaOptions mapped;
    mapped.image_type = 1;
    TargaOptions eight;
    eight.depth = 8;
    std::vector<std::uint8_t> whole = targa_bytes(picture);
    std::vector<std::uint8_t> empty_picture = targa_bytes(Picture{0, 3, {}});
    // The cases follow the order of reading: opening the file, its header, the kind of image, then
    // the pixels. Ten bytes end inside the 18-byte header. With just one byte missing, the header
    // is sound and the fault appears only when the last row is read.
    const ErrorCase cases[] = {
        {"missing", {}, false, "Error: Could not open input file."},
        {"empty", {}, true, "Error: I/O Error reading input file."},
        {"short header", truncated(whole, 10), true, "Error: I/O Error reading input file."},
        {"run-length encoded", targa_bytes(picture, rle), true, "Error: Not an unmapped RGB TARGA image."},
        {"colour-mapped", targa_bytes(picture, mapped), true, "Error: Not an unmapped RGB TARGA image."},
        {"8 bits", targa_bytes(picture, eight), true, "Error: Not an unmapped RGB TARGA image."},
        {"no width", empty_picture, true, "Error: Not an unmapped RGB TARGA image."},
        {"last row short", truncated(whole, whole.size() - 1), true, "Error: I/O Error reading input file."},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        testkit::TempDir dir;
        if (c.write_file)
            testkit::write_file(dir.file("pic.tga"), c.bytes);
        // A file output and a screen output must fail in the same way.
        for (const char* output : {"/Z", "/Vv"}) {
            testkit::RunResult run = nuvekq(dir, {output, "pic"});
            EXPECT_EQ(run.status, 1);
            // Only the last line is compared, since how much the run prints before it depends on
            // how far the input could be read.
            EXPECT_EQ(tail_line(run.output), std::string(c.message) + "\n");
            EXPECT_FALSE(any_pcx(dir));
        }
    }
}

TEST(QuantizerRun, TooLittleMemory)
{
    testkit::TempDir dir;
    write_targa(dir.file("pic.tga"), solid(5, 4, RgbTriple{1, 2, 3}));
    // A copy, because clean_environment is shared by the other tests.
    auto environment = clean_environment;
    environment["NUVEK_MEMORY"] = "100K";
    testkit::RunResult run = nuvekq(dir, {"/Z", "pic"}, environment);
    EXPECT_EQ(run.status, 1);
    // The size line comes first: the header is read and reported before the bucket arrays are
    // requested, so the run fails for memory and not for its input.
    EXPECT_NE(run.output.find("File is 5 x 4\n\nError: Not enough memory to allocate bucket arrays.\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(any_pcx(dir));
}

TEST(QuantizerRun, FailedWriteIsReportedAndLeavesNoPcx)
{
    testkit::TempDir dir;
    // Neighbouring pixels differ, so the rows hardly shrink as runs and the output soon passes the
    // 512 bytes allowed.
    write_targa(dir.file("pic.tga"), greys(300, 40, 37));
    testkit::RunResult run = nuvekq_on_a_small_disk(dir, "/Z pic");
    EXPECT_EQ(run.status, 1);
    // The host's reason follows the message.
    EXPECT_NE(run.output.find("Writing PCX file....\nError: I/O Error writing output file.\nFile too large\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(any_pcx(dir));
}

TEST(QuantizerRun, FailedRunKeepsAnEarlierPcx)
{
    testkit::TempDir dir;
    std::vector<std::uint8_t> whole = targa_bytes(solid(5, 4, RgbTriple{1, 2, 3}));
    // The header stays whole and the pixels end 7 bytes early, so the run fails after it has
    // accepted the picture.
    testkit::write_file(dir.file("pic.tga"), truncated(whole, whole.size() - 7));
    testkit::write_text(dir.file("PIC.PCX"), "earlier result");
    EXPECT_EQ(nuvekq(dir, {"/Z", "pic"}).status, 1);
    // 14 is the length of "earlier result".
    EXPECT_EQ(testkit::read_file(dir.file("PIC.PCX")).size(), 14u);
}

TEST(QuantizerRun, OutputThatCannotBeMade)
{
    testkit::TempDir dir;
    write_targa(dir.file("pic.tga"), solid(5, 4, RgbTriple{1, 2, 3}));
    // A directory with the output's name makes the output impossible to create, even for a user
    // who may write anywhere.
    fs::create_directory(dir.file("PIC.PCX"));
    testkit::RunResult run = nuvekq(dir, {"/Z", "pic"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Error: Could not open output file.\nIs a directory\n"), std::string::npos) << run.output;
    // The input is never the output, whatever the extension says; the host
    // has no reason to give for that.
    write_targa(dir.file("shot.pcx"), solid(5, 4, RgbTriple{1, 2, 3}));
    std::size_t size = testkit::read_file(dir.file("shot.pcx")).size();
    // With pcx as the input extension, "shot" names shot.pcx as the input, and the output would be
    // SHOT.PCX. The two differ only in case and must be taken for the same file.
    run = nuvekq(dir, {"/Z", "shot"}, {{"NUVEK", ""}, {"TGAEXT", "pcx"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(tail_line(run.output), "Error: Could not open output file.\n");
    EXPECT_EQ(testkit::read_file(dir.file("shot.pcx")).size(), size);
}

TEST(QuantizerRun, UpperCasedNamesFindLowerCaseFiles)
{
    testkit::TempDir dir;
    fs::create_directory(dir.file("img"));
    fs::create_directory(dir.file("work"));
    write_targa(dir.file("img/pic.tga"), solid(3, 3, RgbTriple{9, 9, 9}));
    // The run starts in work and reaches the picture through its parent directory. The path must
    // be found although its parts are lower case on disk, and the output belongs beside the input
    // and not in work.
    testkit::RunResult run = testkit::run_program("nuvekq", {"/Z", "../img/pic"}, dir.file("work"), clean_environment);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(dir.file("img/PIC.PCX")));
    EXPECT_FALSE(fs::exists(dir.file("img/.PCX")));
}

TEST(QuantizerRun, ScreenOutputsEndOnAKey)
{
    testkit::TempDir dir;
    write_targa(dir.file("pic.tga"), solid(3, 3, RgbTriple{9, 9, 9}));
    auto environment = clean_environment;
    environment["NUVEK_HEADLESS"] = "1";
    // No key can be pressed in a test, so with NUVEK_HEADLESS set each of these outputs has to
    // finish by itself with status 0.
    for (const char* output : {"/Vv", "/Vo", "/Vp", "/Pd", "/Pa", "/T"}) {
        testkit::RunResult run = nuvekq(dir, {output, "pic"}, environment);
        EXPECT_EQ(run.status, 0) << output;
        EXPECT_NE(run.output.find("File is 3 x 3"), std::string::npos);
        EXPECT_NE(run.output.find("palette..."), std::string::npos);
        EXPECT_EQ(run.output.find("Error"), std::string::npos);
    }
}

// The bytes of a PCX file with checked access: at and word throw on an offset past the end, so a
// file that is too short fails the test instead of being read out of range.
struct PcxFile {
    std::vector<std::uint8_t> bytes;
    int at(std::size_t offset) const { return bytes.at(offset); }
    // The low byte comes first: 0x80 followed by 0x02 is 0x280, or 640.
    int word(std::size_t offset) const { return bytes.at(offset) | (bytes.at(offset + 1) << 8); }
    // The trailer is the marker 0x0C followed by 256 entries of 3 bytes, 769 bytes in all, counted
    // back from the end of the file.
    bool has_trailer() const { return bytes.size() > 769 && bytes[bytes.size() - 769] == 0x0C; }
};

// Decodes the encoded lines behind the header: each line of `line_bytes`.
std::vector<std::vector<std::uint8_t>> decode_lines(const PcxFile& file, std::size_t line_bytes, std::size_t lines)
{
    std::vector<std::vector<std::uint8_t>> result;
    // The lines start right behind the 128-byte header.
    std::size_t p = 128;
    for (std::size_t l = 0; l < lines; ++l) {
        std::vector<std::uint8_t> line;
        while (line.size() < line_bytes) {
            std::uint8_t c = file.bytes.at(p++);
            std::size_t n = 1;
            // A byte from 0xC0 up is a run length, and the value follows it: 0xC5 0x00 stands for
            // five zeros. Lower bytes stand for themselves.
            if (c >= 0xC0) {
                n = c - 0xC0u;
                c = file.bytes.at(p++);
            }
            // Each line must be encoded on its own. This is an EXPECT because the function returns
            // a value, which the ASSERT macros do not allow.
            EXPECT_LE(line.size() + n, line_bytes) << "a run crosses the end of a line";
            line.insert(line.end(), n, c);
        }
        result.push_back(line);
    }
    // Whatever follows the last line must be exactly the trailer or nothing, so surplus lines or
    // padding are noticed here.
    EXPECT_EQ(file.bytes.size() - p, file.has_trailer() ? 769u : 0u) << "bytes after the lines";
    return result;
}

TEST(QuantizerPng, PngBesideTheInputAloneOrWithThePcx)
{
    testkit::TempDir dir;
    write_targa(dir.file("pic.tga"), greys(30, 7, 5));
    testkit::RunResult png = nuvekq(dir, {"/N", "pic"});
    ASSERT_EQ(png.status, 0) << png.output;
    EXPECT_NE(png.output.find("Target Display   : PNG File\n"), std::string::npos) << png.output;
    EXPECT_NE(png.output.find("Input File  : PIC.TGA\nOutput File : PIC.PNG\n\n"), std::string::npos) << png.output;
    EXPECT_NE(png.output.find("\nWriting PNG file....\n"), std::string::npos) << png.output;
    EXPECT_TRUE(fs::exists(dir.file("PIC.PNG")));
    EXPECT_FALSE(any_pcx(dir));
    // Kept before the second run, which writes PIC.PNG again. The two must match byte for byte, so
    // nothing in the file may vary from run to run.
    const auto alone = testkit::read_file(dir.file("PIC.PNG"));

    // Both files from one run; the PNG is the one /N alone writes.
    testkit::RunResult both = nuvekq(dir, {"/Z", "/N", "pic"});
    ASSERT_EQ(both.status, 0) << both.output;
    EXPECT_NE(both.output.find("Output File : PIC.PCX\nOutput File : PIC.PNG\n\n"), std::string::npos) << both.output;
    EXPECT_NE(both.output.find("\nWriting PCX and PNG files....\n"), std::string::npos) << both.output;
    EXPECT_TRUE(fs::exists(dir.file("PIC.PCX")));
    EXPECT_EQ(testkit::read_file(dir.file("PIC.PNG")), alone);
}

TEST(QuantizerPng, FailuresLeaveNeitherFileAndKeepEarlierOnes)
{
    testkit::TempDir dir;
    write_targa(dir.file("pic.tga"), greys(300, 40, 37));
    // Neither file is put in place when one cannot be written.
    testkit::RunResult full = nuvekq_on_a_small_disk(dir, "/Z /N pic");
    // The limit applies to each of the two files, and one failed write must keep both from
    // appearing.
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.output.find("Error: I/O Error writing output file.\nFile too large\n"), std::string::npos)
        << full.output;
    EXPECT_FALSE(any_pcx(dir));
    EXPECT_FALSE(fs::exists(dir.file("PIC.PNG")));

    // A PNG name that cannot be made stops the run before any file is written.
    fs::create_directory(dir.file("PIC.PNG"));
    testkit::RunResult blocked = nuvekq(dir, {"/Z", "/N", "pic"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.output.find("Error: Could not open output file.\n"), std::string::npos) << blocked.output;
    // The PCX name was free, yet no PCX may appear when the PNG cannot be made.
    EXPECT_FALSE(any_pcx(dir));
    // The directory must go before a regular file can take its name below.
    fs::remove(dir.file("PIC.PNG"));

    // A run that fails keeps what an earlier one wrote.
    std::vector<std::uint8_t> whole = targa_bytes(solid(5, 4, RgbTriple{1, 2, 3}));
    testkit::write_file(dir.file("pic.tga"), truncated(whole, whole.size() - 7));
    testkit::write_text(dir.file("PIC.PNG"), "earlier result");
    EXPECT_EQ(nuvekq(dir, {"/N", "pic"}).status, 1);
    EXPECT_EQ(testkit::read_file(dir.file("PIC.PNG")).size(), 14u);

    // The input is never the output.
    write_targa(dir.file("shot.png"), solid(5, 4, RgbTriple{1, 2, 3}));
    const auto input = testkit::read_file(dir.file("shot.png"));
    // The data is TARGA whatever the extension says. The output SHOT.PNG would differ from the
    // input only in case, so the run is refused and the input keeps its bytes.
    EXPECT_EQ(nuvekq(dir, {"/N", "shot.png"}).status, 1);
    EXPECT_EQ(testkit::read_file(dir.file("shot.png")), input);
}

TEST(QuantizerPcx, SixteenColoursAreFourPlanes)
{
    testkit::TempDir dir;
    // Sixteen greys 0, 8, ... 120 in reading order.
    Picture picture = solid(10, 3, RgbTriple{});
    for (int i = 0; i < 30; ++i) {
        // Thirty pixels run through the sixteen greys almost twice, so pixel i of the first
        // sixteen has index i once the palette is sorted.
        auto v = static_cast<std::uint8_t>((i % 16) * 8);
        picture.at(i % 10, i / 10) = RgbTriple{v, v, v};
    }
    write_targa(dir.file("pic.tga"), picture);
    ASSERT_EQ(nuvekq(dir, {"/Z", "/P16", "pic"}).status, 0);
    PcxFile file{testkit::read_file(dir.file("PIC.PCX"))};
    EXPECT_EQ(file.at(0), 0x0A);
    EXPECT_EQ(file.at(1), 5);
    EXPECT_EQ(file.at(2), 1);
    EXPECT_EQ(file.at(3), 1);
    // The corners count from 1: columns 1 to 10 and rows 1 to 3 for a picture of 10 x 3.
    EXPECT_EQ(file.word(4), 1);
    EXPECT_EQ(file.word(6), 1);
    EXPECT_EQ(file.word(8), 10);
    EXPECT_EQ(file.word(10), 3);
    EXPECT_EQ(file.word(12), 640);
    EXPECT_EQ(file.word(14), 480);
    // Four planes of one bit give 16 colours. Ten pixels need ten bits in each plane, rounded up
    // to 2 bytes.
    EXPECT_EQ(file.at(65), 4);
    EXPECT_EQ(file.word(66), 2);
    EXPECT_FALSE(file.has_trailer());
    // Sorted by brightness entry i is grey 8i, on the 6-bit scale 2i,
    // written times 4.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(file.at(16 + 3 * static_cast<std::size_t>(i)), 8 * i) << i;
    // Three rows of four planes make 12 lines, with the planes of a row one after another, plane 0
    // first.
    auto lines = decode_lines(file, 2, 12);
    // Row 0, plane 0: bit 0 of the indices 0 ... 9.
    EXPECT_EQ(lines[0], (std::vector<std::uint8_t>{0b01010101, 0b01000000}));
    // Plane 3 holds bit 3 of the indices, which among 0 to 9 is set only for 8 and 9, the first
    // two pixels of the second byte.
    EXPECT_EQ(lines[3], (std::vector<std::uint8_t>{0b00000000, 0b11000000}));
}

TEST(QuantizerPcx, SeventeenColoursAreOnePlaneWithTheTrailer)
{
    testkit::TempDir dir;
    // Seventeen greys are one more than four planes can number, so the file must change to one
    // byte per pixel.
    write_targa(dir.file("pic.tga"), greys(20, 2, 17));
    ASSERT_EQ(nuvekq(dir, {"/Z", "/P17", "pic"}).status, 0);
    PcxFile file{testkit::read_file(dir.file("PIC.PCX"))};
    EXPECT_EQ(file.at(3), 8);
    EXPECT_EQ(file.word(12), 320);
    EXPECT_EQ(file.word(14), 200);
    EXPECT_EQ(file.at(65), 1);
    EXPECT_EQ(file.word(66), 20);
    // The 48 bytes of the header's palette stay 0, since the colours are in the trailer here.
    for (std::size_t i = 16; i < 64; ++i)
        EXPECT_EQ(file.at(i), 0);
    ASSERT_TRUE(file.has_trailer());
    std::size_t trailer = file.bytes.size() - 768;
    // Entry 16 is the brightest grey, 16 * 8 = 128, and the entries from 17 on are unused.
    EXPECT_EQ(file.at(trailer + 3 * 16), 16 * 8);
    for (std::size_t i = 3 * 17; i < 768; ++i)
        EXPECT_EQ(file.at(trailer + i), 0) << "entries beyond the colours are 0";
    auto lines = decode_lines(file, 20, 2);
    // Column 16 shows the last grey, and column 17 starts again with the first, so its index is 0.
    EXPECT_EQ(lines[0][16], 16);
    EXPECT_EQ(lines[0][17], 0);
}

TEST(QuantizerPcx, KessaDitherWritesEightColoursInPlanes)
{
    testkit::TempDir dir;
    write_targa(dir.file("pic.tga"), solid(12, 4, RgbTriple{128, 128, 128}));
    ASSERT_EQ(nuvekq(dir, {"/T", "/Z", "pic"}).status, 0);
    PcxFile file{testkit::read_file(dir.file("PIC.PCX"))};
    EXPECT_EQ(file.at(65), 4);
    // Entry 14 is white: the highest 6-bit value, 63, times 4 is 252.
    EXPECT_EQ(file.at(16 + 3 * 14), 252) << "white on the 8-bit scale";
    // Twelve pixels take 2 bytes in each plane, and four rows of four planes make 16 lines.
    auto lines = decode_lines(file, 2, 16);
    // Row 0 begins white (14 = 1110b), black (7 = 0111b), white, black.
    EXPECT_EQ(lines[0][0] >> 4, 0b0101);
    // The shift keeps the first four pixels, 14, 7, 14, 7. Bit 1 is set in both indices, giving
    // 1111, while bit 3 is set only in 14, giving 1010.
    EXPECT_EQ(lines[1][0] >> 4, 0b1111);
    EXPECT_EQ(lines[3][0] >> 4, 0b1010);
}

TEST(QuantizerPcx, KessaDitherWithMedianCutUsesTheBoxes)
{
    testkit::TempDir dir;
    Picture picture = solid(8, 2, RgbTriple{0, 0, 0});
    for (int x = 4; x < 8; ++x)
        picture.at(x, 0) = picture.at(x, 1) = RgbTriple{248, 248, 248};
    write_targa(dir.file("pic.tga"), picture);
    ASSERT_EQ(nuvekq(dir, {"/T", "/Am", "/Z", "pic"}).status, 0);
    PcxFile file{testkit::read_file(dir.file("PIC.PCX"))};
    // White 248 is 62 on the 6-bit scale and is written as 62 * 4 = 248. A fixed dither palette
    // would not be expected to hold this shade as entry 1.
    EXPECT_EQ(file.at(16 + 3), 62 * 4) << "the second box holds the white";
    auto lines = decode_lines(file, 1, 8);
    // Black pixels are index 0, white index 1: plane 0 is 00001111b.
    EXPECT_EQ(lines[0][0], 0x0F);
    // Index 1 has only bit 0 set, so plane 1 of the same row is empty.
    EXPECT_EQ(lines[1][0], 0);
}

TEST(QuantizerPcx, BottomUpRowsAreFoundFromTheStartOfThePixels)
{
    testkit::TempDir dir;
    Picture picture = greys(600, 300, 29);
    // The grey rows are all alike, so without a red first row a picture turned upside down would
    // look the same.
    for (int x = 0; x < 600; ++x)
        picture.at(x, 0) = RgbTriple{255, 0, 0};
    write_targa(dir.file("top.tga"), picture);
    TargaOptions bottom;
    bottom.top_first = false;
    // The ID field moves the start of the pixels and the footer moves the end of the file. Finding
    // the rows by counting back from the end would be wrong by 26 bytes.
    bottom.id_length = 7;
    bottom.trailing.assign(26, 0x55); // a footer behind the pixels
    write_targa(dir.file("bottom.tga"), picture, bottom);
    ASSERT_EQ(nuvekq(dir, {"/Z", "top"}).status, 0);
    // Read before the loop, because the runs inside it write TOP.PCX again.
    const std::vector<std::uint8_t> expected = testkit::read_file(dir.file("TOP.PCX"));
    // Rows from memory, and with a budget too small to hold them, from the file.
    for (const char* memory : {"", "1M"}) {
        SCOPED_TRACE(memory);
        auto environment = clean_environment;
        environment["NUVEK_MEMORY"] = memory;
        ASSERT_EQ(nuvekq(dir, {"/Z", "bottom"}, environment).status, 0);
        EXPECT_EQ(testkit::read_file(dir.file("BOTTOM.PCX")), expected);
        // The file with the top row first is repeated too, so both row orders are checked under
        // each budget.
        ASSERT_EQ(nuvekq(dir, {"/Z", "top"}, environment).status, 0);
        EXPECT_EQ(testkit::read_file(dir.file("TOP.PCX")), expected);
    }
}

TEST(QuantizerPcx, ColourMapOfATrueColourFileIsSkipped)
{
    testkit::TempDir dir;
    Picture picture = greys(6, 4, 5);
    write_targa(dir.file("plain.tga"), picture);
    std::vector<std::uint8_t> bytes = targa_bytes(picture);
    bytes[1] = 1; // a colour map of two 24-bit entries
    bytes[5] = 2;
    bytes[7] = 24;
    // Two entries of 24 bits are 6 bytes, placed right behind the 18-byte header. If they were
    // taken for pixels, the picture would shift and differ from the plain one.
    bytes.insert(bytes.begin() + 18, {1, 2, 3, 4, 5, 6});
    testkit::write_file(dir.file("mapped.tga"), bytes);
    ASSERT_EQ(nuvekq(dir, {"/Z", "plain"}).status, 0);
    ASSERT_EQ(nuvekq(dir, {"/Z", "mapped"}).status, 0);
    EXPECT_EQ(testkit::read_file(dir.file("PLAIN.PCX")), testkit::read_file(dir.file("MAPPED.PCX")));
}

} // namespace
