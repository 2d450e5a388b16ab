// Spot areas marked on the displayed picture with the mouse: up to five
// rectangles, drawn open with the left button, moved by pressing inside one,
// removed last first with the right button. Each is shown as an outline; it
// keeps its place on the screen when the view scrolls, so its rectangle in
// the picture moves by the scroll distance.
#pragma once

#include "engine/spot_areas.h"

#include <cstdint>

// Where the picture lies on the screen and what of it can be seen.
struct SpotView {
    std::int32_t place_x = 0, place_y = 0; // screen position of a picture smaller than the screen
    std::int32_t view_x = 0, view_y = 0;   // scroll position of a larger one
    // The visible part of the picture: rows top...bottom-1, columns left...right-1
    // (not under the menu bar or a shown scrollbar).
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::int32_t image_width = 0, image_height = 0;
};

// Draws and removes outlines on the screen.
class SpotCanvas {
public:
    virtual ~SpotCanvas() = default;
    // The outline of the area's screen rectangle, in the outline colour.
    virtual void draw_outline(const SpotArea& area) = 0;
    // Puts the picture's pixels back under the outline.
    virtual void restore_outline(const SpotArea& area) = 0;
};

// The mouse while a button is held.
class SpotPointer {
public:
    virtual ~SpotPointer() = default;
    // The position now; false once the left button has been released (the
    // position is then where it was let go).
    virtual bool left_held(std::int32_t& x, std::int32_t& y) = 0;
};

// The operations on a list, a view, a canvas and a pointer.
struct SpotMarking {
    SpotList& list;
    const SpotView& view;
    SpotCanvas& canvas;

    // A left-button press at (y, x) on the picture; returns at release.
    void press(std::int32_t y, std::int32_t x, SpotPointer& pointer);
    // The right button: the last area goes.
    void delete_last();
    // The view has scrolled by dy rows and dx columns.
    void shift(std::int32_t dy, std::int32_t dx);
    // Every stored outline drawn again (after the picture was redrawn).
    void redraw_all();
    // Every outline taken off before the list is reset for a new picture.
    void erase_all();

private:
    // Area i follows the mouse until the button is let go.
    void move_area(int i, std::int32_t y, std::int32_t x, SpotPointer& pointer);
    // A band is drawn from (y, x) to the mouse; at release it is stored
    // (the fifth area gives way when five are stored) unless it is empty.
    void open_area(std::int32_t y, std::int32_t x, SpotPointer& pointer);
    void erase(int index);
};

// The outline colour from the interface colours: the hot-letter colour, or
// the fill colour when the text colour equals it.
int spot_outline_color(int text, int fill, int hot);

// The same operations on the program's list, view and screen.
void spot_press(int y, int x);
void spot_delete_last();
void spot_shift(int dy, int dx);
void spot_redraw_all();
void spot_erase_all();
