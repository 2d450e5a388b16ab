// Options, names, file names and the settings report of nuvekq.
#include "tools/quantizer/quantizer_settings.h"

#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

namespace {

// Checks how option words become settings, how settings become a screen size and a report, and how
// an argument becomes file names. Most tests are tables that call the settings functions directly.
// The QuantizerProgram tests start the real nuvekq as a child process and compare its standard
// output byte for byte, so wording, spelling and spacing all count there. Those runs name a
// picture that does not exist or stop earlier, which keeps them independent of any picture data.
struct ParseCase {
    const char* label;
    std::vector<std::string> environment_words;
    std::vector<std::string> words;
    // The order matters: the test hands these eight values by position to QuantizerSettings, so a
    // field moved here or there would silently shift the expectations. Settings outside the eight,
    // such as refine and png_file, have no column.
    std::int16_t method, output, kessa_dither, colours, combine_on, combine_value, combine_explicit, digital;
};

TEST(QuantizerOptions, EnvironmentThenCommandLine)
{
    // The first row shows the defaults: method 0, output 1, 256 colours, combining on. Less
    // obvious results: a /P outside the range, such as 300 or -5, leaves 256, while /P without
    // digits gives 0; /Pd also switches the output to 0 and a later /Pa does not undo it; /T
    // forces 8 colours and the digital palette, but with /Z the palette stays analogue because no
    // screen is involved.
    const ParseCase cases[] = {
        {"defaults", {}, {"pic"}, 0, 1, 0, 256, 1, 0, 0, 0},
        {"command line overrides NUVEK", {"/Am", "/P16"}, {"/Ap", "pic"}, 0, 1, 0, 16, 1, 0, 0, 0},
        {"too many colours", {}, {"/P300"}, 0, 1, 0, 256, 1, 0, 0, 0},
        {"negative colours", {}, {"/P-5"}, 0, 1, 0, 256, 1, 0, 0, 0},
        {"orchid kept", {}, {"/Vo", "/P64"}, 0, 2, 0, 64, 1, 0, 0, 0},
        {"16-colour screen left", {}, {"/Pa", "/P64"}, 0, 1, 0, 64, 1, 0, 0, 0},
        {"digital", {}, {"/pd"}, 0, 0, 0, 16, 1, 0, 0, 1},
        {"dash and upper case", {}, {"-PD"}, 0, 0, 0, 16, 1, 0, 0, 1},
        {"digital survives /Pa", {}, {"/Pd", "/Pa"}, 0, 0, 0, 16, 1, 0, 0, 1},
        {"/Pv", {}, {"/Pa", "/Pv"}, 0, 1, 0, 256, 1, 0, 0, 0},
        {"KessaDither wins over /P and /V", {}, {"/T", "/Vo", "/P64"}, 0, 0, 1, 8, 1, 0, 0, 1},
        {"KessaDither from NUVEK", {"/T"}, {"/P64"}, 0, 0, 1, 8, 1, 0, 0, 1},
        {"KessaDither to PCX", {}, {"/T", "/Z"}, 0, 4, 1, 8, 1, 0, 0, 0},
        {"combining off", {}, {"/C0"}, 0, 1, 0, 256, 0, 0, 1, 0},
        {"combine value", {}, {"/c3"}, 0, 1, 0, 256, 1, 3, 1, 0},
        {"median cut", {}, {"/Am"}, 1, 1, 0, 256, 1, 0, 0, 0},
        {"biased median cut", {}, {"/ab"}, 2, 1, 0, 256, 1, 0, 0, 0},
        {"paradise then VGA", {}, {"/Vp", "/Vv"}, 0, 1, 0, 256, 1, 0, 0, 0},
        {"paradise", {}, {"/Vp"}, 0, 3, 0, 256, 1, 0, 0, 0},
        {"unknown letters ignored", {}, {"/Ax", "/Vq", "/Q", "pic", "/"}, 0, 1, 0, 256, 1, 0, 0, 0},
        {"lone /Z", {}, {"/Z"}, 0, 4, 0, 256, 1, 0, 0, 0},
        // Host paths are file names: "/tmp/..." is not /T, "/pics/..." not /P.
        {"absolute path after /Z", {}, {"/Z", "/tmp/pics/a.tga"}, 0, 4, 0, 256, 1, 0, 0, 0},
        {"path starting /p", {}, {"/pics/a.tga"}, 0, 1, 0, 256, 1, 0, 0, 0},
        {"name with a dot", {}, {"/Am", "/c5.tga"}, 1, 1, 0, 256, 1, 0, 0, 0},
        {"dash path", {}, {"-T\\pic"}, 0, 1, 0, 256, 1, 0, 0, 0},
        {"no digits", {}, {"/P"}, 0, 1, 0, 0, 1, 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.label);
        QuantizerSettings settings;
        // Both calls fill the same object, environment first, so the command line wins where both
        // speak and the rest survives. With /Am /P16 and then /Ap the method returns to 0 but the
        // 16 colours stay. The first call must also leave enough behind for the second: /T from
        // the environment still yields 8 colours after a /P64 on the command line.
        parse_quantizer_options(settings, c.environment_words);
        parse_quantizer_options(settings, c.words);
        QuantizerSettings expected{c.method, c.output, c.kessa_dither, c.colours,
                                   c.combine_on, c.combine_value, c.combine_explicit, c.digital};
        EXPECT_EQ(settings, expected);
    }
}

TEST(QuantizerOptions, EnvironmentWordsAreCutAtSpaces)
{
    // Leading, trailing and repeated spaces must not produce empty words.
    EXPECT_EQ(split_option_words("  /Am   /P16 "), (std::vector<std::string>{"/Am", "/P16"}));
    EXPECT_TRUE(split_option_words("").empty());
}

// The files of a command line: every argument that is not an option, and
// the last whatever it is.
TEST(QuantizerOptions, InputFilesOfACommandLine)
{
    using Words = std::vector<std::string>;
    // In the third row /Z, /S and -am drop out as options, while /tmp/b.tga stays because a path
    // is not an option. In the second and fourth rows /Z is kept only because it stands last.
    const std::pair<Words, Words> cases[] = {
        {{"/Z", "pic"}, {"pic"}},
        {{"/Z"}, {"/Z"}},
        {{"/Z", "/S", "a", "-am", "/tmp/b.tga", "c"}, {"a", "/tmp/b.tga", "c"}},
        {{"a", "/Z"}, {"a", "/Z"}},
    };
    for (const auto& [arguments, files] : cases)
        EXPECT_EQ(quantizer_input_arguments(arguments), files) << arguments.back();
}

TEST(QuantizerFileNames, DotRulesApplyToTheFileNameOnly)
{
    struct Case {
        const char* argument;
        const char* extension;
        bool pcx;
        const char* input;
        const char* output;
    };
    // The input gets the extension only if the last path component has no dot, so the dots of
    // "../img/pic" do not count. The output name is cut at the first dot of that component, which
    // turns a.b.c into A.PCX; a dot at its very start is no cut, or .hidden would be left without
    // a name. Upper case is applied to the file name and the extension, while the directory part
    // keeps its case.
    const Case cases[] = {
        {"pic", "TGA", false, "PIC.TGA", ""},
        {"pic", "PIX", false, "PIC.PIX", ""},
        {"pic", "pix", false, "PIC.PIX", ""},
        {"pic.x", "TGA", false, "PIC.X", ""},
        {"photo.tga", "TGA", true, "PHOTO.TGA", "PHOTO.PCX"},
        {"a.b.c", "TGA", true, "A.B.C", "A.PCX"},
        {"../img/pic", "TGA", true, "../img/PIC.TGA", "../img/PIC.PCX"},
        {"..\\img\\pic", "TGA", true, "..\\img\\PIC.TGA", "..\\img\\PIC.PCX"},
        {"C:pic", "TGA", true, "C:PIC.TGA", "C:PIC.PCX"},
        {"/Z", "TGA", true, "/Z.TGA", "/Z.PCX"},
        {".hidden", "TGA", true, ".HIDDEN", ".HIDDEN.PCX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        QuantizerFileNames names = quantizer_file_names(c.argument, c.extension, c.pcx);
        EXPECT_EQ(names.input, c.input);
        EXPECT_EQ(names.output, c.output);
        // Without the fourth argument no PNG is asked for, so its name must stay empty.
        EXPECT_TRUE(names.png_output.empty());
        if (c.pcx) {
            // The PNG of /N takes the PCX file's name rule.
            std::string png = c.output;
            // Each row with pcx set expects a name ending in PCX, so swapping the last three
            // letters is enough: A.PCX becomes A.PNG.
            png.replace(png.size() - 3, 3, "PNG");
            // Asked with the PCX output off, which shows that the PNG name does not depend on a
            // PCX file being written too.
            EXPECT_EQ(quantizer_file_names(c.argument, c.extension, false, true).png_output, png);
        }
    }
}

TEST(QuantizerOptions, PngFileIsAFileOutputBesideOrInsteadOfThePcx)
{
    // /N sets a flag of its own and leaves the output at the 256-colour VGA value. Whether a run
    // writes files, and how large a picture may be, therefore cannot be read from the output
    // setting alone.
    QuantizerSettings settings;
    parse_quantizer_options(settings, {"/N", "pic"});
    EXPECT_EQ(settings.png_file, 1);
    EXPECT_EQ(settings.output, output_vga256);
    EXPECT_TRUE(quantizer_writes_files(settings));
    EXPECT_EQ(output_geometry(settings).columns, 65535);
    EXPECT_NE(settings_report(settings).find("Target Display   : PNG File\n"), std::string::npos);
    // KessaDither keeps its 8 colours but needs no screen: nothing turns digital.
    QuantizerSettings dithered;
    // Compare the "/T", "/Z" row of the table above: here too the 8 colours come from /T and the
    // digital palette stays off.
    parse_quantizer_options(dithered, {"/T", "/N", "/Z"});
    EXPECT_EQ(dithered.colours, 8);
    EXPECT_EQ(dithered.output, output_pcx);
    EXPECT_EQ(dithered.digital, 0);
    EXPECT_NE(settings_report(dithered).find("Target Display   : PCX and PNG Files\n"), std::string::npos);
}

TEST(QuantizerGeometry, OutputsAndTheirScreens)
{
    // One object serves all the cases, which works because each case sets both the output and the
    // digital flag.
    QuantizerSettings settings;
    struct Case {
        std::int16_t output, digital;
        int columns, rows;
    };
    // The digital flag is tried only with output 0, where it lowers the screen from 480 to 350
    // rows. Output 4 is the PCX file, whose 65535 by 65535 stands in place of a screen size.
    for (Case c : {Case{0, 0, 640, 480}, Case{0, 1, 640, 350}, Case{1, 0, 320, 200}, Case{2, 0, 640, 480},
                   Case{3, 0, 640, 480}, Case{4, 0, 65535, 65535}}) {
        settings.output = c.output;
        settings.digital = c.digital;
        ScreenGeometry geometry = output_geometry(settings);
        EXPECT_EQ(geometry.columns, c.columns) << c.output;
        EXPECT_EQ(geometry.rows, c.rows) << c.output;
    }
}

// Expected before the settings report and before the colour count error, but not before the usage
// text.
const char* const banner = "NUVEK batch quantizer: true-color TARGA to palette image\n\n";

// Builds the four report lines and the blank line after them. The colours argument carries the
// palette kind as well, for example "8 (digital)".
std::string report(const char* display, const char* method, const char* rendering, const char* colours)
{
    return std::string("Target Display   : ") + display + "\nReduction Method : " + method
        + "\nRendering Method : " + rendering + "\nTarget Colors    : " + colours + "\n\n";
}

// Runs against a missing picture: everything up to opening the input shows.
TEST(QuantizerProgram, SettingsReportAndFileNames)
{
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        std::string expected;
    };
    // The leading newline puts a blank line between the file names and the error.
    const std::string missing = "\nError: Could not open input file.\n";
    // A lone /Z counts twice, as the option that selects the PCX file and as the last argument,
    // hence as the picture's name. The Output File line is expected only where /Z is given. The
    // name of 600 letters has to appear in full, so a fixed buffer for names or report lines would
    // show up here.
    const Case cases[] = {
        {{}, {"/Z"},
         report("PCX File", "Popularity", "Straight Map", "256 (analouge)")
             + "Input File  : /Z.TGA\nOutput File : /Z.PCX\n" + missing},
        {{}, {"pic"}, report("VGA 256 Color", "Popularity", "Straight Map", "256 (analouge)")
                          + "Input File  : PIC.TGA\n" + missing},
        {{{"TGAEXT", "PIX"}}, {"pic"}, report("VGA 256 Color", "Popularity", "Straight Map", "256 (analouge)")
                                           + "Input File  : PIC.PIX\n" + missing},
        {{}, {"pic.x"}, report("VGA 256 Color", "Popularity", "Straight Map", "256 (analouge)")
                            + "Input File  : PIC.X\n" + missing},
        {{}, {"/Z", "../img/pic"},
         report("PCX File", "Popularity", "Straight Map", "256 (analouge)")
             + "Input File  : ../img/PIC.TGA\nOutput File : ../img/PIC.PCX\n" + missing},
        {{{"NUVEK", "/Am /P16"}}, {"/Ap", "pic"},
         report("VGA 256 Color", "Popularity", "Straight Map", "16 (analouge)") + "Input File  : PIC.TGA\n" + missing},
        {{}, {"/P300", "pic"}, report("VGA 256 Color", "Popularity", "Straight Map", "256 (analouge)")
                                   + "Input File  : PIC.TGA\n" + missing},
        {{}, {"/Vo", "/P64", "pic"}, report("Orchid SVGA", "Popularity", "Straight Map", "64 (analouge)")
                                         + "Input File  : PIC.TGA\n" + missing},
        {{}, {"/Vp", "/Ab", "pic"}, report("Paradise SVGA", "Biased Median Cut", "Straight Map", "256 (analouge)")
                                        + "Input File  : PIC.TGA\n" + missing},
        {{}, {"/Pa", "/Am", "pic"}, report("VGA 16 Color", "Median Cut", "Straight Map", "16 (analouge)")
                                        + "Input File  : PIC.TGA\n" + missing},
        {{}, {"/T", "/Vo", "/P64", "pic"},
         report("VGA 16 Color", "Popularity", "KessaDither (tm)", "8 (digital)") + "Input File  : PIC.TGA\n"
             + missing},
        {{}, {"/T", "/Z", "pic"},
         report("PCX File", "Popularity", "KessaDither (tm)", "8 (analouge)")
             + "Input File  : PIC.TGA\nOutput File : PIC.PCX\n" + missing},
        {{}, {"/Pd", "pic"}, report("VGA 16 Color", "Popularity", "Straight Map", "16 (digital)")
                                 + "Input File  : PIC.TGA\n" + missing},
        {{}, {std::string(600, 'n')}, report("VGA 256 Color", "Popularity", "Straight Map", "256 (analouge)")
                                          + "Input File  : " + std::string(600, 'N') + ".TGA\n" + missing},
    };
    testkit::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        // Empty values make run_program remove both variables, so settings in the tester's own
        // shell cannot leak in. The case's values must be laid over them afterwards, or they would
        // be lost.
        std::map<std::string, std::string> environment = {{"NUVEK", ""}, {"TGAEXT", ""}};
        for (const auto& [name, value] : c.environment)
            environment[name] = value;
        testkit::RunResult run = testkit::run_program("nuvekq", c.arguments, dir.path().string(), environment);
        EXPECT_EQ(run.status, 1);
        // The error text is expected on standard output together with the report; standard error
        // is not compared.
        EXPECT_EQ(run.output, banner + c.expected);
    }
}

