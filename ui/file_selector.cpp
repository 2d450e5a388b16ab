// The file selector window: its layout, drawing, the focus loop and what each
// field does with keys and clicks.
#include "ui/file_selector.h"

#include "graphics/pc_text.h"
#include "platform/dos_directory.h"
#include "platform/dos_files.h"
#include "ui/file_names.h"
#include "ui/keys.h"
#include "ui/mouse_layer.h"
#include "ui/ui.h"
#include "ui/ui_state.h"
#include "ui/window_frame.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

enum Field { field_name = 0, field_list = 1, field_types = 2, field_accept = 3, field_cancel = 4, field_path = 5 };
constexpr int field_count = 6;

constexpr int list_rows = 8;
constexpr int type_rows = 5;
constexpr int path_shown = 25;  // characters the path field shows
constexpr int name_shown = 12;
constexpr int label_shown = 10; // a type label beside the type list's scroll column
constexpr int line_room = 255;  // the longest path or name the editor takes

constexpr int arrow_up = 24;
constexpr int arrow_down = 25;
constexpr int thumb = 177;
constexpr int edit_cursor = 95;

constexpr int accepted = 1;
constexpr int cancelled = -1;
constexpr int carry_on = 0;

struct Rect {
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
    bool holds(int x, int y, int margin) const
    {
        return x >= left - margin && x < left + width + margin && y >= top - margin && y < top + height + margin;
    }
};

// The path remembered for each drive letter while the program runs.
std::array<std::string, 26>& remembered_paths()
{
    static std::array<std::string, 26> paths;
    return paths;
}

// The drive whose directory holds the path (the longest such), or 0.
int drive_of_path(const std::string& path)
{
    int found = 0;
    std::size_t longest = 0;
    for (int drive : dos_configured_drives()) {
        const std::string directory = dos_drive_directory(drive);
        const bool inside = path == directory
            || (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0
                && (directory.back() == '/' || path[directory.size()] == '/'));
        if (inside && directory.size() >= longest) {
            found = drive;
            longest = directory.size();
        }
    }
    return found;
}

// The host directory a path names, or nothing: a drive letter and colon
// stand for that drive's directory.
std::optional<std::string> find_path(const std::string& path)
{
    if (path.size() == 2 && path[1] == ':') {
        const char letter = static_cast<char>(ui_upper(path[0]));
        if (letter < 'A' || letter > 'Z')
            return std::nullopt;
        const std::string directory = dos_drive_directory(letter - 'A' + 1);
        if (directory.empty())
            return std::nullopt;
        return dos_find_directory(directory);
    }
    return dos_find_directory(path);
}

class FileSelector {
public:
    FileSelector(const WindowSpec& spec, FileRequest& request, const FileType* types);
    std::int16_t run();

private:
    const UiState& s_;
    const WindowSpec& spec_;
    FileRequest& request_;
    const FileType* types_;
    int type_count_;
    bool load_;
    WindowPlace place_;
    std::array<Rect, field_count> fields_;

    std::string path_;
    std::string name_;
    std::vector<FileEntry> entries_;
    int first_ = 0;       // first entry shown
    int row_ = 0;         // highlighted row
    int type_ = 0;        // the chosen type
    int first_type_ = 0;  // first type shown
    int focus_ = field_list;
    bool clicked_before_ = false;
    std::uint64_t last_click_ = 0;

    int h() const { return s_.cell_height(); }
    int w() const { return s_.cell_width(); }
    int last_first() const { return std::max(static_cast<int>(entries_.size()) - list_rows, 0); }
    int last_first_type() const { return std::max(type_count_ - type_rows, 0); }
    // The list's geometry, shared by drawing and clicks: the row pitch, the
    // width of the names beside the scroll column, and how many first
    // entries (in thousandths) one place of the scroll column's thumb spans.
    int list_pitch() const { return h() + 3; }
    int list_names_width() const { return 12 * w() + 1; }
    std::int64_t list_scroll_step() const { return (static_cast<std::int64_t>(last_first()) + 1) * 1000 / 6; }
    // The same for the type list, whose first row holds its heading.
    int types_pitch() const { return h() + 4; }
    int types_labels_width() const { return label_shown * w() + 1; }
    int types_scroll_span() const { return (std::max(type_count_ - 4, 1) * 1000) / 3; }
    const FileEntry* highlighted() const
    {
        const auto i = static_cast<std::size_t>(first_ + row_);
        return i < entries_.size() ? &entries_[i] : nullptr;
    }
    const char* extension() const { return type_count_ > 0 ? types_[type_].extension : "*"; }

