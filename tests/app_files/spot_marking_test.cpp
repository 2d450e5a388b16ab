// Spot areas on a screen in memory: after every operation the screen must be
// the picture with exactly the stored outlines on it.
#include "app/spot_marking.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

namespace {

constexpr int screen_w = 60, screen_h = 40;
constexpr std::uint8_t outline = 99;

// A 40 x 30 picture at (5, 10) on a 60 x 40 screen; its pixels are their
// own position, so any pixel left wrong shows.
class MemoryCanvas final : public SpotCanvas {
public:
    SpotView view;
    std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(screen_w * screen_h, 0);

    MemoryCanvas()
    {
        view.place_x = 10;
        view.place_y = 5;
        view.image_width = 40;
        view.image_height = 30;
        view.left = 10;
        view.top = 5;
        view.right = 50;
        view.bottom = 35;
        screen = picture();
    }
    std::uint8_t image_pixel(int y, int x) const { return static_cast<std::uint8_t>((y * 7 + x) % 90); }
    std::vector<std::uint8_t> picture() const
    {
        std::vector<std::uint8_t> pixels(screen_w * screen_h, 0);
        for (int y = view.top; y < view.bottom; ++y)
            for (int x = view.left; x < view.right; ++x)
                pixels[y * screen_w + x] = image_pixel(y + view.view_y - view.place_y, x + view.view_x - view.place_x);
        return pixels;
    }
    template <typename Pixel>
    static void each_outline_pixel(const SpotArea& a, Pixel pixel)
    {
        for (int x = a.screen_x; x < a.screen_x + a.screen_width; ++x) {
            pixel(a.screen_y, x);
            pixel(a.screen_y + a.screen_height - 1, x);
        }
        for (int y = a.screen_y; y < a.screen_y + a.screen_height; ++y) {
            pixel(y, a.screen_x);
            pixel(y, a.screen_x + a.screen_width - 1);
        }
    }
    void draw_outline(const SpotArea& a) override
    {
        each_outline_pixel(a, [&](int y, int x) { screen[y * screen_w + x] = outline; });
    }
    void restore_outline(const SpotArea& a) override
    {
        const std::vector<std::uint8_t> clean = picture();
        each_outline_pixel(a, [&](int y, int x) { screen[y * screen_w + x] = clean[y * screen_w + x]; });
    }
    // The picture with the first `count` outlines of the list on it.
    std::vector<std::uint8_t> expected(const SpotList& list) const
    {
        std::vector<std::uint8_t> pixels = picture();
        for (int i = 0; i < list.spot_area_count; ++i)
            each_outline_pixel(list.spot_areas[i], [&](int y, int x) { pixels[y * screen_w + x] = outline; });
        return pixels;
    }
};

// Mouse positions while the button is held; the last is where it is let go.
class Path final : public SpotPointer {
public:
    explicit Path(std::vector<std::pair<int, int>> points) : points_(points.begin(), points.end()) {}
    bool left_held(std::int32_t& x, std::int32_t& y) override
    {
        x = points_.front().first;
        y = points_.front().second;
        points_.pop_front();
        return !points_.empty();
    }

private:
    std::deque<std::pair<int, int>> points_;
};

class SpotMarkingTest : public ::testing::Test {
protected:
    void SetUp() override { spot_reset(list, 40, 30); }
    void drag(int x0, int y0, std::vector<std::pair<int, int>> points)
    {
        Path path(std::move(points));
        marking.press(y0, x0, path);
    }
    void expect_screen() { EXPECT_EQ(canvas.screen, canvas.expected(list)); }

