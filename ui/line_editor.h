// The file selector's two one-line text fields, the path and the name: how
// each shows its text (shortened to the field, names and paths spelled in
// UTF-8 drawn in the font's codes), which characters it refuses, and the
// line editor a typed character opens on it, with its keys, clicks and
// beeps. Internal to ui/.
#pragma once

#include "platform/devices/keyboard.h"
#include "ui/window_colors.h"
#include "ui/window_frame.h"

#include <optional>
#include <string>

// The refused characters of the two fields: " \ [ ] | < > + = ; , the space
// and the codes 1 to 31 and 255; the name field refuses "/" as well.
bool path_character_refused(int character);
bool name_character_refused(int character);

// The text being edited: typing goes at the end; in a full field the last
// place is overwritten. `room` is the longest text.
class LineEditor {
public:
    LineEditor(int room, char first) : room_(room) { type(first); }
    void type(char character);
    void backspace();
    const std::string& text() const { return text_; }
    int cursor() const { return cursor_; }
    // The first character shown in a field `width` characters wide, so that
    // the cursor stays in view.
    int first_shown(int width) const { return cursor_ >= width ? cursor_ - width + 1 : 0; }

private:
    int room_;
    std::string text_;
    int cursor_ = 0;
};

enum class LineKind {
    path, // 25 characters shown, a long path shortened around its last part
    name, // 12 characters shown; a refused character beeps
};

// One field on the screen, drawn in its window's colours.
class LineField {
public:
    LineField(LineKind kind, const WindowColors& colors) : kind_(kind), colors_(colors) {}
    void place(const ScreenRect& area) { area_ = area; }
    const ScreenRect& area() const { return area_; }

    // The field in the fill colour with the text, shortened to it.
    void draw(const std::string& text) const;
    // A key typed while the field has the focus. Its character, when the
    // field takes it, opens the line editor with that character first; the
    // edited text comes back when the edit is accepted with a text.
    // Otherwise nothing does, and a field that was edited shows `text` again.
    std::optional<std::string> key(KeyCode key, const std::string& text) const;

private:
    bool refused(int character) const;
    int shown() const;
    std::optional<std::string> edit(char first) const;

    LineKind kind_;
    const WindowColors& colors_;
    ScreenRect area_;
};