TEST(QuantizerProgram, UsageWithoutArguments)
{
    testkit::TempDir dir;
    // NUVEK holds an option here, yet the usage still appears: words from the environment do not
    // count as arguments.
    testkit::RunResult run = testkit::run_program("nuvekq", {}, dir.path().string(), {{"NUVEK", "/Z"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "usage: nuvekq [options] input_file\n"
              "       nuvekq [options] file1 file2 ...   (several files, each written as with one; needs /Z or /N)\n"
              "options: (can also be placed in \"NUVEK\" environment variable)\n"
              "<< Palette Options >>\n"
              "  /Pd - quantize to 16 color digital palette (EGA Display)\n"
              "  /Pa - quantize to 16 color analouge palette (VGA16 Display)\n"
              "  /Pv - quantize to 256 color analouge palette (VGA256 Display, default)\n"
              "  /Pn - quantize to 'n' color analouge palette (VGA256 Display)\n"
              "<< Algorithm Options >>\n"
              "  /Am - use standard median cut algorithm\n"
              "  /Ab - use median cut algorithm biased by brightness rules\n"
              "  /Ap - use modified popularity algorithm (default)\n"
              "  /R  - refine the computed palette to the picture's colors\n"
              "  /S  - with several files: one palette shared by all of them\n"
              "  /T  - use KessaDither(tm) to dither file to 8 colors.\n"
              "  /Cn - set color combine value to 'n'.  Default is to automatically\n"
              "        determine combine value based on image content.\n"
              "<< Target Device Options >>\n"
              "  /Vv - use standard VGA 320x200 display (default)\n"
              "  /Vo - use Orchid SVGA 640x480 display\n"
              "  /Vp - use Paradise SVGA 640x480 display\n"
              "  /Z  - output to Zsoft .PCX file\n"
              "  /N  - output to a palette .PNG file (with /Z: both files)\n");
}

// A colour count of 0 leaves nothing to map to: the run is refused before
// any file is touched, unless KessaDither sets its 8 colours.
TEST(QuantizerProgram, NoColoursIsRefused)
{
    testkit::TempDir dir;
    // /P without digits reads as 0, so both spellings must end in the same refusal.
    for (const char* option : {"/P0", "/P"}) {
        testkit::RunResult run = testkit::run_program("nuvekq", {"/Z", option, "pic"}, dir.path().string(),
                                                      {{"NUVEK", ""}});
        EXPECT_EQ(run.status, 1);
        // No settings report stands between the banner and the error, so the check comes before
        // the report. The conversion to std::string is needed because two character pointers
        // cannot be added.
        EXPECT_EQ(run.output, std::string(banner) + "Error: The color count must be 1 to 256.\n");
    }
    // This run gets past the colour check and prints its report, so only the colour line is
    // searched for. It reads analogue rather than digital because /Z is given.
    testkit::RunResult run = testkit::run_program("nuvekq", {"/Z", "/P0", "/T", "pic"}, dir.path().string(),
                                                  {{"NUVEK", ""}});
    EXPECT_NE(run.output.find("Target Colors    : 8 (analouge)"), std::string::npos);
}

} // namespace
