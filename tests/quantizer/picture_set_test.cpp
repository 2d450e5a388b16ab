// nuvekq on several files: each output as a run on its file alone writes
// it, whatever the number of workers; with /S one palette for the set,
// made as for the pictures stacked into one; bad files among good ones;
// the refusals before any work.
#include "tests/quantizer/quantizer_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace quantizer_fixtures;
namespace fs = std::filesystem;

const std::map<std::string, std::string> clean_environment = {{"NUVEK", ""}, {"TGAEXT", ""}};

testkit::RunResult nuvekq(const testkit::TempDir& dir, const std::vector<std::string>& arguments,
                          std::map<std::string, std::string> environment = clean_environment)
{
    environment.insert(clean_environment.begin(), clean_environment.end());
    return testkit::run_program("nuvekq", arguments, dir.path().string(), environment);
}

// A picture of a few thousand colours, different for each seed.
Picture busy(int width, int height, int seed)
{
    Picture picture = solid(width, height, RgbTriple{});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at(x, y) = RgbTriple{static_cast<std::uint8_t>((x * 37 + y * 11 + seed * 53) % 256),
                                         static_cast<std::uint8_t>((x * y + seed * 29) % 256),
                                         static_cast<std::uint8_t>(((x ^ y) * 4 + seed * 17) % 256)};
    return picture;
}

std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& files)
{
    options.insert(options.end(), files.begin(), files.end());
    return options;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The lines after "N files, J at a time" and its blank line.
std::vector<std::string> file_lines(const std::string& output)
{
    std::vector<std::string> lines = lines_of(output);
    auto at = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find(" at a time") != std::string::npos; });
    if (at == lines.end())
        return {};
    std::vector<std::string> result(at + 2, lines.end());
    // With /S the palette messages come first.
    auto last_message = std::find_if(result.rbegin(), result.rend(), [](const std::string& line) {
        return line.rfind("Calculating", 0) == 0 || line.rfind("Forming", 0) == 0;
    });
    if (last_message != result.rend())
        result.erase(result.begin(), last_message.base());
    return result;
}

bool leftovers(const testkit::TempDir& dir, const std::string& stem)
{
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        if (name.find("nvtmp") != std::string::npos || name == stem + ".PCX")
            return true;
    }
    return false;
}

struct SetCase {
    const char* label;
    std::vector<std::string> options;
};

const SetCase set_cases[] = {
    {"popularity", {"/Z"}},
    {"median cut, 16 colours", {"/Z", "/Am", "/P16"}},
    {"biased median cut refined", {"/Z", "/Ab", "/R", "/P40"}},
    {"KessaDither", {"/Z", "/T"}},
    {"popularity refined, combining given", {"/Z", "/R", "/C2"}},
};

// Each file of the set as a run on it alone writes it: names (TGAEXT, a
// directory), depths, row orders; one worker or all of them.
TEST(QuantizerSet, OutputsAreThoseOfSingleRuns)
{
    for (const SetCase& c : set_cases) {
        SCOPED_TRACE(c.label);
        testkit::TempDir set_dir;
        testkit::TempDir single_dir;
        for (const testkit::TempDir* dir : {&set_dir, &single_dir}) {
            fs::create_directory(dir->file("sub"));
            write_targa(dir->file("a.pix"), busy(40, 30, 1));
            TargaOptions bottom_up16;
            bottom_up16.depth = 16;
            bottom_up16.top_first = false;
            write_targa(dir->file("sub/b.pix"), busy(33, 21, 2), bottom_up16);
            TargaOptions thirty_two;
            thirty_two.depth = 32;
            write_targa(dir->file("c.pix"), busy(17, 45, 3), thirty_two);
            write_targa(dir->file("d.pix"), busy(40, 30, 4));
        }
        const std::vector<std::string> files = {"a", "sub/b", "c", "d"};
        const std::map<std::string, std::string> pix = {{"TGAEXT", "PIX"}};
        for (const std::string& file : files)
            ASSERT_EQ(nuvekq(single_dir, with(c.options, {file}), pix).status, 0) << file;

        for (const char* jobs : {"1", "3", "16"}) {
            SCOPED_TRACE(std::string("NUVEK_JOBS=") + jobs);
            testkit::RunResult run = nuvekq(set_dir, with(c.options, files), {{"TGAEXT", "PIX"}, {"NUVEK_JOBS", jobs}});
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(file_lines(run.output), (std::vector<std::string>{"A.PIX: written", "sub/B.PIX: written",
                                                                        "C.PIX: written", "D.PIX: written"}))
                << run.output;
            for (const char* output : {"A.PCX", "sub/B.PCX", "C.PCX", "D.PCX"})
                EXPECT_EQ(testkit::read_file(set_dir.file(output)), testkit::read_file(single_dir.file(output)))
                    << output;
        }
    }
}

