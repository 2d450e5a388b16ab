// The file selector's scrolling list, used for its files and for its types:
// a field of rows showing a few entries at a time, one row highlighted,
// beside a scroll column of an up arrow, a track with a thumb and a down
// arrow. The list keeps which entries are shown and which row is
// highlighted, moves them for the keys, draws itself and says what a click
// hit; what the entries are and what choosing one does belong to the
// window. Internal to ui/.
#pragma once

#include "ui/window_frame.h"

#include <cstdint>
#include <functional>
#include <string>

// How a list is drawn and how its track maps to the entries.
struct ScrollListLook {
    int rows = 1;                     // entries shown at a time
    int pitch = 0;                    // pixels from one row's top to the next
    int text_top = 0;                 // the texts and arrows below their row's top
    int texts_width = 0;              // the scroll column stands right of the texts
    const char* heading = nullptr;    // a title row above the entries, or none
    const char* empty_text = nullptr; // in the first row while there are no entries
    bool row_lines = false;           // a line between every two rows, not only under the heading
    int text_color = 0;
    int fill_color = 0;
    int highlight_text_color = 0;
    int highlight_fill_color = 0;
    // The track's places between the arrows stand for `track_steps` equal
    // steps of the first entries shown, its top place for step
    // `track_first_step`; the thumb stands in the place of its step, and in
    // the last place at the end of a list of at least rows +
    // `track_first_step` entries.
    int track_steps = 1;
    int track_first_step = 0;
};

// What a click on the list hit.
struct ListClick {
    enum Kind {
        nothing,  // an empty row
        scrolled, // an arrow or the track: the list has scrolled (the row stays)
        entry,    // the entry in `row`
    } kind = nothing;
    int row = 0;
};

class ScrollList {
public:
    explicit ScrollList(const ScrollListLook& look) : look_(look) {}
    void place(const ScreenRect& area) { area_ = area; }
    const ScreenRect& area() const { return area_; }

    // A new set of entries, shown from the first with row 0 highlighted.
    void set_count(int count);
    int count() const { return count_; }
    int first() const { return first_; }
    int row() const { return row_; }
    // The highlighted entry; count() or more in an empty list.
    int highlighted() const { return first_ + row_; }
    // The last first entry: the list never scrolls past a full last page.
    int last_first() const;

    // Shows from `first` (kept within 0 … last_first()), the row staying.
    void show_from(int first);
    void highlight_row(int row) { row_ = row; }
    // Up and Down move the highlight, scrolling by one entry at the edges;
    // Down stops at the last entry.
    void up();
    void down();
    // A page is `rows` entries; Home, End and the pages leave the row.
    void page_up() { show_from(first_ - look_.rows); }
    void page_down() { show_from(first_ + look_.rows); }
    void home() { show_from(0); }
    void end() { show_from(last_first()); }
    // Highlights the entry, scrolling only when it is out of view: it then
    // becomes the first shown, or the list shows its last page.
    void bring_into_view(int index);

    // The whole field: its rows with `text(i)` for entry i (in the font's
    // codes), the highlight and the scroll column.
    void draw(const std::function<std::string(int)>& text) const;
    // The place of the thumb on the track, 0 at its top.
    int thumb_place() const;
    // A click at (x, y) on the field: on the scroll column the arrows page
    // and the track scrolls to its step, the list moving itself; on the
    // texts the row hit, when it holds an entry.
    ListClick click(int x, int y);

private:
    int heading_rows() const { return look_.heading != nullptr ? 1 : 0; }
    int column_rows() const { return look_.rows + heading_rows(); }
    std::int64_t track_step() const;

    ScrollListLook look_;
    ScreenRect area_;
    int count_ = 0;
    int first_ = 0;
    int row_ = 0;
};
