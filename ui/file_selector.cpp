// The file selector window: its layout, the focus loop, the buttons and
// what the fields' keys and clicks do to the directory, the name and the
// type. The path and name fields are line fields, the files and the types
// scrolling lists.
#include "ui/file_selector.h"

#include "graphics/pc_text.h"
#include "platform/dos_directory.h"
#include "platform/dos_files.h"
#include "ui/file_names.h"
#include "ui/keys.h"
#include "ui/line_editor.h"
#include "ui/mouse_layer.h"
#include "ui/scroll_list.h"
#include "ui/ui.h"
#include "ui/ui_state.h"
#include "ui/window_frame.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The values index fields_ and also set the Tab order: name, list, types, accept, cancel, path,
// then name again. Reordering them changes both.
enum Field { field_name = 0, field_list = 1, field_types = 2, field_accept = 3, field_cancel = 4, field_path = 5 };
constexpr int field_count = 6;

constexpr int list_rows = 8;
constexpr int type_rows = 5;
constexpr int name_shown = 12;
constexpr int label_shown = 10; // a type label beside the type list's scroll column

// What the key and click handlers return to run(): carry_on keeps the loop going, and the other
// two end it through finish().
constexpr int accepted = 1;
constexpr int cancelled = -1;
constexpr int carry_on = 0;

