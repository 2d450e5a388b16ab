// The spot-area list.
#include "engine/spot_areas.h"

// Entry 0 doubles as the no-areas marker: spot_reset makes it the whole picture, and
// has_spot_areas tests that entry, not the count, so after spot_init it answers true for a
// nonempty picture until spot_reset runs.
void spot_init(SpotList& list)
{
    list.spot_areas[0] = SpotArea{};
    list.spot_area_count = 0;
    list.spot_list_full = false;
}

void spot_reset(SpotList& list, int image_width, int image_height)
{
    list.spot_area_count = 0;
    list.spot_list_full = false;
    SpotArea& whole = list.spot_areas[0];
    whole.x = 0;
    whole.y = 0;
    whole.width = image_width;
    whole.height = image_height;
}

bool has_spot_areas(const SpotList& list, int image_width, int image_height)
{
    const SpotArea& first = list.spot_areas[0];
    return first.x != 0 || first.y != 0 || first.width != image_width || first.height != image_height;
}
