// Where the engine's messages go and where it finds the display's palette.
// The status window and the graphics driver of the interactive program
// implement these; tests record the lines and supply a palette.
#pragma once

#include "engine/color_types.h"

#include <string>
#include <string_view>
#include <vector>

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

// Keeps every line in order, with the advance flag, and the errors.
class RecordingStatus final : public StatusSink {
public:
    struct Line {
        std::string text;
        bool advance;
    };
    std::vector<Line> lines;
    std::vector<int> errors;
    int closes = 0;

    void status_line(std::string_view text, bool advance) override { lines.push_back({std::string(text), advance}); }
    void status_close() override { ++closes; }
    void status_error(int code) override { errors.push_back(code); }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const Line& line : lines)
            result.push_back(line.text);
        return result;
    }
};

class DisplayPalette {
public:
    virtual ~DisplayPalette() = default;
    // Colours the display can show at once: 2, 16 or 256.
    virtual int display_colors() const = 0;
    // The colours loaded into the display now, on the 8-bit scale.
    virtual void read_display_palette(Palette& palette) const = 0;
};

// A display of a given colour count whose palette is a plain copy.
class FixedDisplayPalette final : public DisplayPalette {
public:
    explicit FixedDisplayPalette(int colors = 256) : colors_(colors) {}
    int display_colors() const override { return colors_; }
    void read_display_palette(Palette& palette) const override { palette = shown; }
    Palette shown{};

private:
    int colors_;
};