// The path remembered for each drive letter while the program runs.
std::array<std::string, 26>& remembered_paths()
{
    // Static, so the paths outlast the selector that stored them. Index 0 is drive A, and an empty
    // string means nothing is remembered for that drive.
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
        // The character after the directory's name must be a slash, or "/dosgames" would count as
        // inside "/dos". A directory that itself ends in a slash needs no such check.
        const bool inside = path == directory
            || (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0
                && (directory.back() == '/' || path[directory.size()] == '/'));
        // Drive directories may lie inside one another. With one drive at "/dos" and another at
        // "/dos/games", the path "/dos/games/x" belongs to the second. For two drives on the same
        // directory the later one in the list wins.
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
    // Just the bare two-character form is turned into a drive's directory here. A longer path goes
    // to dos_find_directory as it stands.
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

// One selector serves one dialog. run() passes keys and clicks to the handler of the field
// concerned, the handlers change path_, name_, entries_ and the two lists and redraw what they
// changed, and finish() copies the outcome to the caller's request. The spec, the request and the
// types are held by reference or pointer, so they must outlive the object.
class FileSelector {
public:
    FileSelector(const WindowSpec& spec, FileRequest& request, const FileType* types);
    std::int16_t run();

private:
    // Members are initialised in the order they are declared, and the two lists are built from s_,
    // spec_ and load_. Those must therefore stay above files_ and type_list_.
    const UiState& s_;
    const WindowSpec& spec_;
    FileRequest& request_;
    const FileType* types_;
    bool load_;
    WindowPlace place_;
    // Pixel areas of the contents, indexed by Field. The frames are drawn outside them.
    std::array<ScreenRect, field_count> fields_;
    LineField path_field_;
    LineField name_field_;
    ScrollList files_;
    ScrollList type_list_;

    std::string path_;
    std::string name_;
    // Row numbers in files_ are indexes into this vector, so a new listing needs a new count in
    // files_ as well, which read_directory() sets.
    std::vector<FileEntry> entries_;
    int focus_ = field_list;
    bool clicked_before_ = false;
    std::uint64_t last_click_ = 0;

    int h() const { return s_.cell_height(); }
    int w() const { return s_.cell_width(); }
    int type() const { return type_list_.highlighted(); }
    // Null when the list is empty. The pointer leads into entries_ and is no longer valid once
    // read_directory() has run.
    const FileEntry* highlighted() const
    {
        const auto i = static_cast<std::size_t>(files_.highlighted());
        return i < entries_.size() ? &entries_[i] : nullptr;
    }
    // With no types to choose from, "*" lists files of every extension and leaves typed names as
    // they are.
    const char* extension() const { return type_list_.count() > 0 ? types_[type()].extension : "*"; }

    void layout();
    void draw_window();
    void draw_focus(int field, int colour);
    void draw_path() const { path_field_.draw(path_); }
    void draw_name() const { name_field_.draw(name_); }
    void draw_list() const;
    void draw_types() const;
    void draw_button(int field, bool pressed);
    void set_focus(int field);

    void read_directory();
    void go_to(const std::string& path);
    void type_moved(int before);
    int open_entry();

    int path_key(KeyCode key);
    int name_key(KeyCode key);
    int list_key(KeyCode key);
    int types_key(KeyCode key);
    int field_key(KeyCode key);
    int list_click(int x, int y);
    int types_click(int x, int y);
    std::int16_t finish(int result);
};

ScrollListLook files_look(const UiState& s, const WindowSpec& spec)
{
    // Six track places, the first already a step on.
    return {.rows = list_rows,
            .pitch = s.cell_height() + 3,
            .texts_width = 12 * s.cell_width() + 1,
            .empty_text = "(No Files)",
            .row_lines = true,
            .text_color = spec.colors.text_color,
            .fill_color = spec.colors.fill_color,
            .highlight_text_color = spec.colors.select_text_color,
            .highlight_fill_color = spec.colors.select_fill_color,
            .track_steps = 6,
            .track_first_step = 1};
}

// The type list: its heading row above, the chosen type inverted; four
// track places over three steps, from the first type.
ScrollListLook types_look(const UiState& s, const WindowSpec& spec, bool load)
{
    // Both headings are 10 characters long, the same as label_shown, so they fill the width of the
    // labels.
    return {.rows = type_rows,
            .pitch = s.cell_height() + 4,
            .text_top = 2,
            .texts_width = label_shown * s.cell_width() + 1,
            .heading = load ? " Load From" : "  Save As ",
            .text_color = spec.colors.text_color,
            .fill_color = spec.colors.fill_color,
            .highlight_text_color = spec.colors.fill_color,
            .highlight_fill_color = spec.colors.text_color,
            .track_steps = 3,
            .track_first_step = 0};
}

FileSelector::FileSelector(const WindowSpec& spec, FileRequest& request, const FileType* types)
    : s_(ui_state()), spec_(spec), request_(request), types_(types), load_(spec.kind == window_load_selector),
      path_field_(LineKind::path, spec.colors), name_field_(LineKind::name, spec.colors), files_(files_look(s_, spec)),
      type_list_(types_look(s_, spec, load_))
{
    const int type_count = types != nullptr ? file_type_count(types) : 0;
    // The count has to be set first, since the scrolling and highlighting below depend on it.
    type_list_.set_count(type_count);
    const int type = request.type >= 0 && request.type < type_count ? request.type : 0;
    // Scrolls first and then highlights relative to the top row. If the list can start no later
    // than type 4, type 7 is shown in row 7 - 4 = 3.
    type_list_.show_from(std::min(type, type_list_.last_first()));
    type_list_.highlight_row(type - type_list_.first());
    name_ = request.name;
    std::string start = request.path;
    // typed_path() splits at "/" alone, so backslashes in the caller's path are turned round
    // first.
    std::replace(start.begin(), start.end(), '\\', '/');
    const auto found = start.empty() ? std::nullopt : find_path(typed_path(start, dos_current_directory()));
    // A start path that is empty or names no directory falls back to the current directory, so the
    // window opens in any case.
    path_ = found ? *found : dos_current_directory();
    // Loading starts in the list, to pick a file. Saving starts on the Save button, so Enter
    // accepts the name the caller gave.
    focus_ = load_ ? field_list : field_accept;
}

// Needs the place that window_open() filled in, and must run before anything is drawn or clicked,
// because drawing and hit tests use these areas.
void FileSelector::layout()
{
    const int top = place_.top;
    const int left = place_.left;
    const int path_top = top + h() + 11;
    const int list_top = path_top + 2 * h() + 17;
    const int types_left = left + 13 * w() + 22;
    // Lines up the bottom of the buttons with the bottom of the list. The list's height, 8 * h() +
    // 21, is eight text rows with seven gaps of 3 pixels.
    const int buttons_top = list_top + (8 * h() + 21) - h();
    fields_[field_path] = {path_top, left + 7, h(), 25 * w()};
    fields_[field_name] = {path_top + h() + 8, left + 7, h(), 12 * w()};
    fields_[field_list] = {list_top, left + 7, 8 * h() + 21, 13 * w() + 4};
    fields_[field_types] = {list_top, types_left, 6 * h() + 23, 11 * w() + 4};
    fields_[field_accept] = {buttons_top, types_left, h(), 4 * w()};
    fields_[field_cancel] = {buttons_top, types_left + 4 * w() + 10, h(), 6 * w()};
    path_field_.place(fields_[field_path]);
    name_field_.place(fields_[field_name]);
    files_.place(fields_[field_list]);
    type_list_.place(fields_[field_types]);
}

void FileSelector::draw_focus(int field, int colour)
{
    const ScreenRect& f = fields_[static_cast<std::size_t>(field)];
    ui_hide_cursor();
    // Lies 4 pixels outside the contents, while draw_window() puts the field's own frame 2 pixels
    // outside. Wiping the focus with the fill colour therefore leaves the field's frame standing.
    window_frame(f.top - 4, f.left - 4, f.height + 8, f.width + 8, colour);
    ui_show_cursor();
}

void FileSelector::set_focus(int field)
{
    if (field == focus_)
        return;
    ui_hide_cursor();
    // The old frame is wiped while focus_ still names its field.
    draw_focus(focus_, spec_.colors.fill_color);
    focus_ = field;
    draw_focus(focus_, spec_.colors.hot_color);
    ui_show_cursor();
}

void FileSelector::draw_window()
{
    ui_hide_cursor();
    // The window must be laid out and the directory read by now, since the fields are drawn from
    // fields_, path_, name_ and entries_ as they are.
    for (const ScreenRect& f : fields_)
        window_frame(f.top - 2, f.left - 2, f.height + 4, f.width + 4, spec_.colors.text_color);
    draw_path();
    draw_name();
    draw_list();
    draw_types();
    draw_button(field_accept, false);
    draw_button(field_cancel, false);
    draw_focus(focus_, spec_.colors.hot_color);
    ui_show_cursor();
}

void FileSelector::draw_list() const
{
    files_.draw([this](int i) {
        // The name is converted from UTF-8 before it is shortened, so the limit of 12 counts
        // characters on the screen and no cut falls inside a multi-byte character.
        return shorten_text(gfx_text_from_utf8(entries_[static_cast<std::size_t>(i)].name), name_shown);
    });
}

void FileSelector::draw_types() const
{
    type_list_.draw([this](int i) { return shorten_text(types_[i].label, label_shown); });
}

void FileSelector::draw_button(int field, bool pressed)
{
    const ScreenRect& f = fields_[static_cast<std::size_t>(field)];
    const char* label = field == field_cancel ? "Cancel" : load_ ? "Load" : "Save";
    ui_hide_cursor();
    window_fill(f.top, f.left, f.height, f.width, pressed ? spec_.colors.text_color : spec_.colors.fill_color);
    window_text(f.top, f.left, pressed ? spec_.colors.fill_color : spec_.colors.text_color, label);
    ui_show_cursor();
}

void FileSelector::read_directory()
{
    // A directory that can't be read (no permission) still offers the way up.
    std::vector<DosDirectoryEntry> listing;
    if (dos_read_directory(path_, listing) != 0)
        listing = {{"..", true}};
    // The filter is the extension of the type highlighted at this moment, so a change of type has
    // to call this again.
    entries_ = file_entry_list(listing, path_, extension(), dos_configured_drives());
    files_.set_count(static_cast<int>(entries_.size()));
}

void FileSelector::go_to(const std::string& path)
{
    // path_ has to change before the directory is read, because read_directory() takes it from
    // there.
    path_ = path;
    draw_path();
    read_directory();
    draw_list();
}

// The type list's highlight moved from `before` or its rows scrolled: a new
// highlighted type is chosen at once.
void FileSelector::type_moved(int before)
{
    // Drawn even when the type is the same, since the rows may have scrolled.
    draw_types();
    if (type() == before)
        return;
    read_directory();
    draw_list();
    // Keeps the name in step with the type: "pic.tga" becomes "pic.pcx" when the new type's
    // extension is "pcx". A pattern such as "*" leaves it alone.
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
        // The new path is built in full before go_to() replaces entries_, which `entry` points
        // into. `entry` must not be used after this call.
        go_to(entry->name == ".." ? parent_path(path_) : child_path(path_, entry->name));
        return carry_on;
    case entry_drive: {
        // Reads the letter out of a name such as "[-D-]": 'D' - 'A' + 1 is drive 4.
        const int drive = entry->name[2] - 'A' + 1;
        const auto root = dos_find_directory(dos_drive_directory(drive));
        // If the drive's directory can't be found, the selector stays where it is.
        if (!root)
            return carry_on;
        auto& remembered = remembered_paths();
        // The present path is stored before the other drive's is looked up. Choosing the drive one
        // is already on thus finds the path just stored and stays there. A path outside the drives
        // is not remembered.
        if (const int here = drive_of_path(path_); here > 0)
            remembered[static_cast<std::size_t>(here - 1)] = path_;
        std::string& there = remembered[static_cast<std::size_t>(drive - 1)];
        // On the first visit, or when the remembered directory has gone, the drive opens at its
        // own directory.
        if (there.empty() || !dos_find_directory(there))
            there = *root;
        go_to(there);
        return carry_on;
    }
    default:
        // The first Enter on a file copies its name into the name field, and a second one, with
        // the names now equal, accepts it.
        if (entry->name != name_) {
            name_ = entry->name;
            draw_name();
            return carry_on;
        }
        return accepted;
    }
}

