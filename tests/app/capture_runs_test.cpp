// nuvek run headless on scripts with each simulated board: a TARGA board
// receives each loaded image upside down from row 480 and Scroll Frame
// Buffer moves it; the EV680 and EV683 switch live video, grab a still
// picture and reduce it as a file of the same rows would be reduced.
#include "tests/app/nuvek_runs.h"
#include "tests/app_files/selector_runs.h"
#include "tests/app/plain_targa.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An uncompressed top-down TARGA of 16, 24 or 32 bits whose pixel (x, y)
// encodes both.
Bytes coded_targa(int width, int height, int bytes)
{
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto blue = static_cast<std::uint8_t>((x / 40) * 16), green = static_cast<std::uint8_t>((y / 40) * 16);
            const auto red = static_cast<std::uint8_t>(((x + y) / 50) * 8);
            if (bytes == 2) {
                const unsigned word = (blue >> 3) | (green >> 3) << 5 | static_cast<unsigned>(red >> 3) << 10;
                pixels.push_back(static_cast<std::uint8_t>(word & 0xFF));
                pixels.push_back(static_cast<std::uint8_t>(word >> 8));
                continue;
            }
            pixels.insert(pixels.end(), {blue, green, red});
            if (bytes == 4)
                pixels.push_back(0);
        }
    return plain_targa(width, height, bytes, pixels);
}

struct Targa {
    int width = 0, height = 0, bytes = 0;
    const std::uint8_t* pixels = nullptr; // top row first
    const std::uint8_t* at(int x, int y) const
    {
        return pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x))
            * static_cast<std::size_t>(bytes);
    }
};

// The uncompressed top-down files these tests write and the board memory
// files the program writes.
Targa parse(const Bytes& file)
{
    Targa t;
    t.width = file.at(12) | file.at(13) << 8;
    t.height = file.at(14) | file.at(15) << 8;
    t.bytes = file.at(16) / 8;
    t.pixels = file.data() + 18 + file.at(0);
    EXPECT_EQ(file.at(17) & 0x20, 0x20);
    EXPECT_GE(file.size(), 18u + file.at(0) + static_cast<std::size_t>(t.width * t.height * t.bytes));
    return t;
}

// Blue, green, red of a pixel of 2, 3 or 4 bytes, 5-bit values widened.
std::array<int, 3> colour(const std::uint8_t* p, int bytes)
{
    if (bytes == 2) {
        const int word = p[0] | p[1] << 8;
        return {(word & 0x1F) << 3, ((word >> 5) & 0x1F) << 3, ((word >> 10) & 0x1F) << 3};
    }
    return {p[0], p[1], p[2]};
}

NuvekRun run_with_board(const testkit::TempDir& dir, const std::string& script, const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& board)
{
    ConfigRecord record = standard_config();
    record.set_word(config_frame_buffer_offset, 1);
    write_config_file(dir, record);
    std::map<std::string, std::string> environment = board;
    environment["NUVEK_BOARD_MEMORY"] = dir.file("memory.tga");
    return run_nuvek(dir, "key Enter\n" + script + "key Ctrl-X\n", arguments, environment);
}

// Board row 480 - i holds image row r0 + i from column c0 on; row 0 and the
// rows below the image stay clear.
void expect_targa_board(const Targa& board, const Targa& image, int c0, int r0, const std::string& what)
{
    const int columns = std::min(512, image.width - c0);
    const int rows = std::min(480, image.height - r0);
    for (int i : {0, 1, 100, rows - 1}) {
        for (int c : {0, 1, columns - 1})
            EXPECT_EQ(colour(board.at(c, 480 - i), board.bytes), colour(image.at(c0 + c, r0 + i), image.bytes))
                << what << " image row " << r0 + i << " column " << c0 + c;
        if (columns < 512) {
            EXPECT_EQ(colour(board.at(columns, 480 - i), board.bytes), (std::array<int, 3>{0, 0, 0})) << what;
        }
    }
    for (int row : {0, std::max(480 - rows, 0)})
        for (int c : {0, 200, 511})
            EXPECT_EQ(colour(board.at(c, row), board.bytes), (std::array<int, 3>{0, 0, 0})) << what << " row " << row;
}