    SpotList list;
    MemoryCanvas canvas;
    SpotMarking marking{list, canvas.view, canvas};
};

TEST_F(SpotMarkingTest, DragOpensAnAreaInPictureCoordinates)
{
    drag(15, 10, {{20, 12}, {25, 30}, {30, 20}});
    ASSERT_EQ(list.spot_area_count, 1);
    const SpotArea& area = list.spot_areas[0];
    EXPECT_EQ(area.screen_x, 15);
    EXPECT_EQ(area.screen_y, 10);
    EXPECT_EQ(area.width, 15);
    EXPECT_EQ(area.height, 10);
    EXPECT_EQ(area.x, 5);
    EXPECT_EQ(area.y, 5);
    expect_screen();

    // Dragged past the picture's edge, the band stops at its last visible pixel.
    drag(40, 30, {{55, 38}});
    ASSERT_EQ(list.spot_area_count, 2);
    EXPECT_EQ(list.spot_areas[1].width, 9);
    EXPECT_EQ(list.spot_areas[1].height, 4);
    expect_screen();

    // A band without width stores nothing and leaves nothing behind.
    drag(20, 20, {{25, 25}, {20, 28}});
    EXPECT_EQ(list.spot_area_count, 2);
    expect_screen();
}

TEST_F(SpotMarkingTest, PressInsideMovesOnBorderOpensAnew)
{
    drag(15, 10, {{25, 20}});
    // On the border: a new area.
    drag(15, 15, {{18, 18}});
    EXPECT_EQ(list.spot_area_count, 2);
    marking.delete_last();
    expect_screen();

    // Inside: moved, and held inside the visible picture.
    drag(20, 15, {{23, 19}, {60, 19}});
    ASSERT_EQ(list.spot_area_count, 1);
    const SpotArea& area = list.spot_areas[0];
    EXPECT_EQ(area.screen_x, 40); // 50 - width 10
    EXPECT_EQ(area.screen_y, 14);
    EXPECT_EQ(area.x, 30);
    EXPECT_EQ(area.y, 9);
    expect_screen();
}

TEST_F(SpotMarkingTest, TheSixthReplacesTheFifthAndTheRightButtonRemovesLastFirst)
{
    for (int i = 0; i < 5; ++i)
        drag(12 + 6 * i, 7, {{20 + 6 * i, 20 + i}}); // each crossing the one before
    EXPECT_EQ(list.spot_area_count, 5);
    EXPECT_TRUE(list.spot_list_full);
    const SpotArea first_four_end = list.spot_areas[3];
    drag(40, 28, {{45, 31}});
    EXPECT_EQ(list.spot_area_count, 5);
    EXPECT_EQ(list.spot_areas[4].screen_x, 40);
    EXPECT_EQ(list.spot_areas[3].screen_x, first_four_end.screen_x);
    expect_screen();

    marking.delete_last();
    EXPECT_EQ(list.spot_area_count, 4);
    EXPECT_FALSE(list.spot_list_full);
    expect_screen(); // crossing outlines of the others are whole again
    drag(41, 29, {{46, 33}});
    EXPECT_EQ(list.spot_area_count, 5);
    expect_screen();

    while (list.spot_area_count > 0)
        marking.delete_last();
    expect_screen();
    EXPECT_FALSE(has_spot_areas(list, 40, 30));
}

TEST_F(SpotMarkingTest, ScrollingMovesThePictureRectangleNotTheOutline)
{
    marking.shift(5, 0);
    EXPECT_FALSE(has_spot_areas(list, 40, 30)); // the whole-picture entry stays
    drag(15, 10, {{25, 20}});
    marking.shift(-3, 2);
    EXPECT_EQ(list.spot_areas[0].y, 2);
    EXPECT_EQ(list.spot_areas[0].x, 7);
    EXPECT_EQ(list.spot_areas[0].screen_y, 10);
    marking.erase_all();
    EXPECT_EQ(canvas.screen, canvas.picture());
    marking.redraw_all();
    expect_screen();
}

TEST(SpotOutline, ColourIsHotUnlessTheTextIsHot)
{
    EXPECT_EQ(spot_outline_color(0, 1, 2), 2);
    EXPECT_EQ(spot_outline_color(2, 1, 2), 1);
}

} // namespace