int FileSelector::path_key(KeyCode key)
{
    const auto typed = path_field_.key(key, path_);
    if (!typed)
        return carry_on;
    // Relative text starts from the directory shown: in "/a/b", typing "../c" asks for "/a/c".
    const std::string wanted = typed_path(*typed, path_);
    // Shows the cleaned-up path while path_ still holds the old one, so that after an error
    // draw_path() can bring the old one back.
    path_field_.draw(wanted);
    if (const auto found = find_path(wanted)) {
        go_to(*found);
        return carry_on;
    }
    // A copy of the spec keeps the colours of this window, while the kind, the place and the title
    // are set for a centred message with an OK button.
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
    const auto typed = name_field_.key(key, name_);
    if (!typed)
        return carry_on;
    // The extension is added before the name is accepted, so the caller gets "pic1.tga" for a
    // typed "pic1" when the type is "tga". Finishing the name ends the dialog, with no need to go
    // to the button.
    name_ = name_with_extension(*typed, extension());
    draw_name();
    return accepted;
}

int FileSelector::list_key(KeyCode key)
{
    if (key == key_enter || key == key_space)
        return open_entry();
    // Moving the highlight leaves the name field as it is. A name gets there through open_entry()
    // or a click.
    if (key == key_up) {
        files_.up();
    } else if (key == key_down) {
        files_.down();
    } else if (key == key_home) {
        files_.home();
    } else if (key == key_end) {
        files_.end();
    } else if (key == key_page_up) {
        files_.page_up();
    } else if (key == key_page_down) {
        files_.page_down();
    } else {
        // The low byte is the typed character, and keys without one give 0 and are ignored. Digits
        // and signs can be searched for just like letters.
        const int letter = key & 0xFF;
        if (letter == 0)
            return carry_on;
        // The search starts behind the highlighted entry, so pressing the same letter again steps
        // through the names that begin with it.
        const int found = find_entry_by_letter(entries_, files_.highlighted(), letter);
        if (found < 0)
            return carry_on;
        files_.bring_into_view(found);
    }
    draw_list();
    return carry_on;
}

