// The mouse cursor for the modes whose cursor the mouse driver can't draw:
// one driver per family. The drawn cursors save the pixels under the arrow,
// draw it and put the pixels back when it moves or hides; the Video Seven
// uses the board's hardware cursor. The mouse driver calls `motion` at every
// movement (installed by the window library as its movement handler).
#pragma once

struct CursorDriver {
    void (*init)(int width, int height);
    void (*set_colour)(int colour);
    void (*motion)();
    void (*hide)();
    void (*show)();
    // The buttons as the mouse driver reports them and the cursor's cell.
    void (*state)(int& buttons, int& column, int& row);
};

// The family's cursor driver, or null for the ids (1 to 5, 14) whose cursor
// the mouse driver draws itself.
const CursorDriver* cursor_driver_for(int adapter_id);
