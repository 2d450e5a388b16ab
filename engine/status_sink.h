// Where the engine's messages go and where it finds the display's palette.
// The status window and the graphics driver of the interactive program
// implement these.
#pragma once

#include "engine/color_types.h"

#include <string_view>

class StatusSink {
public:
    virtual ~StatusSink() = default;
    // A line of the status window. Step messages advance to the next line
    // (advance true); progress counters replace each other (advance false).
    virtual void status_line(std::string_view text, bool advance) = 0;
    // The reduction has finished with it.
    virtual void status_close() {}
    // A failed reduction reports its result code once; the interactive
    // program shows the error window for it.
    virtual void status_error(int /*code*/) {}
};

// Discards everything.
class SilentStatus final : public StatusSink {
public:
    void status_line(std::string_view, bool) override {}
};

class DisplayPalette {
public:
    virtual ~DisplayPalette() = default;
    // Colours the display can show at once: 2, 16 or 256.
    virtual int display_colors() const = 0;
    // The colours loaded into the display now, on the 8-bit scale.
    virtual void read_display_palette(Palette& palette) const = 0;
};
