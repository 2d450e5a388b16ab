// Stand-ins for the status window and the display that the engine's tests
// hand to a reduction: every status line kept in order, and a display whose
// palette is a plain copy.
#pragma once

#include "engine/status_sink.h"

#include <string>
#include <string_view>
#include <vector>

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