int FileSelector::types_key(KeyCode key)
{
    // Taken before the list moves, so that type_moved() can tell a new type from a mere redraw.
    const int before = type();
    if (key == key_up) {
        type_list_.up();
    } else if (key == key_down) {
        type_list_.down();
    } else if (key == key_page_up || key == key_page_down) {
        if (key == key_page_up)
            type_list_.page_up();
        else
            type_list_.page_down();
        // After a page the top row is highlighted, which makes its type the chosen one.
        type_list_.highlight_row(0);
    } else {
        return carry_on;
    }
    type_moved(before);
    return carry_on;
}

int FileSelector::list_click(int x, int y)
{
    const ListClick hit = files_.click(x, y);
    if (hit.kind == ListClick::scrolled)
        draw_list();
    if (hit.kind != ListClick::entry)
        return carry_on;
    const std::uint64_t now = ui_milliseconds();
    // Worked out before last_click_ is overwritten. clicked_before_ keeps the first click in the
    // window from counting as a double one.
    const bool double_click = clicked_before_ && now - last_click_ <= ui_double_click_ms;
    clicked_before_ = true;
    last_click_ = now;
    // Must be read before highlight_row() moves the highlight, or it would be true for each click.
    const bool same_row = hit.row == files_.row();
    files_.highlight_row(hit.row);
    draw_list();
    const FileEntry& entry = *highlighted();
    // Directories and drives open on a single click. A file needs a second click on the same row
    // in time to be accepted.
    if (entry.entry_kind != entry_file)
        return open_entry();
    if (entry.name != name_) {
        name_ = entry.name;
        draw_name();
    }
    return same_row && double_click ? accepted : carry_on;
}