TEST(CaptureRuns, TargaBoardsTakeEachLoadedImageAndScroll)
{
    struct Case {
        std::string board, model;
        int image_bytes;
    };
    const Case cases[] = {{"TARGA16 240 D000", "T1", 3}, {"TARGA24 240 D000", "T2", 4}, {"TARGA32 240 D000", "T3", 2}};
    for (const Case& c : cases) {
        testkit::TempDir dir;
        testkit::write_file(dir.file("photo.tga"), coded_targa(800, 600, c.image_bytes));
        const Bytes image_file = testkit::read_file(dir.file("photo.tga"));
        const Targa image = parse(image_file);
        const std::map<std::string, std::string> board = {
            {"NUVEK_BOARD", c.board}, {"TARGASET", c.model}, {"TARGA", "2 4 6"}};

        NuvekRun run = run_with_board(dir, "", {"photo.tga"}, board);
        ASSERT_EQ(run.trace, (std::vector<std::string>{"command: Load image argument"})) << trace_text(run);
        Bytes memory = testkit::read_file(dir.file("memory.tga"));
        expect_targa_board(parse(memory), image, 0, 0, c.board);

        // The image is larger than the view: the click at (100, 50) is image
        // column 100, row 50.
        run = run_with_board(dir, "key Alt-B\nmoveto 100 50\nclick left\n", {"photo.tga"}, board);
        ASSERT_EQ(run.trace, (std::vector<std::string>{"command: Load image argument", "command: Scroll Frame Buffer"}))
            << trace_text(run);
        memory = testkit::read_file(dir.file("memory.tga"));
        expect_targa_board(parse(memory), image, 100, 50, c.board + " scrolled");

        // The right button cancels: the board keeps the image from (0, 0).
        run = run_with_board(dir, "key Alt-B\nmoveto 100 50\nclick right\n", {"photo.tga"}, board);
        memory = testkit::read_file(dir.file("memory.tga"));
        expect_targa_board(parse(memory), image, 0, 0, c.board + " cancelled");
    }
}

// PPM of a palette image file, through netpbm.
Bytes as_ppm(const testkit::TempDir& dir, const std::string& name)
{
    const auto run = testkit::run_shell("pcxtoppm " + dir.file(name) + " > " + dir.file(name + ".ppm"));
    EXPECT_EQ(run.status, 0) << run.errors;
    return testkit::read_file(dir.file(name + ".ppm"));
}

TEST(CaptureRuns, EvBoardsGrabAndReduceAsAFileOfTheirRows)
{
    if (!testkit::have_program("pcxtoppm"))
        GTEST_SKIP() << "netpbm is not installed";
    struct Case {
        std::string board, variable, value;
        int video_bytes;
        int width;
    };
    const Case cases[] = {
        {"EV680", "EV680", "P 208", 2, 512}, {"EV683", "EV683", "P 210", 3, 512}, {"EV683 wide", "EV683", "P 210", 3, 646}};
    for (const Case& c : cases) {
        const std::string what = c.board + " " + c.value;
        testkit::TempDir dir;
        testkit::write_file(dir.file("video.tga"), coded_targa(700, 500, c.video_bytes));
        const std::map<std::string, std::string> board = {
            {"NUVEK_BOARD", c.board}, {c.variable, c.value}, {"NUVEK_VIDEO", dir.file("video.tga")}};
        // Live on and off, a grab, the buffer reduced and saved; Scroll has
        // nothing to copy: the buffer image is the board's own picture.
        NuvekRun run = run_with_board(
            dir, "key Alt-1\nkey Alt-1\nkey Alt-2\nkey Alt-4\nkey Alt-B\n" + choose("Alt-S", false, 0, "BUFFER.PCX"), {},
            board);
        const std::vector<std::string> expected = {"command: Toggle Live Mode",  "command: Toggle Live Mode",
                                                   "command: Grab Live Image",   "command: Reduce Buffer Image",
                                                   "command: Scroll Frame Buffer", "command: Save as"};
        ASSERT_EQ(run.trace, expected) << what << trace_text(run);

        // The board holds the still picture's top left.
        Bytes memory = testkit::read_file(dir.file("memory.tga"));
        const Bytes video_file = testkit::read_file(dir.file("video.tga"));
        const Targa video = parse(video_file);
        Targa held = parse(memory);
        for (int y : {0, 200, 485})
            for (int x : {0, 300, c.width - 1})
                EXPECT_EQ(colour(held.at(x, y), held.bytes), colour(video.at(x, y), video.bytes)) << what;

        // Exactly the board's rows, width x 486, as a file of its depth.
        const auto row_bytes = static_cast<std::size_t>(c.width * held.bytes);
        Bytes pixels;
        for (int y = 0; y < 486; ++y)
            pixels.insert(pixels.end(), held.at(0, y), held.at(0, y) + row_bytes);
        testkit::write_file(dir.file("ROWS.TGA"), plain_targa(c.width, 486, held.bytes, pixels));
        run = run_with_board(dir, choose("Alt-S", false, 0, "FILE.PCX"), {"ROWS.TGA"}, {});
        ASSERT_EQ(run.trace, (std::vector<std::string>{"command: Load image argument", "command: Save as"}))
            << what << trace_text(run);
        EXPECT_EQ(as_ppm(dir, "BUFFER.PCX"), as_ppm(dir, "FILE.PCX")) << what;
    }
}

} // namespace
