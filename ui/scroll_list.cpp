// The file selector's scrolling list: scrolling, drawing and clicks.
#include "ui/scroll_list.h"

#include "ui/ui.h"
#include "ui/ui_state.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int arrow_up = 24;
constexpr int arrow_down = 25;
constexpr int thumb = 177;

} // namespace

void ScrollList::set_count(int count)
{
    count_ = count;
    first_ = 0;
    row_ = 0;
}

// A list that fits on one page would give a negative difference, so it is held at 0. With 10 rows
// and 25 entries the result is 15.
int ScrollList::last_first() const
{
    return std::max(count_ - look_.rows, 0);
}

void ScrollList::show_from(int first)
{
    first_ = std::clamp(first, 0, last_first());
}

void ScrollList::up()
{
    if (row_ > 0)
        --row_;
    else if (first_ > 0)
        --first_;
}

void ScrollList::down()
{
    // The lowest row that holds an entry: 3 entries in 10 rows give 2. An empty list gives -1, so
    // neither branch moves anything.
    const int last_row = std::min(look_.rows - 1, count_ - first_ - 1);
    if (row_ < last_row)
        ++row_;
    else if (first_ < last_first())
        ++first_;
}

// With 10 rows, 25 entries and first_ at 0, index 12 becomes the top row, while index 20 lies past
// last_first() (15) and gives first_ 15, row 5. The index is not clamped, so it must be that of an
// entry.
void ScrollList::bring_into_view(int index)
{
    if (index >= first_ && index < first_ + look_.rows) {
        row_ = index - first_;
    } else if (index <= last_first()) {
        first_ = index;
        row_ = 0;
    } else {
        first_ = last_first();
        row_ = index - first_;
    }
}

// How many first entries, in thousandths, one step of the track spans.
std::int64_t ScrollList::track_step() const
{
    // first_ can take last_first() + 1 values, hence the 1 added. Thousandths keep the fraction:
    // 16 values over 10 steps give 1600. The 64-bit product leaves room for long lists.
    return (static_cast<std::int64_t>(last_first()) + 1) * 1000 / look_.track_steps;
}

int ScrollList::thumb_place() const
{
    const int last_place = column_rows() - 3;
    // Rounding down could leave the thumb short of the bottom at the end of the list, so that
    // place is set directly. An empty list falls through and gets 0.
    if (first_ == last_first() && count_ >= look_.rows + look_.track_first_step)
        return last_place;
    return static_cast<int>(first_ * 1000 / track_step());
}

void ScrollList::draw(const std::function<std::string(int)>& text) const
{
    const ScreenRect& f = area_;
    const int h = ui_state().cell_height();
    const int pitch = look_.pitch;
    const int column_left = f.left + look_.texts_width + 2;
    const int column_top = f.top + look_.text_top;
    const int entries_top = column_top + heading_rows() * pitch;
    ui_hide_cursor();
    // From a pixel above to one below: the highlight of the first and last
    // rows reaches that far.
    window_fill(f.top - 1, f.left, f.height + 2, f.width, look_.fill_color);
    if (look_.heading != nullptr) {
        window_text(f.top + look_.text_top, f.left + 1, look_.text_color, look_.heading);
        window_fill(f.top + pitch - 1, f.left, 1, f.width, look_.text_color);
    }
    if (look_.row_lines)
        for (int r = 1; r < look_.rows; ++r)
            window_fill(f.top + r * pitch - 2, f.left, 1, f.width, look_.text_color);
    window_fill(f.top, f.left + look_.texts_width, f.height, 1, look_.text_color);
    if (count_ == 0 && look_.empty_text != nullptr)
        window_text(entries_top, f.left + 1, look_.text_color, look_.empty_text);
    for (int r = 0; r < look_.rows && first_ + r < count_; ++r) {
        const int row_top = entries_top + r * pitch;
        int colour = look_.text_color;
        if (r == row_) {
            window_fill(row_top - 1, f.left, h + 2, look_.texts_width, look_.highlight_fill_color);
            colour = look_.highlight_text_color;
        }
        window_text(row_top, f.left + 1, colour, text(first_ + r).c_str());
    }
    window_char(column_top, column_left, look_.text_color, arrow_up);
    window_char(column_top + (column_rows() - 1) * pitch, column_left, look_.text_color, arrow_down);
    // Place 0 is the row just below the up arrow, hence the 1 added.
    window_char(column_top + (thumb_place() + 1) * pitch, column_left, look_.text_color, thumb);
    ui_show_cursor();
}

ListClick ScrollList::click(int x, int y)
{
    const int r = std::clamp((y - area_.top) / look_.pitch, 0, column_rows() - 1);
    // Between the arrows the row becomes a first entry: with a step of 2000 and track_first_step
    // 0, r = 4 gives 3 * 2000 / 1000 = 6.
    if (x > area_.left + look_.texts_width) {
        if (r == 0)
            page_up();
        else if (r == column_rows() - 1)
            page_down();
        else
            show_from(static_cast<int>((r - 1 + look_.track_first_step) * track_step() / 1000));
        return {ListClick::scrolled, 0};
    }
    const int row = r - heading_rows();
    if (row < 0 || first_ + row >= count_)
        return {};
    // The row counts from the top of the shown page, so the entry is first() + row. Moving the
    // highlight there is left to the caller.
    return {ListClick::entry, row};
}