int FileSelector::types_click(int x, int y)
{
    const int before = type();
    const ListClick hit = type_list_.click(x, y);
    if (hit.kind == ListClick::nothing)
        return carry_on;
    // Scrolling with the mouse highlights the top row, so it changes the type just as the page
    // keys do.
    type_list_.highlight_row(hit.kind == ListClick::scrolled ? 0 : hit.row);
    type_moved(before);
    return carry_on;
}

std::int16_t FileSelector::finish(int result)
{
    if (result == accepted && focus_ == field_list) {
        if (const FileEntry* entry = highlighted(); entry != nullptr && entry->entry_kind == entry_file)
            name_ = entry->name;
    }
    // The matching button is shown pressed however the dialog ended, also after Enter in the name
    // field, a double click or Esc.
    draw_button(result == accepted ? field_accept : field_cancel, true);
    window_wait_release();
    window_close();
    entries_.clear();
    // clear() alone would keep the vector's storage, so this asks for it to be given back.
    entries_.shrink_to_fit();
    if (result != accepted)
        return -1;
    // The request is written on acceptance alone. After a cancel the caller still has its own
    // path, name and type.
    request_.path = path_;
    request_.name = name_;
    request_.type = static_cast<std::int16_t>(type());
    return 1;
}

// A key other than Esc: Tab and Shift-Tab move the focus, any other goes to
// the field that has it.
int FileSelector::field_key(KeyCode key)
{
    if (key == key_tab) {
        set_focus((focus_ + 1) % field_count);
        return carry_on;
    }
    if (key == key_shift_tab) {
        // Adding field_count first avoids a negative remainder: from the name field, (0 + 6 - 1) %
        // 6 gives 5, the path field.
        set_focus((focus_ + field_count - 1) % field_count);
        return carry_on;
    }
    // The list and type fields redraw without waiting: the cursor stays off
    // until they are done.
    int result = carry_on;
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
        // Other keys do nothing while a button has the focus.
        if (key == key_enter || key == key_space)
            result = focus_ == field_accept ? accepted : cancelled;
        break;
    default: break;
    }
    return result;
}

std::int16_t FileSelector::run()
{
    // Follows from layout(): the list ends 11 * h() + 49 pixels below the top of the window, and 8
    // more are left under it. A change to the one needs a change to the other.
    const int height = 11 * h() + 57;
    const int width = 25 * w() + 26;
    if (!window_open(spec_, height, width, true, ui_storage_file_selector, place_)) {
        ui_show_cursor();
        return -1;
    }
    // The order matters: the areas come from place_, and draw_window() needs both the areas and
    // the entries.
    layout();
    read_directory();
    draw_window();
    ui_show_cursor();
    for (;;) {
        int result = carry_on;
        const WindowInput input = window_poll();
        if (input.cancels()) {
            result = cancelled;
        } else if (input.kind == WindowInput::key) {
            result = field_key(input.code);
        } else if (input.kind == WindowInput::left_press) {
            int buttons = 0, x = 0, y = 0;
            ui_mouse_position(buttons, x, y);
            int clicked = -1;
            for (int i = 0; i < field_count && clicked < 0; ++i)
                if (fields_[static_cast<std::size_t>(i)].holds(x, y, 2))
                    clicked = i;
            ui_hide_cursor();
            // The focus moves before the click is handled, also to a button, so a dialog ended by
            // a button has the focus on it in finish().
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
            // Waits here just while the dialog goes on, because finish() does its own waiting
            // after drawing the pressed button.
            if (result == carry_on)
                window_wait_release();
        }
        if (result != carry_on)
            return finish(result);
    }
}

} // namespace

std::int16_t ui_select_file(const WindowSpec& spec, FileRequest& request, const FileType* types)
{
    // The selector lives for this one call. What carries over to the next is the path remembered
    // for each drive and, after acceptance, the request.
    FileSelector selector(spec, request, types);
    return selector.run();
}
