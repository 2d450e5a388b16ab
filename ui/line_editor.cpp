// The path and name fields of the file selector and their line editor.
#include "ui/line_editor.h"

#include "graphics/pc_text.h"
#include "ui/file_names.h"
#include "ui/keys.h"
#include "ui/mouse_layer.h"
#include "ui/ui.h"
#include "ui/ui_state.h"

#include <cstring>

namespace {

constexpr int path_shown = 25;
constexpr int name_shown = 12;
constexpr int line_room = 255; // the longest path or name the editor takes
constexpr int edit_cursor = 95;
constexpr int backspace = 8;

} // namespace

void LineEditor::type(char character)
{
    if (cursor_ < static_cast<int>(text_.size()))
        text_[static_cast<std::size_t>(cursor_)] = character;
    else
        text_ += character;
    if (cursor_ < room_ - 1)
        ++cursor_;
}

void LineEditor::backspace()
{
    if (cursor_ == room_ - 1 && cursor_ < static_cast<int>(text_.size())) {
        text_.erase(static_cast<std::size_t>(cursor_));
        return;
    }
    if (cursor_ == 0)
        return;
    --cursor_;
    text_.erase(static_cast<std::size_t>(cursor_));
}

bool path_character_refused(int character)
{
    if (character >= 1 && character <= 31)
        return true;
    return character == 255 || (character > 0 && std::strchr("\"\\[]|<>+=;, ", character) != nullptr);
}

bool name_character_refused(int character)
{
    return character == '/' || path_character_refused(character);
}

bool LineField::refused(int character) const
{
    return kind_ == LineKind::path ? path_character_refused(character) : name_character_refused(character);
}

int LineField::shown() const
{
    return kind_ == LineKind::path ? path_shown : name_shown;
}

void LineField::draw(const std::string& text) const
{
    // Names and paths are kept as spelled on disk and drawn in the fonts'
    // codes.
    const std::string font_text = gfx_text_from_utf8(text);
    const std::string visible =
        kind_ == LineKind::path ? shorten_path(font_text, path_shown) : shorten_text(font_text, name_shown);
    ui_hide_cursor();
    window_fill(area_.top, area_.left, area_.height, area_.width, colors_.fill_color);
    window_text(area_.top, area_.left, colors_.text_color, visible.c_str());
    ui_show_cursor();
}

std::optional<std::string> LineField::key(KeyCode key, const std::string& text) const
{
    const int character = key & 0xFF;
    if (character == 0)
        return std::nullopt;
    if (refused(ui_upper(character))) {
        // The name is what gets saved: a key it does not take is told, so
        // NODIR/X.TGA does not quietly become NODIRX.TGA.
        if (kind_ == LineKind::name)
            ui_error_beep();
        return std::nullopt;
    }
    auto edited = edit(static_cast<char>(character));
    if (!edited)
        draw(text);
    return edited;
}

// The editor over the field until Enter or the left button accepts or Esc or
// the right button cancels; an empty text counts as cancelled.
std::optional<std::string> LineField::edit(char first) const
{
    const int width = shown();
    const int cell_width = ui_state().cell_width();
    LineEditor editor(line_room, first);
    auto draw_editor = [&] {
        ui_hide_cursor();
        window_fill(area_.top, area_.left, area_.height, area_.width, colors_.select_fill_color);
        const int from = editor.first_shown(width);
        const std::string visible =
            editor.text().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(width));
        window_text(area_.top, area_.left, colors_.select_text_color, visible.c_str());
        window_char(area_.top + 1, area_.left + (editor.cursor() - from) * cell_width, colors_.select_text_color,
                    edit_cursor);
        ui_show_cursor();
    };
    draw_editor();
    std::optional<bool> accepted;
    while (!accepted) {
        const WindowInput input = window_poll();
        const bool key = input.kind == WindowInput::key;
        const int character = input.code & 0xFF;
        if (input.cancels()) {
            accepted = false;
        } else if (input.kind == WindowInput::left_press || (key && input.code == key_enter)) {
            accepted = true;
        } else if (key && character == backspace) {
            editor.backspace();
            draw_editor();
        } else if (key && character != 0 && !refused(ui_upper(character))) {
            editor.type(static_cast<char>(character));
            draw_editor();
        } else if (key && character != 0 && kind_ == LineKind::name) {
            ui_error_beep();
        }
        // A button ends the edit once it is up again.
        if (accepted && !key)
            window_wait_release();
    }
    if (!*accepted || editor.text().empty())
        return std::nullopt;
    return editor.text();
}