    void layout();
    void draw_window();
    void draw_focus(int field, int colour);
    void draw_text_field(int field, const std::string& shown);
    // Names and paths are kept as spelled on disk and drawn in the fonts'
    // codes.
    void draw_path() { draw_text_field(field_path, shorten_path(gfx_text_from_utf8(path_), path_shown)); }
    void draw_name() { draw_text_field(field_name, shorten_text(gfx_text_from_utf8(name_), name_shown)); }
    void draw_list();
    void draw_types();
    void draw_button(int field, bool pressed);
    void set_focus(int field);

    void read_directory();
    void go_to(const std::string& path);
    void choose_type(int type);
    int open_entry();
    void move_to_entry(int index);

    bool edit_line(int field, char first, std::string& text);
    int path_key(KeyCode key);
    int name_key(KeyCode key);
    int list_key(KeyCode key);
    int types_key(KeyCode key);
    int list_click(int x, int y);
    int types_click(int x, int y);
    std::int16_t finish(int result);
};

FileSelector::FileSelector(const WindowSpec& spec, FileRequest& request, const FileType* types)
    : s_(ui_state()), spec_(spec), request_(request), types_(types),
      type_count_(types != nullptr ? file_type_count(types) : 0), load_(spec.kind == window_load_selector)
{
    type_ = request.type >= 0 && request.type < type_count_ ? request.type : 0;
    first_type_ = std::min(type_, last_first_type());
    name_ = request.name;
    std::string start = request.path;
    std::replace(start.begin(), start.end(), '\\', '/');
    const auto found = start.empty() ? std::nullopt : find_path(typed_path(start, dos_current_directory()));
    path_ = found ? *found : dos_current_directory();
    focus_ = load_ ? field_list : field_accept;
}

void FileSelector::layout()
{
    const int top = place_.top;
    const int left = place_.left;
    const int path_top = top + h() + 11;
    const int list_top = path_top + 2 * h() + 17;
    const int types_left = left + 13 * w() + 22;
    const int buttons_top = list_top + (8 * h() + 21) - h();
    fields_[field_path] = {path_top, left + 7, h(), 25 * w()};
    fields_[field_name] = {path_top + h() + 8, left + 7, h(), 12 * w()};
    fields_[field_list] = {list_top, left + 7, 8 * h() + 21, 13 * w() + 4};
    fields_[field_types] = {list_top, types_left, 6 * h() + 23, 11 * w() + 4};
    fields_[field_accept] = {buttons_top, types_left, h(), 4 * w()};
    fields_[field_cancel] = {buttons_top, types_left + 4 * w() + 10, h(), 6 * w()};
}

void FileSelector::draw_focus(int field, int colour)
{
    const Rect& f = fields_[static_cast<std::size_t>(field)];
    ui_hide_cursor();
    window_frame(f.top - 4, f.left - 4, f.height + 8, f.width + 8, colour);
    ui_show_cursor();
}

void FileSelector::set_focus(int field)
{
    if (field == focus_)
        return;
    ui_hide_cursor();
    draw_focus(focus_, spec_.fill_color);
    focus_ = field;
    draw_focus(focus_, spec_.hot_color);
    ui_show_cursor();
}

void FileSelector::draw_window()
{
    ui_hide_cursor();
    for (const Rect& f : fields_)
        window_frame(f.top - 2, f.left - 2, f.height + 4, f.width + 4, spec_.text_color);
    draw_path();
    draw_name();
    draw_list();
    draw_types();
    draw_button(field_accept, false);
    draw_button(field_cancel, false);
    draw_focus(focus_, spec_.hot_color);
    ui_show_cursor();
}

