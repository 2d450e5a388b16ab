// The pixel conversion between image and board rows, the copy of an image
// to each kind of board, and the EV board's picture as the buffer image.
#include "board_fixture.h"

#include "capture/fb_update.h"
#include "formats/format_codes.h"

#include <vector>

namespace {

using Update = BoardTest;

// An image in memory whose pixel (row, column) encodes both, so that a
// misplaced row or column shows; row `failing` can't be read.
class CodedImage final : public RowSource {
public:
    CodedImage(int width, int height, int bytes, int failing = -1)
        : width_(width), height_(height), bytes_(bytes), failing_(failing) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    int pixel_bytes() const override { return bytes_; }
    int read_source_row(int row, std::uint8_t* pixels) override
    {
        if (row == failing_)
            return result_io_error;
        for (int c = 0; c < width_; ++c)
            pixel(row, c, pixels + c * bytes_);
        return 0;
    }
    // The board's 16- or 4-byte form of the pixel.
    void pixel(int row, int column, std::uint8_t* out) const
    {
        const auto blue = static_cast<std::uint8_t>((row * 8) & 0xF8);
        const auto green = static_cast<std::uint8_t>((column * 8) & 0xF8);
        const auto red = static_cast<std::uint8_t>(((row + column) * 8) & 0xF8);
        if (bytes_ == 2) {
            const unsigned word = (blue >> 3) | (green >> 3) << 5 | static_cast<unsigned>(red >> 3) << 10;
            out[0] = static_cast<std::uint8_t>(word);
            out[1] = static_cast<std::uint8_t>(word >> 8);
            return;
        }
        out[0] = blue;
        out[1] = green;
        out[2] = red;
        if (bytes_ == 4)
            out[3] = 0x77;
    }

private:
    int width_, height_, bytes_, failing_;
};

TEST(FbConvertPixels, EveryPairOfFormats)
{
    // One pixel: blue 0x18, green 0x50, red 0xF8 (5-bit 3, 10, 31).
    const std::vector<std::uint8_t> p16{0x43, 0x7D}, p24{0x18, 0x50, 0xF8}, p32{0x18, 0x50, 0xF8, 0x99};
    struct Case {
        const std::vector<std::uint8_t>* source;
        int from, to;
        bool file_flag;
        std::vector<std::uint8_t> want;
    };
    const Case cases[] = {
        {&p16, 0, 0, 0, {0x43, 0x7D}},
        {&p16, 0, 1, 0, {0x18, 0x50, 0xF8, 0}},
        {&p16, 0, 1, 1, {0x18, 0x50, 0xF8}},
        {&p16, 0, 2, 1, {0x18, 0x50, 0xF8, 0}},
        {&p24, 1, 0, 0, {0x43, 0x7D}},
        {&p24, 1, 1, 1, {0x18, 0x50, 0xF8, 0}},
        {&p24, 1, 2, 0, {0x18, 0x50, 0xF8, 0}},
        {&p32, 2, 0, 0, {0x43, 0x7D}},
        {&p32, 2, 1, 1, {0x18, 0x50, 0xF8}},
        // into a TARGA 24 board: 4 bytes, the fourth 0
        {&p32, 2, 1, 0, {0x18, 0x50, 0xF8, 0}},
        {&p32, 2, 2, 0, {0x18, 0x50, 0xF8, 0x99}},
    };
    for (const Case& c : cases) {
        // two pixels, so that the step from one to the next is checked too
        std::vector<std::uint8_t> source(*c.source);
        source.insert(source.end(), c.source->begin(), c.source->end());
        std::vector<std::uint8_t> out(16, 0xEE);
        fb_convert_pixels(source.data(), out.data(), c.from, c.to, c.file_flag, 2);
        std::vector<std::uint8_t> want(c.want);
        want.insert(want.end(), c.want.begin(), c.want.end());
        out.resize(want.size());
        EXPECT_EQ(out, want) << c.from << " -> " << c.to << " flag " << c.file_flag;
    }
}

TEST_F(Update, TargaRowsGoUpsideDownFromRow480AndRowZeroStaysClear)
{
    machine({{"NUVEK_BOARD", "TARGA32 240 D000"}, {"TARGASET", "T3"}, {"TARGA", "2 4 6"}});
    ASSERT_EQ(fb_detect(), 0);
    SimBoardRecord& record = *sim_board();
    std::fill(record.memory.begin(), record.memory.end(), std::uint8_t{0x55});
    CodedImage image(640, 600, 3);
    ASSERT_EQ(fb_update_rows(image, 100, 20), 0);
    std::uint8_t want[4];
    for (int i : {0, 1, 200, 479}) {
        for (int c : {0, 511}) {
            image.pixel(20 + i, 100 + c, want);
            want[3] = 0;
            EXPECT_TRUE(std::equal(want, want + 4, record.pixel(480 - i, c))) << "image row " << 20 + i << " col " << c;
        }
    }
    for (int c : {0, 511})
        EXPECT_TRUE(std::all_of(record.pixel(0, c), record.pixel(0, c) + 4, [](auto b) { return b == 0; }));
    EXPECT_EQ(record.control[0], 0x40);
}

TEST_F(Update, EvBoardsTakeRowsFromTheTopAndReadThemBack)
{
    struct Case {
        std::map<std::string, std::string> variables;
        int image_bytes;
    };
    const Case cases[] = {
        {{{"NUVEK_BOARD", "EV680"}, {"EV680", "P 208"}}, 2},
        {{{"NUVEK_BOARD", "EV683 wide"}, {"EV683", "P 210"}}, 4},
        {{{"NUVEK_BOARD", "EV683"}, {"EV683", "P 210"}}, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        machine(c.variables);
        ASSERT_EQ(fb_detect(), 0);
        const std::string name = c.variables.begin()->second;
        // narrower than the board and with a column offset: the rest of each
        // row stays 0 from the clear; rows below the image too
        CodedImage image(300, 400, c.image_bytes);
        ASSERT_EQ(fb_update_rows(image, 40, 10), 0);
        FbBufferImage& buffer = fb_buffer_image();
        ASSERT_EQ(buffer.buffer_height(), 486);
        ASSERT_EQ(buffer.buffer_width(), fb_board.width);
        const int board_bytes = fb_board.pixel_bytes;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(buffer.buffer_width() * board_bytes));
        std::vector<std::uint8_t> want(row.size(), 0);
        CodedImage board_form(300, 400, board_bytes);
        for (int r : {0, 1, 389, 390, 485}) {
            std::fill(want.begin(), want.end(), std::uint8_t{0});
            if (r < 390)
                for (int col = 0; col < 260; ++col) {
                    board_form.pixel(10 + r, 40 + col, want.data() + col * board_bytes);
                    // 32 -> 32 is copied with its fourth byte; from 16 bits it is 0
                    if (board_bytes == 4 && c.image_bytes == 2)
                        want[static_cast<std::size_t>(col * 4 + 3)] = 0;
                }
            ASSERT_TRUE(buffer.read_buffer_row(r, row.data()));
            EXPECT_EQ(row, want) << name << " row " << r;
        }
    }
}

TEST_F(Update, AFailingRowStopsTheCopyWithItsCode)
{
    machine({{"NUVEK_BOARD", "EV680"}, {"EV680", "P 208"}});
    ASSERT_EQ(fb_detect(), 0);
    CodedImage image(512, 486, 2, 5);
    EXPECT_EQ(fb_update_rows(image, 0, 0), result_io_error);
}

TEST_F(Update, ATargaBoardIsNoBufferImage)
{
    machine({{"NUVEK_BOARD", "TARGA16 240 D000"}, {"TARGASET", "T1"}, {"TARGA", "2 4 6"}});
    ASSERT_EQ(fb_detect(), 0);
    std::vector<std::uint8_t> row(2048);
    EXPECT_FALSE(fb_buffer_image().read_buffer_row(0, row.data()));
}

} // namespace
