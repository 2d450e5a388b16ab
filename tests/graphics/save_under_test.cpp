// The save-under stack: nesting, the refused 26th area, exact restores,
// borders.
#include "graphics/save_under.h"
#include "tests/graphics/headless.h"

#include <vector>

namespace {

std::vector<std::uint8_t> screen_copy()
{
    const VideoFrame frame = video_frame();
    return {frame.pixels, frame.pixels + static_cast<std::size_t>(frame.width) * frame.height};
}

// A picture with a different value in every pixel of a small neighbourhood.
void draw_picture(const GfxDriver& d)
{
    for (int r = 0; r < d.height; ++r)
        for (int c = 0; c < 64; ++c)
            d.put_pixel(static_cast<GfxCoord>(r), static_cast<GfxCoord>(c), static_cast<GfxCoord>((r * 3 + c) % d.colours));
}

class SaveUnder : public ::testing::TestWithParam<int> {};

TEST_P(SaveUnder, NestedAreasRestoreExactly)
{
    const GfxDriver& d = enter_mode(GetParam());
    save_under_init(1, '0', 1000);
    draw_picture(d);
    const std::vector<std::uint8_t> before = screen_copy();
    std::vector<std::vector<std::uint8_t>> stages;
    for (int i = 0; i < save_under_depth_limit; ++i) {
        stages.push_back(screen_copy());
        // Odd columns and widths so the planar areas cut through bytes.
        ASSERT_EQ(save_under_open(i, 3 + i, 20, 10 + i, 1, 2 + i % 5, i % 2), 0) << "area " << i;
    }
    EXPECT_EQ(save_under_depth(), 25);
    const std::vector<std::uint8_t> full = screen_copy();
    EXPECT_EQ(save_under_open(100, 100, 10, 10, 1, 2, 1), -1);
    EXPECT_EQ(screen_copy(), full) << "the refused area draws nothing";
    for (int i = save_under_depth_limit - 1; i >= 0; --i) {
        d.fill_rect(static_cast<GfxCoord>(i + 2), static_cast<GfxCoord>(4 + i), 5, 5, 7); // drawn inside, thrown away
        save_under_close();
        ASSERT_EQ(screen_copy(), stages[static_cast<std::size_t>(i)]) << "after closing area " << i;
    }
    EXPECT_EQ(screen_copy(), before);
    save_under_close(); // an empty stack is ignored
    EXPECT_EQ(save_under_depth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveUnder, ::testing::Values(3, 4, 5, 6, 11, 27));

TEST(SaveUnderArea, BorderAndFill)
{
    const GfxDriver& d = enter_mode(4);
    save_under_init(0, '0', 1000);
    d.clear_screen(0);
    ASSERT_EQ(save_under_open(10, 3, 6, 10, 9, 4, 1), 0);
    for (int r = 9; r <= 16; ++r)
        for (int c = 2; c <= 13; ++c) {
            const bool inside = r >= 10 && r < 16 && c >= 3 && c < 13;
            const bool edge = inside && (r == 10 || r == 15 || c == 3 || c == 12);
            ASSERT_EQ(shown_pixel(r, c), !inside ? 0 : edge ? 9 : 4) << r << ", " << c;
        }
    ASSERT_EQ(save_under_open(30, 30, 3, 3, 9, 4, 0), 0);
    EXPECT_EQ(shown_pixel(30, 30), 4) << "no border without the flag";
    save_under_close();
    save_under_close();
    EXPECT_EQ(shown_pixel(10, 3), 0);
    // Rows of an area at column 3, 10 pixels wide, take (2 + 1) x 4 bytes.
    EXPECT_EQ(d.span_save_bytes(3, 10), 12);
}

} // namespace