void FileSelector::draw_text_field(int field, const std::string& shown)
{
    const Rect& f = fields_[static_cast<std::size_t>(field)];
    ui_hide_cursor();
    window_fill(f.top, f.left, f.height, f.width, spec_.fill_color);
    window_text(f.top, f.left, spec_.text_color, shown.c_str());
    ui_show_cursor();
}

void FileSelector::draw_list()
{
    const Rect& f = fields_[field_list];
    const int pitch = list_pitch();
    const int names_width = list_names_width();
    const int scroll_left = f.left + names_width + 1;
    ui_hide_cursor();
    window_fill(f.top - 1, f.left, f.height + 2, f.width, spec_.fill_color);
    for (int r = 1; r < list_rows; ++r)
        window_fill(f.top + r * pitch - 2, f.left, 1, f.width, spec_.text_color);
    window_fill(f.top, f.left + names_width, f.height, 1, spec_.text_color);
    if (entries_.empty())
        window_text(f.top, f.left + 1, spec_.text_color, "(No Files)");
    for (int r = 0; r < list_rows; ++r) {
        const auto i = static_cast<std::size_t>(first_ + r);
        if (i >= entries_.size())
            break;
        const int row_top = f.top + r * pitch;
        int colour = spec_.text_color;
        if (r == row_) {
            window_fill(row_top - 1, f.left, h() + 2, names_width, spec_.select_fill_color);
            colour = spec_.select_text_color;
        }
        window_text(row_top, f.left + 1, colour,
                    shorten_text(gfx_text_from_utf8(entries_[i].name), name_shown).c_str());
    }
    // The scroll column: arrows in the first and last rows, the thumb between.
    const std::int64_t step = list_scroll_step();
    const int number = first_ == last_first() && last_first() > 0 ? 5 : static_cast<int>(first_ * 1000 / step);
    window_char(f.top, scroll_left + 1, spec_.text_color, arrow_up);
    window_char(f.top + (list_rows - 1) * pitch, scroll_left + 1, spec_.text_color, arrow_down);
    window_char(f.top + (number + 1) * pitch, scroll_left + 1, spec_.text_color, thumb);
    ui_show_cursor();
}

void FileSelector::draw_types()
{
    const Rect& f = fields_[field_types];
    const int pitch = types_pitch();
    const int labels_width = types_labels_width();
    const int scroll_left = f.left + labels_width + 1;
    ui_hide_cursor();
    window_fill(f.top, f.left, f.height, f.width, spec_.fill_color);
    window_text(f.top + 2, f.left + 1, spec_.text_color, load_ ? " Load From" : "  Save As ");
    window_fill(f.top + pitch - 1, f.left, 1, f.width, spec_.text_color);
    window_fill(f.top, f.left + labels_width, f.height, 1, spec_.text_color);
    for (int i = 0; i < type_rows && first_type_ + i < type_count_; ++i) {
        const int t = first_type_ + i;
        const int row_top = f.top + (i + 1) * pitch + 2;
        int colour = spec_.text_color;
        if (t == type_) {
            window_fill(row_top - 1, f.left, h() + 2, labels_width, spec_.text_color);
            colour = spec_.fill_color;
        }
        window_text(row_top, f.left + 1, colour, shorten_text(types_[t].label, label_shown).c_str());
    }
    const int span = types_scroll_span();
    const int number = first_type_ == type_count_ - type_rows ? 3 : first_type_ * 1000 / span;
    window_char(f.top + 2, scroll_left + 1, spec_.text_color, arrow_up);
    window_char(f.top + type_rows * pitch + 2, scroll_left + 1, spec_.text_color, arrow_down);
    window_char(f.top + (number + 1) * pitch + 2, scroll_left + 1, spec_.text_color, thumb);
    ui_show_cursor();
}

void FileSelector::draw_button(int field, bool pressed)
{
    const Rect& f = fields_[static_cast<std::size_t>(field)];
    const char* label = field == field_cancel ? "Cancel" : load_ ? "Load" : "Save";
    ui_hide_cursor();
    window_fill(f.top, f.left, f.height, f.width, pressed ? spec_.text_color : spec_.fill_color);
    window_text(f.top, f.left, pressed ? spec_.fill_color : spec_.text_color, label);
    ui_show_cursor();
}