// PNG outputs too, alone or beside the PCX files.
TEST(QuantizerSet, PngOutputsAreThoseOfSingleRuns)
{
    for (const std::vector<std::string>& options : {std::vector<std::string>{"/N"}, {"/N", "/Z", "/Am"}}) {
        SCOPED_TRACE(options.back());
        testkit::TempDir set_dir;
        testkit::TempDir single_dir;
        for (const testkit::TempDir* dir : {&set_dir, &single_dir}) {
            write_targa(dir->file("a.tga"), busy(40, 30, 1));
            write_targa(dir->file("b.tga"), busy(33, 21, 2));
        }
        for (const char* file : {"a", "b"})
            ASSERT_EQ(nuvekq(single_dir, with(options, {file})).status, 0) << file;
        testkit::RunResult run = nuvekq(set_dir, with(options, {"a", "b"}));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(file_lines(run.output), (std::vector<std::string>{"A.TGA: written", "B.TGA: written"}));
        int outputs = 0;
        for (const auto& entry : fs::directory_iterator(single_dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tga") != std::string::npos)
                continue;
            ++outputs;
            EXPECT_EQ(testkit::read_file(set_dir.file(name)), testkit::read_file(single_dir.file(name))) << name;
        }
        EXPECT_EQ(outputs, options.size() == 1 ? 2 : 4);
    }
}

struct PcxParts {
    std::vector<std::uint8_t> header; // without Ymax
    std::vector<std::uint8_t> lines;  // the encoded rows
    std::vector<std::uint8_t> trailer;
};

PcxParts pcx_parts(const std::vector<std::uint8_t>& bytes, bool trailer)
{
    PcxParts parts;
    const std::size_t end = bytes.size() - (trailer ? 769 : 0);
    parts.header.assign(bytes.begin(), bytes.begin() + 128);
    parts.header[10] = parts.header[11] = 0;
    parts.lines.assign(bytes.begin() + 128, bytes.begin() + static_cast<std::ptrdiff_t>(end));
    parts.trailer.assign(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
    return parts;
}

Picture stacked(const std::vector<Picture>& pictures)
{
    Picture all = pictures.front();
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        all.pixels.insert(all.pixels.end(), pictures[i].pixels.begin(), pictures[i].pixels.end());
        all.height += pictures[i].height;
    }
    return all;
}

// The histogram of the set is that of its pictures stacked into one (counts
// added), so the shared palette and every picture's rows are those of the
// stacked picture's run: the same palette bytes in every output, and the
// rows, each encoded as a line of its own, the stacked output's in turn.
TEST(QuantizerSet, SharedPaletteIsThatOfThePicturesStacked)
{
    const std::vector<Picture> pictures = {busy(48, 20, 5), busy(48, 31, 6), busy(48, 9, 7)};
    for (const SetCase& c : set_cases) {
        SCOPED_TRACE(c.label);
        // KessaDither carries its errors from row to row, so a stacked
        // picture is no model for it; its palette is fixed anyway.
        if (std::find(c.options.begin(), c.options.end(), "/T") != c.options.end())
            continue;
        testkit::TempDir dir;
        std::vector<std::string> files;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            files.push_back("f" + std::to_string(i));
            write_targa(dir.file(files.back() + ".tga"), pictures[i]);
        }
        write_targa(dir.file("all.tga"), stacked(pictures));
        ASSERT_EQ(nuvekq(dir, with(c.options, {"all"})).status, 0);
        std::vector<std::string> shared_options = c.options;
        shared_options.push_back("/S");
        testkit::RunResult run = nuvekq(dir, with(shared_options, files));
        ASSERT_EQ(run.status, 0) << run.output;

        const bool trailer = c.options != std::vector<std::string>{"/Z", "/Am", "/P16"};
        const PcxParts all = pcx_parts(testkit::read_file(dir.file("ALL.PCX")), trailer);
        std::vector<std::uint8_t> lines;
        for (const std::string& file : files) {
            std::string name = file;
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            const PcxParts part = pcx_parts(testkit::read_file(dir.file(name + ".PCX")), trailer);
            EXPECT_EQ(part.trailer, all.trailer) << file;
            EXPECT_EQ(part.header, all.header) << file << ": the 16 colours of the header too";
            lines.insert(lines.end(), part.lines.begin(), part.lines.end());
        }
        EXPECT_EQ(lines, all.lines);
    }
}

