// The size of the monitor's window for a mode: the picture filled a 4:3
// screen in every mode, so it is shown at 4:3, as large as the desktop's
// usable area allows. Internal to the devices.
#pragma once

struct WindowFit {
    int width = 0;
    int height = 0;
    // The picture is scaled by a factor that is not whole on at least one
    // axis, so it is shown filtered rather than with uneven pixels.
    bool filtered = false;
};

// The picture's 4:3 size at a factor of 1: wider modes (200, 350 and 400
// lines) are stretched down the screen, narrower ones (360 x 480, 512 x 480)
// across it.
WindowFit window_shown_size(int width, int height);

// The window for a mode on a desktop whose usable area (without panels) is
// usable_width x usable_height, 0 when unknown: the 4:3 picture scaled by the
// largest whole factor that fits with room for the window's frame, or scaled
// down to fit when even the factor 1 does not.
WindowFit window_fit(int width, int height, int usable_width, int usable_height);