void FileSelector::read_directory()
{
    // A directory that can't be read (no permission) still offers the way up.
    std::vector<DosDirectoryEntry> listing;
    if (dos_read_directory(path_, listing) != 0)
        listing = {{"..", true}};
    entries_ = file_entry_list(listing, path_, extension(), dos_configured_drives());
    first_ = 0;
    row_ = 0;
}

void FileSelector::go_to(const std::string& path)
{
    path_ = path;
    draw_path();
    read_directory();
    draw_list();
}

void FileSelector::choose_type(int type)
{
    if (type == type_)
        return;
    type_ = type;
    draw_types();
    read_directory();
    draw_list();
    if (!name_.empty()) {
        name_ = name_with_new_extension(name_, extension());
        draw_name();
    }
}

// Enter, Space or a click on the highlighted entry.
int FileSelector::open_entry()
{
    const FileEntry* entry = highlighted();
    if (entry == nullptr)
        return carry_on;
    switch (entry->entry_kind) {
    case entry_directory:
        go_to(entry->name == ".." ? parent_path(path_) : child_path(path_, entry->name));
        return carry_on;
    case entry_drive: {
        const int drive = entry->name[2] - 'A' + 1;
        const auto root = dos_find_directory(dos_drive_directory(drive));
        if (!root)
            return carry_on;
        auto& remembered = remembered_paths();
        if (const int here = drive_of_path(path_); here > 0)
            remembered[static_cast<std::size_t>(here - 1)] = path_;
        std::string& there = remembered[static_cast<std::size_t>(drive - 1)];
        if (there.empty() || !dos_find_directory(there))
            there = *root;
        go_to(there);
        return carry_on;
    }
    default:
        if (entry->name != name_) {
            name_ = entry->name;
            draw_name();
            return carry_on;
        }
        return accepted;
    }
}

// Brings the entry into view and highlights it.
void FileSelector::move_to_entry(int index)
{
    if (index >= first_ && index < first_ + list_rows) {
        row_ = index - first_;
    } else if (index <= last_first()) {
        first_ = index;
        row_ = 0;
    } else {
        first_ = last_first();
        row_ = index - first_;
    }
}

// The line editor over the path or name field. True when the edit was
// accepted with a text; the text is then the edited one.
bool FileSelector::edit_line(int field, char first, std::string& text)
{
    const Rect& f = fields_[static_cast<std::size_t>(field)];
    const int shown = field == field_path ? path_shown : name_shown;
    auto refused = field == field_path ? path_character_refused : name_character_refused;
    LineEditor editor(line_room, first);
    auto draw = [&] {
        ui_hide_cursor();
        window_fill(f.top, f.left, f.height, f.width, spec_.select_fill_color);
        const int from = editor.first_shown(shown);
        const std::string visible = editor.text().substr(static_cast<std::size_t>(from),
                                                         static_cast<std::size_t>(shown));
        window_text(f.top, f.left, spec_.select_text_color, visible.c_str());
        window_char(f.top + 1, f.left + (editor.cursor() - from) * w(), spec_.select_text_color, edit_cursor);
        ui_show_cursor();
    };
    draw();
    int outcome = carry_on;
    while (outcome == carry_on) {
        if (ui_key_ready()) {
            const KeyCode key = ui_read_modal_key();
            const int character = key & 0xFF;
            if (key == key_esc) {
                outcome = cancelled;
            } else if (key == key_enter) {
                outcome = accepted;
            } else if (character == 8) {
                editor.backspace();
                draw();
            } else if (character != 0 && !refused(ui_upper(character))) {
                editor.type(static_cast<char>(character));
                draw();
            } else if (character != 0 && field == field_name) {
                // The name is what gets saved: a key it does not take is
                // told, so NODIR/X.TGA does not quietly become NODIRX.TGA.
                ui_error_beep();
            }
        } else if (s_.has_mouse != 0) {
            if (left_button_down())
                outcome = accepted;
            else if (right_button_down())
                outcome = cancelled;
            if (outcome != carry_on)
                window_wait_release();
        }
    }
    const bool taken = outcome == accepted && !editor.text().empty();
    if (taken)
        text = editor.text();
    return taken;
}