// Bad files among good ones: each reported on its own line in the order
// given, the good ones written, no file for the bad ones, status 1. With
// /S the palette is that of the good ones.
TEST(QuantizerSet, BadFilesAmongGoodOnes)
{
    testkit::TempDir dir;
    write_targa(dir.file("a.tga"), busy(30, 20, 1));
    write_targa(dir.file("c.tga"), busy(30, 25, 2));
    std::vector<std::uint8_t> cut = targa_bytes(busy(30, 20, 3));
    cut.resize(cut.size() - 5);
    testkit::write_file(dir.file("short.tga"), cut);
    write_targa(dir.file("good.tga"), busy(30, 20, 1));
    write_targa(dir.file("also.tga"), busy(30, 25, 2));
    ASSERT_EQ(nuvekq(dir, {"/Z", "/S", "good", "also"}).status, 0);

    for (const char* shared : {"/Ap", "/S"}) {
        SCOPED_TRACE(shared);
        testkit::RunResult run = nuvekq(dir, {"/Z", shared, "a", "missing", "short", "c"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(file_lines(run.output),
                  (std::vector<std::string>{"A.TGA: written", "MISSING.TGA: Could not open input file.",
                                            "SHORT.TGA: I/O Error reading input file.", "C.TGA: written"}))
            << run.output;
        EXPECT_FALSE(leftovers(dir, "SHORT"));
        EXPECT_FALSE(leftovers(dir, "MISSING"));
        if (std::string(shared) == "/S") {
            EXPECT_EQ(testkit::read_file(dir.file("A.PCX")), testkit::read_file(dir.file("GOOD.PCX")));
            EXPECT_EQ(testkit::read_file(dir.file("C.PCX")), testkit::read_file(dir.file("ALSO.PCX")));
        }
    }
    // Nothing to make a shared palette of: every file's line, no palette.
    testkit::RunResult none = nuvekq(dir, {"/Z", "/S", "missing", "short"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.output.find("Files have"), std::string::npos);
    EXPECT_NE(none.output.find("MISSING.TGA: Could not open input file.\nSHORT.TGA: I/O Error reading input file.\n"),
              std::string::npos)
        << none.output;
}

// An output that can't be made is that file's failure, with the host's reason.
TEST(QuantizerSet, OutputThatCannotBeMadeIsThatFilesLine)
{
    testkit::TempDir dir;
    write_targa(dir.file("a.tga"), busy(10, 10, 1));
    write_targa(dir.file("b.tga"), busy(10, 10, 2));
    fs::create_directory(dir.file("B.PCX"));
    testkit::RunResult run = nuvekq(dir, {"/Z", "a", "b"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(file_lines(run.output),
              (std::vector<std::string>{"A.TGA: written", "B.TGA: Could not open output file. (Is a directory)"}));
}

// Too little memory for even one picture is each file's error, never a
// wait; room for one picture at a time makes the workers take turns, with
// the bytes of single runs.
TEST(QuantizerSet, MemoryBudgetIsSharedByTheWorkers)
{
    testkit::TempDir dir;
    const std::vector<std::string> files = {"a", "b", "c", "d"};
    for (std::size_t i = 0; i < files.size(); ++i)
        write_targa(dir.file(files[i] + ".tga"), busy(64, 64, static_cast<int>(i)));
    testkit::RunResult starved = nuvekq(dir, with({"/Z"}, files), {{"NUVEK_MEMORY", "100K"}, {"NUVEK_JOBS", "4"}});
    EXPECT_EQ(starved.status, 1);
    for (const std::string& line : file_lines(starved.output))
        EXPECT_NE(line.find(": Not enough memory to allocate bucket arrays."), std::string::npos) << line;
    EXPECT_EQ(file_lines(starved.output).size(), 4u);

    std::vector<std::vector<std::uint8_t>> singles;
    for (const std::string& file : files) {
        ASSERT_EQ(nuvekq(dir, {"/Z", file}).status, 0);
        std::string name = file;
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        singles.push_back(testkit::read_file(dir.file(name + ".PCX")));
        fs::remove(dir.file(name + ".PCX"));
    }
    // Room for one or two pictures' buffers and rows beside the set's own
    // (with /S): the workers take turns.
    for (const char* shared : {"/Ap", "/S"}) {
        testkit::RunResult run =
            nuvekq(dir, with({"/Z", shared}, files), {{"NUVEK_MEMORY", "1700K"}, {"NUVEK_JOBS", "4"}});
        EXPECT_EQ(run.status, 0) << shared << run.output;
        if (std::string(shared) == "/Ap")
            for (std::size_t i = 0; i < files.size(); ++i) {
                std::string name = files[i];
                std::transform(name.begin(), name.end(), name.begin(), ::toupper);
                EXPECT_EQ(testkit::read_file(dir.file(name + ".PCX")), singles[i]) << name;
            }
    }
}

// Refused with one line before any work: several files shown on a screen,
// two files written to one output (also over another's input), a bad
// NUVEK_JOBS.
TEST(QuantizerSet, RefusedBeforeAnyWork)
{
    testkit::TempDir dir;
    write_targa(dir.file("a.tga"), busy(10, 10, 1));
    write_targa(dir.file("b.tga"), busy(10, 10, 2));
    testkit::write_file(dir.file("b.pcx"), targa_bytes(busy(10, 10, 3)));
    struct Refusal {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string output; // the whole standard output, or empty
        std::string errors; // the whole standard error, or empty
    };
    auto report = [](const std::string& display) {
        return "NUVEK batch quantizer: true-color TARGA to palette image\n\nTarget Display   : " + display
            + "\nReduction Method : Popularity\nRendering Method : Straight Map\nTarget Colors    : 256 (analouge)\n\n";
    };
    const std::string banner_and_report = report("PCX File");
    const Refusal refusals[] = {
        {{"a", "b"}, {}, "Error: Several input files are written as files, not shown: give /Z or /N.\n", ""},
        {{"/S", "/Vo", "a", "b"}, {}, "Error: Several input files are written as files, not shown: give /Z or /N.\n", ""},
        {{"/Z", "a", "a.x"}, {}, banner_and_report + "Error: A.TGA and A.X would both be written to A.PCX.\n", ""},
        {{"/Z", "b", "b.pcx"}, {}, banner_and_report + "Error: B.TGA and B.PCX would both be written to B.PCX.\n",
         ""},
        {{"/N", "a", "a.x"},
         {},
         report("PNG File") + "Error: A.TGA and A.X would both be written to A.PNG.\n",
         ""},
        {{"/Z", "a", "b"}, {{"NUVEK_JOBS", "0"}}, "", "NUVEK_JOBS=0 cannot be read: give a whole number 1 or more.\n"},
        {{"/Z", "a", "b"}, {{"NUVEK_JOBS", "all"}}, "",
         "NUVEK_JOBS=all cannot be read: give a whole number 1 or more.\n"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.arguments.back() + " " + (r.environment.empty() ? "" : r.environment.begin()->second));
        testkit::RunResult run = nuvekq(dir, r.arguments, r.environment);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, r.output);
        EXPECT_EQ(run.errors, r.errors);
        EXPECT_FALSE(leftovers(dir, "A"));
    }
}

} // namespace
