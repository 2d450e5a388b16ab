// Pictures in memory as row sources, and the spot-area list.
#include "engine/spot_areas.h"
#include "tests/testkit/memory_row_source.h"

#include <gtest/gtest.h>

TEST(MemoryRowSource, RowsInTargaLayoutForEveryDepth)
{
    for (int bytes : {2, 3, 4}) {
        SCOPED_TRACE(bytes);
        MemoryRowSource source(2, 2, bytes);
        source.set_rgb(1, 1, 255, 128, 8);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(2 * bytes));
        ASSERT_EQ(source.read_source_row(1, row.data()), 0);
        // The colour was set at x = 1, so its bytes start one whole pixel into the row.
        const std::uint8_t* pixel = row.data() + bytes;
        if (bytes == 2) {
            // The low byte comes first: 255, 128 and 8 shrink to 31, 16 and 1, giving 7E01h,
            // stored as 01h, 7Eh.
            EXPECT_EQ(pixel[0] | (pixel[1] << 8), (31 << 10) | (16 << 5) | 1);
        } else {
            EXPECT_EQ(pixel[0], 8);
            EXPECT_EQ(pixel[1], 128);
            EXPECT_EQ(pixel[2], 255);
        }
        // Valid rows are 0 and 1; the first row past each end must give a negative result.
        EXPECT_LT(source.read_source_row(2, row.data()), 0);
        EXPECT_LT(source.read_source_row(-1, row.data()), 0);
    }
}

TEST(SpotList, ResetInitAndMarkedAreas)
{
    SpotList list;
    list.spot_areas[0] = SpotArea{5, 5, 5, 5};
    list.spot_area_count = 3;
    list.spot_list_full = true;
    spot_init(list);
    EXPECT_EQ(list.spot_area_count, 0);
    EXPECT_EQ(list.spot_areas[0].width, 0);
    // The answer depends on area 0, not on the count: a zero width differs from the whole picture,
    // so this is true with a count of 0.
    EXPECT_TRUE(has_spot_areas(list, 10, 20));

    spot_reset(list, 10, 20);
    EXPECT_FALSE(has_spot_areas(list, 10, 20));
    EXPECT_FALSE(list.spot_list_full);

    // Each area differs from the full picture {0, 0, 10, 20} in exactly one field, so leaving any
    // field out of the comparison fails here.
    const SpotArea changed[] = {{1, 0, 10, 20}, {0, 1, 10, 20}, {0, 0, 9, 20}, {0, 0, 10, 19}};
    for (const SpotArea& area : changed) {
        list.spot_areas[0] = area;
        EXPECT_TRUE(has_spot_areas(list, 10, 20));
    }

    // A picture wider or higher than 32767 has no areas after its load either.
    spot_reset(list, 40000, 65535);
    EXPECT_FALSE(has_spot_areas(list, 40000, 65535));
    list.spot_areas[0].width = 100;
    EXPECT_TRUE(has_spot_areas(list, 40000, 65535));
}