int FileSelector::path_key(KeyCode key)
{
    const int character = key & 0xFF;
    if (character == 0 || path_character_refused(ui_upper(character)))
        return carry_on;
    std::string typed;
    if (!edit_line(field_path, static_cast<char>(character), typed)) {
        draw_path();
        return carry_on;
    }
    const std::string wanted = typed_path(typed, path_);
    draw_text_field(field_path, shorten_path(gfx_text_from_utf8(wanted), path_shown));
    if (const auto found = find_path(wanted)) {
        go_to(*found);
        return carry_on;
    }
    WindowSpec error = spec_;
    error.kind = window_ok;
    error.top = -1;
    error.left = -1;
    error.title = "Error";
    const char* lines[] = {"Path not found", nullptr};
    ui_message_box(error, lines);
    draw_path();
    return carry_on;
}

int FileSelector::name_key(KeyCode key)
{
    const int character = key & 0xFF;
    if (character == 0)
        return carry_on;
    if (name_character_refused(ui_upper(character))) {
        ui_error_beep();
        return carry_on;
    }
    std::string typed;
    if (!edit_line(field_name, static_cast<char>(character), typed)) {
        draw_name();
        return carry_on;
    }
    name_ = name_with_extension(typed, extension());
    draw_name();
    return accepted;
}

int FileSelector::list_key(KeyCode key)
{
    const int count = static_cast<int>(entries_.size());
    if (key == key_enter || key == key_space)
        return open_entry();
    if (key == key_up) {
        if (row_ > 0)
            --row_;
        else if (first_ > 0)
            --first_;
    } else if (key == key_down) {
        const int last_row = std::min(list_rows - 1, count - first_ - 1);
        if (row_ < last_row)
            ++row_;
        else if (first_ < last_first())
            ++first_;
    } else if (key == key_home) {
        first_ = 0;
    } else if (key == key_end) {
        first_ = last_first();
    } else if (key == key_page_up) {
        first_ = std::max(first_ - list_rows, 0);
    } else if (key == key_page_down) {
        first_ = std::min(first_ + list_rows, last_first());
    } else {
        const int letter = key & 0xFF;
        if (letter == 0)
            return carry_on;
        const int found = find_entry_by_letter(entries_, first_ + row_, letter);
        if (found < 0)
            return carry_on;
        move_to_entry(found);
    }
    draw_list();
    return carry_on;
}

int FileSelector::types_key(KeyCode key)
{
    int type = type_;
    if (key == key_up && type_ > 0) {
        type = type_ - 1;
        first_type_ = std::min(first_type_, type);
    } else if (key == key_down && type_ < type_count_ - 1) {
        type = type_ + 1;
        first_type_ = std::max(first_type_, type - type_rows + 1);
    } else if (key == key_page_up) {
        first_type_ = std::max(first_type_ - type_rows, 0);
        type = first_type_;
    } else if (key == key_page_down) {
        first_type_ = std::min(first_type_ + type_rows, last_first_type());
        type = first_type_;
    } else {
        return carry_on;
    }
    if (type == type_)
        draw_types();
    else
        choose_type(type);
    return carry_on;
}

int FileSelector::list_click(int x, int y)
{
    const Rect& f = fields_[field_list];
    const int r = std::clamp((y - f.top) / list_pitch(), 0, list_rows - 1);
    if (x > f.left + list_names_width()) {
        if (r == 0)
            return list_key(key_page_up);
        if (r == list_rows - 1)
            return list_key(key_page_down);
        first_ = static_cast<int>(std::min<std::int64_t>(r * list_scroll_step() / 1000, last_first()));
        draw_list();
        return carry_on;
    }
    if (static_cast<std::size_t>(first_ + r) >= entries_.size())
        return carry_on;
    const std::uint64_t now = ui_milliseconds();
    const bool double_click = clicked_before_ && now - last_click_ <= ui_double_click_ms;
    clicked_before_ = true;
    last_click_ = now;
    const bool same_row = r == row_;
    row_ = r;
    const FileEntry& entry = entries_[static_cast<std::size_t>(first_ + r)];
    if (entry.entry_kind != entry_file) {
        draw_list();
        return open_entry();
    }
    draw_list();
    if (entry.name != name_) {
        name_ = entry.name;
        draw_name();
    }
    return same_row && double_click ? accepted : carry_on;
}

