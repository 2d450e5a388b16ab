// Outputs the host will not take: every tool that writes a file gives its
// own message and then the host's reason, and fails; a name too long for the
// directory is refused before any work.
#include "formats/pcx.h"
#include "tests/tools/tool_fixtures.h"

#include <gtest/gtest.h>

using namespace tool_fixtures;
using testkit::TempDir;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int side = 128; // every output is well above the size limit below

Bytes pcx_256_bytes()
{
    PcxHeader header;
    header.bits_per_pixel = 8;
    header.planes = 1;
    header.x_max = side;
    header.y_max = side;
    header.bytes_per_line = side;
    ByteWriter writer;
    write_pcx_header_fields(writer, header);
    for (int i = 0; i < side * side; ++i)
        writer.u8(static_cast<std::uint8_t>(i % 0xC0));
    writer.u8(0x0C);
    for (int i = 0; i < 768; ++i)
        writer.u8(static_cast<std::uint8_t>(i));
    return writer.data();
}

Bytes packed_targa_bytes()
{
    Targa picture;
    picture.header = plain_header(side, side, 24);
    picture.header.image_type = targa_true_color_rle;
    for (int r = 0; r < side; ++r)
        picture.pixels.insert(picture.pixels.end(), {0xFF, static_cast<std::uint8_t>(r), 1, 2});
    return targa_bytes(picture);
}

} // namespace

TEST(ToolOutputFailures, WriteFailuresGiveTheHostsReason)
{
    TempDir dir;
    Targa plain;
    plain.header = plain_header(side, side, 24);
    plain.pixels = noise_bytes(std::size_t{side} * side * 3, 5);
    write_targa(dir.file("in.tga"), plain);
    testkit::write_file(dir.file("rle.tga"), packed_targa_bytes());
    testkit::write_file(dir.file("p.pcx"), pcx_256_bytes());
    MicrotekFile scan;
    scan.width = side;
    scan.height = side;
    scan.planes = noise_bytes(std::size_t{side} * side * 3, 7);
    testkit::write_file(dir.file("scan.tif"), microtek_bytes(scan));

    struct Case {
        const char* program;
        const char* arguments;
        const char* message; // the tool's own line, the reason follows it
        int status;
    };
    const Case cases[] = {
        {"convimg", "p.pcx", ": I/O error accessing file.\n", 2},
        {"tgafit", "in.tga out.tga", "Error: Could not write output file.\n", 254},
        {"tgaplain", "rle.tga out.tga", "Could not write output file.\n", 1},
        {"scanconv", "scan.tif", "Could not write output file.\n", 253},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // A file-size limit of a few kilobytes; with SIGXFSZ ignored, the
        // write past it fails with EFBIG instead of ending the program.
        testkit::RunResult run = testkit::run_shell("cd '" + dir.path().string() + "' && trap '' XFSZ && ulimit -f 4 && exec '"
                                                    + testkit::program_path(c.program) + "' " + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(std::string(c.message) + "File too large\n"), std::string::npos) << run.output;
    }
}

TEST(ToolOutputFailures, NameTooLongForTheDirectoryIsRefusedBeforeTheWork)
{
    TempDir dir;
    Targa plain;
    plain.header = plain_header(4, 3, 24);
    plain.pixels = noise_bytes(4 * 3 * 3, 9);
    write_targa(dir.file("in.tga"), plain);
    const std::string long_name = std::string(300, 'n') + ".tga";
    testkit::RunResult run = testkit::run_program("tgafit", {"in.tga", long_name}, dir.path().string());
    EXPECT_EQ(run.status, 254);
    EXPECT_NE(run.output.find("Error: Could not open output file.\nFile name too long\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Input :"), std::string::npos) << "the work never starts";
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "in.tga") << "nothing is left behind";
}
