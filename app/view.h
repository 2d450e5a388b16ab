// The image view behind the menus: the reduced picture drawn 1:1 from
// palette_image, centred on a striped or plain background when it is smaller
// than the screen, else shown from a scroll position with scrollbars along
// the right and bottom edges that the mouse can click and drag.
#pragma once

#include <cstdint>

// Shows a newly reduced picture's true-colour image on the frame-buffer
// board too; set by the capture commands (null: nothing to show it on).
extern void (*view_show_on_board)();

// Where a picture smaller than the screen goes: centred, else 0.
void view_place();
// Paints an area with the background: rows alternately in the text and the
// fill colour from the text colour down (striped), or all in the text colour
// (plain).
void view_background(int top, int left, int height, int width);
// The background over the whole view area (below the menu bar, beside the
// shown scrollbars).
void view_clear();
// The picture, then the thumbs, then the spot-area outlines.
void view_draw();

// Needs, scales and thumbs; the Scrollbars Visible item follows whether a
// bar is shown.
void scrollbars_setup();
// scrollbars_setup, then the shown bars with their arrows and thumbs.
void scrollbars_draw();
// The Scrollbars Visible item's action, after the item flipped its state.
void scrollbars_toggle();

// The display step after a picture has been reduced: it starts from the
// top left (the load has already cleared the spot areas), or with keep_view
// keeps the position (Reload).
void view_show_new_image(bool keep_view);

// A mouse press that the menus did not take, at screen pixel (x, y) with the
// buttons held (bit 0 left, bit 1 right).
void view_mouse(int x, int y, int buttons);
