// The spot-area list.
#include "engine/spot_areas.h"

void spot_init(SpotList& list)
{
    list.spot_areas[0] = SpotArea{};
    list.spot_area_count = 0;
    list.spot_list_full = 0;
}

void spot_reset(SpotList& list, int image_width, int image_height)
{
    list.spot_area_count = 0;
    list.spot_list_full = 0;
    SpotArea& whole = list.spot_areas[0];
    whole.x = 0;
    whole.y = 0;
    whole.width = static_cast<std::int16_t>(image_width);
    whole.height = static_cast<std::int16_t>(image_height);
}

bool has_spot_areas(const SpotList& list, int image_width, int image_height)
{
    // The rectangle holds the size in its 16-bit fields, as spot_reset
    // stored it, so a picture 32768 or more wide or high compares alike.
    const SpotArea& first = list.spot_areas[0];
    return first.x != 0 || first.y != 0 || first.width != static_cast<std::int16_t>(image_width)
        || first.height != static_cast<std::int16_t>(image_height);
}
