// The simulated expanded memory: pool size, handles and a page frame that
// shows the mapped pages themselves.
#include "platform/ems.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

// Checks the simulated expanded memory through its public calls: a handle is allocated, its
// logical pages are mapped into four physical pages of one frame or reached by moves, and the
// handle is released. The tests share one process, so the pool, the frame and the NUVEK_EMS_PAGES
// setting carry over from one to the next. A test that changes the setting unsets it at its end,
// and handles are released so that later page counts start from a full pool. The setting is read
// anew as calls come in, which lets a test change the pool size halfway.
TEST(Ems, PoolFollowsTheSetting)
{
    setenv("NUVEK_EMS_PAGES", "0", 1);
    EXPECT_FALSE(ems_present());
    EXPECT_EQ(ems_free_pages(), -1);
    EXPECT_EQ(ems_page_frame(), nullptr);
    std::uint16_t handle = 0;
    EXPECT_NE(ems_allocate(1, &handle), 0);

    // A setting above the largest pool is cut to 65535 instead of being refused. Without a setting
    // the pool has that same size.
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
    // Six of ten pages leave 4, so the request for 5 must fail, and so must one for 0. Neither
    // refusal may cost pages: the request for exactly 4 still succeeds afterwards and brings the
    // count to 0.
    ASSERT_EQ(ems_allocate(6, &a), 0);
    EXPECT_EQ(ems_free_pages(), 4);
    EXPECT_NE(ems_allocate(5, &b), 0);
    EXPECT_NE(ems_allocate(0, &b), 0);
    ASSERT_EQ(ems_allocate(4, &b), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(ems_free_pages(), 0);
    EXPECT_EQ(ems_release(a), 0);
    EXPECT_NE(ems_release(a), 0); // already free
    // This succeeds only if the release of a returned its six pages while b still held its four,
    // so handles need not be released in the order they were made.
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
    // The three pages take turns in physical page 0 and are filled with 'a', 'b' and 'c'. Each
    // mapping replaces the one before, so the checks below also prove that a page keeps its bytes
    // while it is out of the frame.
    for (int page = 0; page < 3; ++page) {
        ASSERT_EQ(ems_map_page(handle, page, 0), 0);
        std::memset(frame, 'a' + page, ems_page_bytes);
    }
    // The same logical page in two physical pages: one memory, seen twice.
    ASSERT_EQ(ems_map_page(handle, 1, 0), 0);
    ASSERT_EQ(ems_map_page(handle, 1, 3), 0);
    EXPECT_EQ(frame[0], 'b');
    // Offset 100 of physical page 3 is offset 100 of logical page 1, which physical page 0 shows
    // as well. The byte must appear there with no further call.
    frame[3 * ems_page_bytes + 100] = 'z';
    EXPECT_EQ(frame[100], 'z');
    ASSERT_EQ(ems_map_page(handle, 2, 2), 0);
    EXPECT_EQ(frame[2 * ems_page_bytes + ems_page_bytes - 1], 'c');

    // Both page numbers count from 0: a handle of 3 pages accepts logical pages 0 to 2, and the
    // frame accepts physical pages 0 to 3.
    EXPECT_NE(ems_map_page(handle, 3, 0), 0);  // past the handle's pages
    EXPECT_NE(ems_map_page(handle, 0, 4), 0);  // no such physical page
    EXPECT_NE(ems_map_page(handle + 1, 0, 0), 0);
    // The frame pointer stays readable after the release. Physical page 0 showed 'b' and physical
    // page 3 held 'z' at offset 100, so the zeros below come from the release.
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
    // Even pages go through physical page 0 and odd ones through 1. Each page gets its own value
    // at its own offset: page 4 gets 14 at offset 4.
    for (int page = 0; page < 6; ++page) {
        ASSERT_EQ(ems_map_page(handle, page, page % 2), 0);
        frame[(page % 2) * ems_page_bytes + page] = static_cast<std::uint8_t>(10 + page);
    }
    for (int page = 5; page >= 0; --page) {
        // Pages 5 down to 0 are read through physical pages 2, 3, 0, 1, 2, 3. None of these is the
        // one the page was written through: page 5 was written through 1 and is read through 2.
        const int physical = 3 - page % 4;
        ASSERT_EQ(ems_map_page(handle, page, physical), 0);
        EXPECT_EQ(frame[physical * ems_page_bytes + page], 10 + page) << page;
    }
    ASSERT_EQ(ems_map_page(handle, 4, 0), 0);
    ASSERT_EQ(ems_map_page(handle, 4, 1), 0);
    frame[ems_page_bytes + 7] = 'w';
    EXPECT_EQ(frame[7], 'w');
    // Physical page 1 goes to page 5, so page 4 is now shown only in physical page 0. The 'x'
    // written there must still reach page 4 itself.
    ASSERT_EQ(ems_map_page(handle, 5, 1), 0);
    frame[4] = 'x';
    // Page 0 pushes page 4 out of its last place in the frame. When page 4 returns in physical
    // page 2, it must bring both bytes, 'w' written through physical page 1 and 'x' through 0.
    ASSERT_EQ(ems_map_page(handle, 0, 0), 0);
    ASSERT_EQ(ems_map_page(handle, 4, 2), 0);
    EXPECT_EQ(frame[2 * ems_page_bytes + 7], 'w');
    EXPECT_EQ(frame[2 * ems_page_bytes + 4], 'x');
    EXPECT_EQ(ems_release(handle), 0);
    for (int physical = 0; physical < ems_physical_pages; ++physical)
        EXPECT_EQ(frame[physical * ems_page_bytes + 4], 0);
}

TEST(Ems, MovesReachThePagesAndAgreeWithTheFrame)
{
    std::uint16_t handle = 0;
    ASSERT_EQ(ems_allocate(3, &handle), 0);
    std::uint8_t* frame = ems_page_frame();
    // A region that runs from the end of page 0 into page 1.
    std::vector<std::uint8_t> bytes(1000);
    // The values count up from 1 and wrap after 255, so a piece copied from the wrong place in the
    // region would usually not match.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    // The region starts 384 bytes before the end of page 0, so the remaining 1000 - 384 = 616
    // bytes land at the start of page 1.
    ASSERT_EQ(ems_move_to_pages(handle, 0, ems_page_bytes - 384, bytes.data(), bytes.size()), 0);
    ASSERT_EQ(ems_map_page(handle, 1, 2), 0);
    EXPECT_EQ(std::memcmp(frame + 2 * ems_page_bytes, bytes.data() + 384, 616), 0);

    // Moves read and write a page where the frame shows it, and leave the
    // frame's mapping as it was.
    frame[2 * ems_page_bytes + 5] = 'f';
    std::vector<std::uint8_t> back(1000);
    ASSERT_EQ(ems_move_from_pages(handle, 0, ems_page_bytes - 384, back.data(), back.size()), 0);
    // Byte 389 of the region is offset 5 of page 1, the byte just written through the frame.
    EXPECT_EQ(back[384 + 5], 'f');
    const std::uint8_t m = 'm';
    ASSERT_EQ(ems_move_to_pages(handle, 1, 6, &m, 1), 0);
    EXPECT_EQ(frame[2 * ems_page_bytes + 6], 'm');
    // Page 1 leaves the frame here, so the next move has to read 'f' and 'm' from a page that is
    // not shown anywhere.
    ASSERT_EQ(ems_map_page(handle, 2, 2), 0);
    ASSERT_EQ(ems_move_from_pages(handle, 1, 5, back.data(), 2), 0);
    EXPECT_EQ(back[0], 'f');
    EXPECT_EQ(back[1], 'm');

    // A page shown twice is one memory for the moves too.
    ASSERT_EQ(ems_map_page(handle, 1, 0), 0);
    ASSERT_EQ(ems_map_page(handle, 1, 3), 0);
    const std::uint8_t s = 's';
    ASSERT_EQ(ems_move_to_pages(handle, 1, 9, &s, 1), 0);
    EXPECT_EQ(frame[9], 's');
    EXPECT_EQ(frame[3 * ems_page_bytes + 9], 's');
    frame[3 * ems_page_bytes + 10] = 't';
    // Both views of page 1 are replaced. The 's' that came by a move and the 't' written through
    // physical page 3 must both be found in the page afterwards.
    ASSERT_EQ(ems_map_page(handle, 0, 0), 0);
    ASSERT_EQ(ems_map_page(handle, 2, 3), 0);
    ASSERT_EQ(ems_move_from_pages(handle, 1, 9, back.data(), 2), 0);
    EXPECT_EQ(back[0], 's');
    EXPECT_EQ(back[1], 't');

    // The last byte of the last page is the end of what a move may reach.
    ASSERT_EQ(ems_move_to_pages(handle, 2, ems_page_bytes - 1, &s, 1), 0);
    // A request together with the status that moves in both directions must return for it.
    struct Refused {
        std::uint16_t handle;
        int logical_page;
        int offset;
        std::size_t bytes;
        int status;
    };
    // The limits are tested one step too far. An offset equal to the page size is a bad offset,
    // not the start of the next page. Page 2 with offset 1 and a whole page of bytes ends one byte
    // past the three pages. A negative logical page counts as a region past the pages.
    const Refused refused[] = {
        {static_cast<std::uint16_t>(handle + 1), 0, 0, 1, ems_status_bad_handle},
        {handle, 0, ems_page_bytes, 1, ems_status_bad_offset},
        {handle, 0, -1, 1, ems_status_bad_offset},
        {handle, 2, 1, ems_page_bytes, ems_status_region_past_pages},
        {handle, 3, 0, 1, ems_status_region_past_pages},
        {handle, -1, 0, 1, ems_status_region_past_pages},
        {handle, 0, 0, ems_move_limit + 1, ems_status_region_too_long},
    };
    // Large enough for the longest request in the table, so the buffer itself is never the reason
    // for a refusal.
    std::vector<std::uint8_t> large(ems_move_limit + 1);
    for (const Refused& r : refused) {
        EXPECT_EQ(ems_move_to_pages(r.handle, r.logical_page, r.offset, large.data(), r.bytes), r.status)
            << r.logical_page << " " << r.offset << " " << r.bytes;
        EXPECT_EQ(ems_move_from_pages(r.handle, r.logical_page, r.offset, large.data(), r.bytes), r.status);
    }
    EXPECT_EQ(ems_release(handle), 0);
}

TEST(Ems, PagesGivenOutAgainAfterAReleaseNeverOverlap)
{
    // Released pages come back for the next allocations, in parts: each
    // handle must still hold its own bytes.
    std::uint16_t first = 0;
    ASSERT_EQ(ems_allocate(300, &first), 0);
    EXPECT_EQ(ems_release(first), 0);
    // Together 371 pages, more than the 300 just released. The first two take 250, so the 120 of
    // the third do not fit in the 50 that can be left and need further pages too.
    const int sizes[] = {100, 150, 120, 1};
    std::uint16_t handles[4] = {};
    for (int h = 0; h < 4; ++h) {
        ASSERT_EQ(ems_allocate(sizes[h], &handles[h]), 0);
        const std::vector<std::uint8_t> page_bytes(ems_page_bytes, static_cast<std::uint8_t>('A' + h));
        for (int page = 0; page < sizes[h]; ++page)
            ASSERT_EQ(ems_move_to_pages(handles[h], page, 0, page_bytes.data(), page_bytes.size()), 0);
    }
    // Reading starts only after the four handles are filled. If two shared a page, the later
    // letter would have replaced the earlier one, and checking both ends of a page also finds a
    // partial overlap.
    for (int h = 0; h < 4; ++h)
        for (int page = 0; page < sizes[h]; ++page) {
            std::uint8_t ends[2] = {};
            ASSERT_EQ(ems_move_from_pages(handles[h], page, 0, &ends[0], 1), 0);
            ASSERT_EQ(ems_move_from_pages(handles[h], page, ems_page_bytes - 1, &ends[1], 1), 0);
            ASSERT_EQ(ends[0], 'A' + h) << h << " " << page;
            ASSERT_EQ(ends[1], 'A' + h) << h << " " << page;
        }
    for (std::uint16_t handle : handles)
        EXPECT_EQ(ems_release(handle), 0);
}

TEST(Ems, MemoryPreparedAheadIsNoAllocationAndServesTheNextOnes)
{
    setenv("NUVEK_EMS_PAGES", "10", 1);
    // Asked for more than the pool, it prepares the pool's size.
    ems_prepare_memory(std::size_t{64} << 20);
    EXPECT_EQ(ems_free_pages(), 10);
    std::uint16_t handles[2] = {};
    // Six and four pages use up the pool of ten, which works only if the prepared memory was not
    // charged against it.
    ASSERT_EQ(ems_allocate(6, &handles[0]), 0);
    ASSERT_EQ(ems_allocate(4, &handles[1]), 0);
    EXPECT_EQ(ems_free_pages(), 0);
    for (int h = 0; h < 2; ++h) {
        const std::vector<std::uint8_t> page_bytes(ems_page_bytes, static_cast<std::uint8_t>('A' + h));
        ASSERT_EQ(ems_move_to_pages(handles[h], 0, 0, page_bytes.data(), page_bytes.size()), 0);
    }
    for (int h = 0; h < 2; ++h) {
        std::vector<std::uint8_t> page_bytes(ems_page_bytes);
        ASSERT_EQ(ems_move_from_pages(handles[h], 0, 0, page_bytes.data(), page_bytes.size()), 0);
        // Counting the letter over the whole page shows that the two handles received separate
        // memory, since both were written before either is read.
        EXPECT_EQ(std::count(page_bytes.begin(), page_bytes.end(), 'A' + h), ems_page_bytes) << h;
        EXPECT_EQ(ems_release(handles[h]), 0);
    }
    EXPECT_EQ(ems_free_pages(), 10);

    setenv("NUVEK_EMS_PAGES", "0", 1);
    ems_prepare_memory(std::size_t{1} << 20); // no manager: nothing to prepare
    EXPECT_EQ(ems_free_pages(), -1);
    unsetenv("NUVEK_EMS_PAGES");
}

TEST(Ems, FrameSegment)
{
    // The default is checked first, because the settings made below replace it.
    unsetenv("NUVEK_EMS_FRAME");
    EXPECT_EQ(ems_frame_segment(), 0xE000);
    setenv("NUVEK_EMS_FRAME", "D000", 1);
    EXPECT_EQ(ems_frame_segment(), 0xD000);
    setenv("NUVEK_EMS_FRAME", "c800h", 1);
    EXPECT_EQ(ems_frame_segment(), 0xC800);
    // 12345 is a hexadecimal number but too large for a 16-bit segment, and D000x starts well but
    // ends in a character other than the accepted h.
    for (const char* text : {"12345", "nonsense", "D000x"}) {
        setenv("NUVEK_EMS_FRAME", text, 1);
        // An unreadable setting ends the process, so the call runs in a child process that
        // inherits the setting. The pattern is tied to both ends and allows exactly one line of
        // error text.
        EXPECT_EXIT(ems_frame_segment(), testing::ExitedWithCode(1),
                    std::string("^NUVEK_EMS_FRAME=") + text + " cannot be read: [^\n]*\n$");
    }
    unsetenv("NUVEK_EMS_FRAME");
}
