// The list of up to five rectangles the user marks on the picture; colours
// inside them are served first by the palette methods.
#pragma once

#include <array>
#include <cstdint>

// Kept in 32 bits: pictures may be up to 65535 pixels wide or high.
struct SpotArea {
    // In picture coordinates: column and row of the top-left pixel, row 0 = top.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // On the screen.
    std::int32_t screen_y = 0;
    std::int32_t screen_x = 0;
    std::int32_t screen_height = 0;
    std::int32_t screen_width = 0;
};

constexpr int spot_area_max = 5;

struct SpotList {
    std::array<SpotArea, spot_area_max> spot_areas{};
    std::int16_t spot_area_count = 0;
    bool spot_list_full = false; // a fifth area has been stored
};

// Program start: entry 0 becomes (0, 0, 0, 0), no areas.
void spot_init(SpotList& list);
// After a load: no areas, entry 0 covers the whole picture. (The outlines on
// the screen are the view's to erase before this.)
void spot_reset(SpotList& list, int image_width, int image_height);
// True when entry 0 is not exactly the whole picture.
bool has_spot_areas(const SpotList& list, int image_width, int image_height);
