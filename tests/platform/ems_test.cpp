// The simulated expanded memory: pool size, handles and a page frame that
// shows the mapped pages themselves.
#include "platform/ems.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

TEST(Ems, PoolFollowsTheSetting)
{
    setenv("NUVEK_EMS_PAGES", "0", 1);
    EXPECT_FALSE(ems_present());
    EXPECT_EQ(ems_free_pages(), -1);
    EXPECT_EQ(ems_page_frame(), nullptr);
    std::uint16_t handle = 0;
    EXPECT_NE(ems_allocate(1, &handle), 0);

    setenv("NUVEK_EMS_PAGES", "99999", 1);
    EXPECT_TRUE(ems_present());
    EXPECT_EQ(ems_free_pages(), 65535);
    unsetenv("NUVEK_EMS_PAGES");
    EXPECT_EQ(ems_free_pages(), 65535);
}

TEST(Ems, AllocationCountsPagesAndReleaseGivesThemBack)
{
    setenv("NUVEK_EMS_PAGES", "10", 1);
    std::uint16_t a = 0, b = 0, c = 0;
    ASSERT_EQ(ems_allocate(6, &a), 0);
    EXPECT_EQ(ems_free_pages(), 4);
    EXPECT_NE(ems_allocate(5, &b), 0);
    EXPECT_NE(ems_allocate(0, &b), 0);
    ASSERT_EQ(ems_allocate(4, &b), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(ems_free_pages(), 0);
    EXPECT_EQ(ems_release(a), 0);
    EXPECT_NE(ems_release(a), 0); // already free
    ASSERT_EQ(ems_allocate(6, &c), 0);
    EXPECT_EQ(ems_release(b), 0);
    EXPECT_EQ(ems_release(c), 0);
    EXPECT_EQ(ems_free_pages(), 10);
    unsetenv("NUVEK_EMS_PAGES");
}

TEST(Ems, FrameShowsTheMappedPage)
{
    std::uint16_t handle = 0;
    ASSERT_EQ(ems_allocate(3, &handle), 0);
    std::uint8_t* frame = ems_page_frame();
    ASSERT_NE(frame, nullptr);
    for (int page = 0; page < 3; ++page) {
        ASSERT_EQ(ems_map_page(handle, page, 0), 0);
        std::memset(frame, 'a' + page, ems_page_bytes);
    }
    // The same logical page in two physical pages: one memory, seen twice.
    ASSERT_EQ(ems_map_page(handle, 1, 0), 0);
    ASSERT_EQ(ems_map_page(handle, 1, 3), 0);
    EXPECT_EQ(frame[0], 'b');
    frame[3 * ems_page_bytes + 100] = 'z';
    EXPECT_EQ(frame[100], 'z');
    ASSERT_EQ(ems_map_page(handle, 2, 2), 0);
    EXPECT_EQ(frame[2 * ems_page_bytes + ems_page_bytes - 1], 'c');

    EXPECT_NE(ems_map_page(handle, 3, 0), 0);  // past the handle's pages
    EXPECT_NE(ems_map_page(handle, 0, 4), 0);  // no such physical page
    EXPECT_NE(ems_map_page(handle + 1, 0, 0), 0);
    EXPECT_EQ(ems_release(handle), 0);
    // Released pages no longer show through the frame.
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[3 * ems_page_bytes + 100], 0);
}

TEST(Ems, WritesThroughTheFrameStayWithTheirPage)
{
    // Pages written through one physical page, read back through others,
    // and a page shown twice that goes back to being shown once.
    std::uint16_t handle = 0;
    ASSERT_EQ(ems_allocate(6, &handle), 0);
    std::uint8_t* frame = ems_page_frame();
    for (int page = 0; page < 6; ++page) {
        ASSERT_EQ(ems_map_page(handle, page, page % 2), 0);
        frame[(page % 2) * ems_page_bytes + page] = static_cast<std::uint8_t>(10 + page);
    }
    for (int page = 5; page >= 0; --page) {
        const int physical = 3 - page % 4;
        ASSERT_EQ(ems_map_page(handle, page, physical), 0);
        EXPECT_EQ(frame[physical * ems_page_bytes + page], 10 + page) << page;
    }
    ASSERT_EQ(ems_map_page(handle, 4, 0), 0);
    ASSERT_EQ(ems_map_page(handle, 4, 1), 0);
    frame[ems_page_bytes + 7] = 'w';
    EXPECT_EQ(frame[7], 'w');
    ASSERT_EQ(ems_map_page(handle, 5, 1), 0);
    frame[4] = 'x';
    ASSERT_EQ(ems_map_page(handle, 0, 0), 0);
    ASSERT_EQ(ems_map_page(handle, 4, 2), 0);
    EXPECT_EQ(frame[2 * ems_page_bytes + 7], 'w');
    EXPECT_EQ(frame[2 * ems_page_bytes + 4], 'x');
    EXPECT_EQ(ems_release(handle), 0);
    for (int physical = 0; physical < ems_physical_pages; ++physical)
        EXPECT_EQ(frame[physical * ems_page_bytes + 4], 0);
}

TEST(Ems, FrameSegment)
{
    unsetenv("NUVEK_EMS_FRAME");
    EXPECT_EQ(ems_frame_segment(), 0xE000);
    setenv("NUVEK_EMS_FRAME", "D000", 1);
    EXPECT_EQ(ems_frame_segment(), 0xD000);
    setenv("NUVEK_EMS_FRAME", "c800h", 1);
    EXPECT_EQ(ems_frame_segment(), 0xC800);
    setenv("NUVEK_EMS_FRAME", "12345", 1);
    EXPECT_EQ(ems_frame_segment(), 0xE000);
    setenv("NUVEK_EMS_FRAME", "nonsense", 1);
    EXPECT_EQ(ems_frame_segment(), 0xE000);
    unsetenv("NUVEK_EMS_FRAME");
}