int FileSelector::types_click(int x, int y)
{
    const Rect& f = fields_[field_types];
    const int r = std::clamp((y - f.top) / types_pitch(), 0, type_rows);
    if (x > f.left + types_labels_width()) {
        if (r == 0)
            return types_key(key_page_up);
        if (r == type_rows)
            return types_key(key_page_down);
        first_type_ = std::clamp(((r - 1) * types_scroll_span()) / 1000, 0, last_first_type());
        if (first_type_ == type_)
            draw_types();
        else
            choose_type(first_type_);
        return carry_on;
    }
    if (r >= 1 && first_type_ + r - 1 < type_count_)
        choose_type(first_type_ + r - 1);
    return carry_on;
}

std::int16_t FileSelector::finish(int result)
{
    if (result == accepted && focus_ == field_list) {
        if (const FileEntry* entry = highlighted(); entry != nullptr && entry->entry_kind == entry_file)
            name_ = entry->name;
    }
    draw_button(result == accepted ? field_accept : field_cancel, true);
    window_wait_release();
    window_close();
    entries_.clear();
    entries_.shrink_to_fit();
    if (result != accepted)
        return -1;
    request_.path = path_;
    request_.name = name_;
    request_.type = static_cast<std::int16_t>(type_);
    return 1;
}

std::int16_t FileSelector::run()
{
    const int height = 11 * h() + 57;
    const int width = 25 * w() + 26;
    if (!window_open(spec_, height, width, true, ui_storage_file_selector, place_)) {
        ui_show_cursor();
        return -1;
    }
    layout();
    read_directory();
    draw_window();
    ui_show_cursor();
    for (;;) {
        int result = carry_on;
        if (ui_key_ready()) {
            const KeyCode key = ui_read_modal_key();
            if (key == key_esc) {
                result = cancelled;
            } else if (key == key_tab) {
                set_focus((focus_ + 1) % field_count);
            } else if (key == key_shift_tab) {
                set_focus((focus_ + field_count - 1) % field_count);
            } else {
                // The list and type fields redraw without waiting: the
                // cursor stays off until they are done.
                switch (focus_) {
                case field_path: result = path_key(key); break;
                case field_name: result = name_key(key); break;
                case field_list:
                    ui_hide_cursor();
                    result = list_key(key);
                    ui_show_cursor();
                    break;
                case field_types:
                    ui_hide_cursor();
                    result = types_key(key);
                    ui_show_cursor();
                    break;
                case field_accept:
                case field_cancel:
                    if (key == key_enter || key == key_space)
                        result = focus_ == field_accept ? accepted : cancelled;
                    break;
                default: break;
                }
            }
        } else if (s_.has_mouse != 0) {
            if (left_button_down()) {
                int buttons = 0, x = 0, y = 0;
                ui_mouse_position(buttons, x, y);
                int clicked = -1;
                for (int i = 0; i < field_count && clicked < 0; ++i)
                    if (fields_[static_cast<std::size_t>(i)].holds(x, y, 2))
                        clicked = i;
                ui_hide_cursor();
                if (clicked >= 0)
                    set_focus(clicked);
                if (clicked == field_accept)
                    result = accepted;
                else if (clicked == field_cancel)
                    result = cancelled;
                else if (clicked == field_list)
                    result = list_click(x, y);
                else if (clicked == field_types)
                    result = types_click(x, y);
                ui_show_cursor();
                if (result == carry_on)
                    window_wait_release();
            } else if (right_button_down()) {
                result = cancelled;
            }
        }
        if (result != carry_on)
            return finish(result);
    }
}

} // namespace

std::int16_t ui_select_file(const WindowSpec& spec, FileRequest& request, const FileType* types)
{
    FileSelector selector(spec, request, types);
    return selector.run();
}
