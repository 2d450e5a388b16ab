// The tools driven in-process through their *_main: failures come back as
// the status with their message instead of ending the test program, and one
// run after another in the same process gives the same pictures.
#include "tests/tools/tool_fixtures.h"
#include "tools/common/tool_main.h"
#include "tools/converters/convimg.h"
#include "tools/converters/scanconv.h"
#include "tools/converters/tgaplain.h"
#include "tools/palmerge/palmix.h"
#include "tools/sample/nvsample.h"
#include "tools/scaler/tgafit.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tool_fixtures;
using testkit::TempDir;

namespace {

// What one in-process run leaves behind: the status the tool's main function returned, and its
// standard output and standard error kept apart so that a case can say which stream a message
// belongs to.
struct Outcome {
    int status;
    std::string text;
    std::string errors;
};

Outcome run(ToolMainFunction tool, const std::vector<std::string>& arguments)
{
    // The outcome is declared before the Console because the Console is given the addresses of its
    // two strings; they have to outlive it.
    Outcome outcome{};
    Console console(&outcome.text, &outcome.errors);
    outcome.status = tool(arguments, console);
    return outcome;
}

} // namespace

TEST(ToolsInProcess, FailuresComeBackAsTheStatusWithTheirMessage)
{
    TempDir dir;
    const std::string missing = dir.file("missing.tga");
    const std::string out = dir.file("out.tga");
    // A plain 24-bit header promising 4 x 4 pixels, with one row of them.
    Targa short_picture;
    short_picture.header = plain_header(4, 4, 24);
    // Twelve bytes are four pixels of three bytes, one row, where the header's 4 x 4 pixels need
    // 48.
    short_picture.pixels.assign(12, 0x40);
    testkit::write_file(dir.file("short.tga"), targa_bytes(short_picture));

    struct Case {
        const char* name;
        ToolMainFunction tool;
        std::vector<std::string> arguments;
        int status;
        const char* text;   // in the standard output
        const char* errors; // in the standard error
    };
    // In-process the status stays a plain int, so the negative values are seen as returned. Run as
    // a program, the same tgafit failures show only their low eight bits: -1 as 255 and -3 as 253.
    const Case cases[] = {
        {"tgafit usage", tgafit_main, {}, 1, "Usage: tgafit [options]", ""},
        {"tgafit no input", tgafit_main, {missing, out}, -1, "\nError: Could not open input file.\n", ""},
        {"tgafit short input", tgafit_main, {dir.file("short.tga"), out}, -3, "Error: Input file is truncated.", ""},
        {"tgaplain no input", tgaplain_main, {missing, out}, 1, "Could not open input file.\n", ""},
        {"tgaplain plain input", tgaplain_main, {dir.file("short.tga"), out}, 1, "Image is not RLE compressed.\n", ""},
        {"scanconv no input", scanconv_main, {missing}, -2, "Could not open input file.\n", ""},
        {"convimg bad depth", convimg_main, {"/17", missing}, 1, "Usage: convimg [options]", ""},
        {"palmix no file", palmix_main, {dir.file("missing.pcx")}, 1, "Could not open ", ""},
        {"nvsample bad depth", nvsample_main, {"-d", "20", out}, 1, "", "usage: nvsample"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.tool, c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        // The messages are searched for anywhere in the stream, so a row quotes only the part that
        // tells its failure from others.
        EXPECT_NE(outcome.text.find(c.text), std::string::npos) << outcome.text;
        EXPECT_NE(outcome.errors.find(c.errors), std::string::npos) << outcome.errors;
        // The cases share one directory and nothing deletes out.tga between them, so an output
        // left by one case also fails the cases after it.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(ToolsInProcess, OneRunAfterAnotherInTheSameProcess)
{
    TempDir dir;
    const std::string sample = dir.file("sample.tga");
    const std::string half = dir.file("half.tga");
    ASSERT_EQ(run(nvsample_main, {"-w", "8", "-h", "6", "-s", "3", sample}).status, 0);
    // The second pass finds half.tga already there, so it covers replacing an existing output as
    // well as state that the first run might leave in the process.
    for (int pass = 0; pass < 2; ++pass) {
        const Outcome outcome = run(tgafit_main, {"/16", sample, half, "4", "3"});
        ASSERT_EQ(outcome.status, 0) << outcome.text;
        EXPECT_NE(outcome.text.find("Output: " + half + ", a 4 x 3 TARGA16 file."), std::string::npos) << outcome.text;
        EXPECT_NE(outcome.text.find("\r100%\n"), std::string::npos);
        // The exact size is the 18-byte TARGA header and 12 pixels of two bytes, 42 in all, so
        // nothing may trail the pixels.
        EXPECT_EQ(std::filesystem::file_size(half), std::uintmax_t{18 + 4 * 3 * 2});
    }
}
