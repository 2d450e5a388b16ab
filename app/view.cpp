// The image view: placing and drawing the picture, the backgrounds, the two
// scrollbars with their arrow boxes and thumbs, and mouse presses on them.
#include "app/view.h"

#include "app/menu_commands.h"
#include "app/main_loop.h"
#include "app/program_state.h"
#include "app/spot_marking.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "ui/ui.h"

#include <algorithm>

// Places the picture on the screen, draws it with its background and scrollbars, and turns mouse
// presses into scrolling or spot marking. The scroll offsets, placement and bar flags live in the
// shared view; layout() derives the geometry from them, so a Layout taken before a flag changes
// describes the old screen. A new picture goes through view_show_new_image(), which sets up the
// bars before clearing and drawing. Scrolling changes an offset, redraws through view_draw() and
// then tells the spot areas the distance. The pointer here is an optional hook and is called only
// when set.
void (*view_show_on_board)() = nullptr;

namespace {

constexpr int thumb_char = 177;
constexpr int arrow_up = 24;
constexpr int arrow_down = 25;
constexpr int arrow_right = 26;
constexpr int arrow_left = 27;

GfxCoord coord(std::int64_t value)
{
    // A plain narrowing without a range check, so the value must already fit GfxCoord.
    return static_cast<GfxCoord>(value);
}

// Screen, picture and font sizes of the moment, and the bar geometry that
// follows from them.
struct Layout {
    int W, H;             // screen
    std::int32_t w, h;    // picture
    int cw, ch;           // character cell
    int bar;              // rows the menu bar covers
    int view_width;       // B: the screen less a shown vertical bar
    int view_bottom;      // Y: the screen less a shown horizontal bar
    int vertical_column;  // the vertical bar: column W - cw, rows bar ... view_bottom
    int vertical_track;   // Lv, between the arrow boxes
    int horizontal_row;   // the horizontal bar: row H - ch, columns 0 ... view_width
    int horizontal_track; // Lh
};

Layout layout()
{
    const GfxDriver& d = gfx_driver();
    Layout l{};
    l.W = d.width;
    l.H = d.height;
    l.w = program.image_loaded ? program.image_width : 0;
    l.h = program.image_loaded ? program.image_height : 0;
    l.cw = program.font.glyph_width;
    l.ch = program.font.glyph_height;
    l.bar = ui_menu_bar_shown() ? l.ch : 0;
    l.view_width = l.W - (view.v_shown ? l.cw : 0);
    l.view_bottom = l.H - (view.h_shown ? l.ch : 0);
    l.vertical_column = l.W - l.cw;
    l.vertical_track = l.view_bottom - l.bar - 4 * l.ch;
    l.horizontal_row = l.H - l.ch;
    l.horizontal_track = l.view_width - 4 * l.cw;
    return l;
}

int text_color() { return program.ui_colors[ui_color_text]; }
int fill_color() { return program.ui_colors[ui_color_fill]; }
// The arrow boxes stand out as the spot outlines do.
int arrow_box_color()
{
    const auto& c = program.ui_colors;
    return spot_outline_color(c[ui_color_text], c[ui_color_fill], c[ui_color_hot]);
}

void fill(int top, int left, int height, int width, int color)
{
    // Empty and negative sizes are dropped; frame_picture() relies on this when a side has no
    // room.
    if (height > 0 && width > 0)
        gfx_driver().fill_rect(coord(top), coord(left), coord(height), coord(width), coord(color));
}

// A bar's thumb: drawn anew where the scroll position puts it along the
// track. At the end of the picture it sits at the bottom (right) of the
// track exactly, whatever the rounding of the scale.
void draw_thumb(const Layout& l, bool vertical)
{
    const int start = vertical ? l.bar : 0;
    const int box = vertical ? l.ch : l.cw;
    const std::int32_t screen = vertical ? l.H : l.W;
    const std::int32_t picture = vertical ? l.h : l.w;
    const std::int32_t offset = vertical ? view.view_y : view.view_x;
    const std::int32_t scale = vertical ? view.v_scale : view.h_scale;
    const bool other_shown = vertical ? view.h_shown : view.v_shown;
    std::int32_t& thumb = vertical ? view.v_thumb : view.h_thumb;
    // The thumb's cell: its row on the vertical bar, its column on the horizontal one.
    auto cell = [&] { return start + 2 * box + static_cast<int>(thumb) + 1; };
    auto row = [&] { return vertical ? cell() : l.horizontal_row; };
    auto column = [&] { return vertical ? l.vertical_column : cell(); };

    fill(row(), column(), l.ch, l.cw, fill_color());
    const std::int32_t end = screen - 6 * box - 1 - start + (other_shown ? 0 : box);
    if (offset >= picture - screen)
        thumb = end;
    else
        thumb = std::min<std::int32_t>(static_cast<std::int32_t>(std::int64_t{offset} * 1000 / std::max(scale, 1)), end);
    gfx_draw_char(row(), column(), text_color(), program.font, thumb_char);
}

void draw_thumbs()
{
    const Layout l = layout();
    if (view.h_shown)
        draw_thumb(l, false);
    if (view.v_shown)
        draw_thumb(l, true);
}

void draw_h_bar(const Layout& l)
{
    const GfxDriver& d = gfx_driver();
    const int row = l.horizontal_row;
    const int track_left = 2 * l.cw;
    const int track_right = track_left + l.horizontal_track;
    fill(row, 0, l.ch, 2 * l.cw, arrow_box_color());
    fill(row, track_right, l.ch, 2 * l.cw, arrow_box_color());
    // Covers any old thumb too, so the thumbs have to be drawn after the bars.
    fill(row, track_left, l.ch, l.horizontal_track, fill_color());
    // The lines frame the thumb's run: it starts one column after the first
    // and ends one column before the second.
    d.vertical_line(coord(row), coord(track_left), coord(l.ch), coord(text_color()));
    d.vertical_line(coord(row), coord(track_right), coord(l.ch), coord(text_color()));
    // The box is two cells wide, so half a cell of indent centres the arrow: with cw 8 it covers
    // pixels 4 to 11 of 16.
    gfx_draw_char(row, l.cw / 2, text_color(), program.font, arrow_left);
    gfx_draw_char(row, l.cw / 2 + track_right, text_color(), program.font, arrow_right);
}

void draw_v_bar(const Layout& l)
{
    const GfxDriver& d = gfx_driver();
    const int column = l.vertical_column;
    const int track_top = l.bar + 2 * l.ch;
    const int track_bottom = track_top + l.vertical_track;
    fill(l.bar, column, 2 * l.ch, l.cw, arrow_box_color());
    fill(track_bottom, column, 2 * l.ch, l.cw, arrow_box_color());
    fill(track_top, column, l.vertical_track, l.cw, fill_color());
    d.fill_span(coord(track_top), coord(column), coord(l.cw), coord(text_color()));
    d.fill_span(coord(track_bottom), coord(column), coord(l.cw), coord(text_color()));
    gfx_draw_char(l.bar + l.ch / 2, column, text_color(), program.font, arrow_up);
    gfx_draw_char(l.ch / 2 + track_bottom, column, text_color(), program.font, arrow_down);
}

void draw_corner(const Layout& l)
{
    const GfxDriver& d = gfx_driver();
    fill(l.horizontal_row, l.vertical_column, l.ch, l.cw, arrow_box_color());
    // The two lines run one pixel outside the box, above and to its left, and meet at the corner,
    // hence the extra pixel of length.
    d.fill_span(coord(l.horizontal_row - 1), coord(l.vertical_column - 1), coord(l.cw + 1), coord(text_color()));
    d.vertical_line(coord(l.horizontal_row - 1), coord(l.vertical_column - 1), coord(l.ch + 1),
                    coord(text_color()));
}

void shift_spots(std::int32_t dy, std::int32_t dx)
{
    if (dy != 0 || dx != 0)
        spot_shift(static_cast<int>(dy), static_cast<int>(dx));
}

// The plain background's frame: up to 3 pixels in the fill colour round the
// picture, where the view has room for them.
void frame_picture(const Layout& l, int top, int left, int bottom, int right)
{
    // Each side gets what is left of the 3 pixels inside the view: a picture at column 2 has a
    // strip of 2, one at column 0 has none.
    const int room_top = std::max(top - 3, l.bar);
    const int room_bottom = std::min(bottom + 3, l.view_bottom);
    const int room_left = std::max(left - 3, 0);
    const int room_right = std::min(right + 3, l.view_width);
    // The top and bottom strips include the corners; the side strips cover only the picture's own
    // rows.
    fill(room_top, room_left, top - room_top, room_right - room_left, fill_color());
    fill(bottom, room_left, room_bottom - bottom, room_right - room_left, fill_color());
    fill(top, room_left, bottom - top, left - room_left, fill_color());
    fill(top, right, bottom - top, room_right - right, fill_color());
}

void draw_picture(const Layout& l)
{
    if (!program.image_loaded || program.palette_image.row_count == 0)
        return;
    std::int32_t first_row = 0;
    int screen_row = 0;
    int rows = 0;
    if (l.h < l.view_bottom) {
        screen_row = static_cast<int>(view.place_y);
        if (view.place_y < l.ch && ui_menu_bar_shown()) {
            first_row = l.ch - view.place_y;
            screen_row = l.ch;
        }
        // Centred on the whole screen, a picture a little shorter than the
        // view can still reach under a shown bar: it stops at the bar.
        rows = std::min(static_cast<int>(l.h - first_row), l.view_bottom - screen_row);
    } else {
        first_row = view.view_y + l.bar;
        screen_row = l.bar;
        rows = l.view_bottom - screen_row;
    }
    std::int32_t first_column = 0;
    int screen_column = 0;
    int columns = 0;
    if (l.w < l.view_width) {
        screen_column = static_cast<int>(view.place_x);
        columns = std::min(static_cast<int>(l.w), l.view_width - screen_column);
    } else {
        first_column = view.view_x;
        columns = l.view_width;
    }
    if (current_options.background == 1 && rows > 0)
        frame_picture(l, screen_row, screen_column, screen_row + rows, screen_column + columns);

    const GfxDriver& d = gfx_driver();
    for (int i = 0; i < rows; ++i) {
        const std::uint8_t* source = vm_read_row(program.palette_image, first_row + i);
        if (source == nullptr)
            continue;
        d.write_span(coord(screen_row + i), coord(screen_column), coord(columns), source + first_column);
    }
}

// The thumb follows the mouse while the left button stays down. vertical
// picks the bar; the horizontal one works the same with x, cw, W and w.
void drag_thumb(bool vertical)
{
    // Returns only when the left button is up. It redraws and shifts the spots itself, so its
    // caller must not do so again.
    ui_hide_cursor();
    std::int32_t previous = vertical ? view.v_thumb : view.h_thumb;
    for (;;) {
        int buttons = 0, x = 0, y = 0;
        ui_mouse_position(buttons, x, y);
        if ((buttons & 1) == 0)
            break;
        const Layout l = layout();
        std::int32_t t = 0;
        std::int32_t limit = 0;
        if (vertical) {
            // The furthest the thumb can go: the track less the thumb's own cell.
            limit = l.vertical_track - l.ch;
            // Centres the thumb on the mouse: y 200 with ch 16 and a bar of 16 gives 200 - 8 - 32
            // - 16 = 144. The inner max keeps the clamp bounds in order when the track is too
            // short for a thumb.
            t = std::clamp<std::int32_t>(y - l.ch / 2 - 2 * l.ch - l.bar, 0, std::max(limit, 0));
        } else {
            limit = l.horizontal_track - l.cw;
            t = std::clamp<std::int32_t>(x - l.cw / 2 - 2 * l.cw, 0, std::max(limit, 0));
        }
        // Nothing is redrawn until the thumb position changes.
        if (t != previous) {
            previous = t;
            const std::int32_t end = vertical ? l.h - l.H : l.w - l.W;
            // Picture pixels per thumb pixel, in thousandths: scale 2500 and t 100 give offset
            // 250. The 64-bit product avoids overflow before the division.
            const std::int32_t scale = vertical ? view.v_scale : view.h_scale;
            // The end of the track is the end of the picture, which the
            // rounded-down scale alone may not reach.
            const std::int32_t offset =
                t >= limit ? end
                           : std::min<std::int32_t>(static_cast<std::int32_t>(std::int64_t{scale} * t / 1000), end);
            // A reference into view, so the new offset is in place when view_draw() reads it.
            std::int32_t& current = vertical ? view.view_y : view.view_x;
            const std::int32_t change = offset - current;
            current = offset;
            view_draw();
            // Can follow the redraw because it changes only the picture rectangles; the outlines
            // are drawn from the screen rectangles.
            shift_spots(vertical ? change : 0, vertical ? 0 : change);
        }
    }
    ui_show_cursor();
}

// One step back (toward 0) or forward (toward end) of a scroll offset;
// gives the change.
std::int32_t step_offset(std::int32_t& offset, std::int32_t step, std::int32_t end, bool forward)
{
    // The change is measured, not taken to be the step, so the spot areas move by what was really
    // scrolled. It is 0 when the offset did not move.
    const std::int32_t old = offset;
    if (forward)
        scroll_step_on(offset, step, end);
    else
        scroll_step_back(offset, step);
    return offset - old;
}

} // namespace

void view_place()
{
    const Layout l = layout();
    // Centres on the whole screen, bars included: 320 columns on 640 start at 160. A picture that
    // fills or exceeds the screen starts at 0 and uses the scroll offset.
    view.place_x = l.w < l.W ? (l.W - l.w) / 2 : 0;
    view.place_y = l.h < l.H ? (l.H - l.h) / 2 : 0;
}

void view_background(int top, int left, int height, int width)
{
    if (height <= 0 || width <= 0)
        return;
    const GfxDriver& d = gfx_driver();
    // Background 0 alternates the two colours row by row, counted from top and not from the
    // screen's first row; any other value gives a plain area in the text colour.
    const bool striped = current_options.background == 0;
    for (int i = 0; i < height; ++i) {
        const int color = striped && i % 2 == 1 ? fill_color() : text_color();
        d.fill_span(coord(top + i), coord(left), coord(width), coord(color));
    }
}

void view_clear()
{
    // Leaves out the menu bar and shown scrollbars, so the bar flags must be settled before this
    // is called.
    const Layout l = layout();
    ui_hide_cursor();
    view_background(l.bar, 0, l.view_bottom - l.bar, l.view_width);
    ui_show_cursor();
}

void view_draw()
{
    ui_hide_cursor();
    draw_picture(layout());
    draw_thumbs();
    // The outlines come last because drawing the picture has just covered them.
    spot_redraw_all();
    ui_show_cursor();
}

void scrollbars_setup()
{
    const Layout l = layout();
    if (l.W < l.w) {
        view.h_needed = view.h_shown = true;
        view.h_scale = static_cast<std::int32_t>(std::int64_t{l.w - l.W} * 1000 / std::max(l.W - 6 * l.cw, 1));
        view.h_thumb = 0;
    } else {
        view.h_needed = view.h_shown = false;
    }
    if (l.H < l.h) {
        const int track = l.H - l.ch * (ui_menu_bar_shown() ? 7 : 6);
        view.v_needed = view.v_shown = true;
        view.v_scale = static_cast<std::int32_t>(std::int64_t{l.h - l.H} * 1000 / std::max(track, 1));
        view.v_thumb = 0;
    } else {
        view.v_needed = view.v_shown = false;
    }
    set_scrollbars_item_state(view.h_shown || view.v_shown ? 1 : 0);
}

void scrollbars_draw()
{
    // Must come before layout(), which reads the flags set here.
    scrollbars_setup();
    const Layout l = layout();
    ui_hide_cursor();
    if (view.h_shown)
        draw_h_bar(l);
    if (view.v_shown)
        draw_v_bar(l);
    if (view.h_shown && view.v_shown)
        draw_corner(l);
    // Drawn after the tracks, and placed from the current scroll offsets instead of the zeros left
    // by the setup.
    draw_thumbs();
    ui_show_cursor();
}

void scrollbars_toggle()
{
    if (scrollbars_item_state() == 1) {
        if (view.h_needed || view.v_needed) {
            view.h_shown = view.h_needed;
            view.v_shown = view.v_needed;
            scrollbars_draw();
        } else {
            set_scrollbars_item_state(0);
        }
        return;
    }
    Layout l = layout();
    ui_hide_cursor();
    if (view.v_shown) {
        view_background(l.bar, l.vertical_column, l.view_bottom - l.bar, l.cw);
        view.v_shown = false;
    }
    if (view.h_shown) {
        view_background(l.horizontal_row, 0, l.ch, l.W);
        view.h_shown = false;
    }
    if (l.W - l.cw < l.w || l.H - l.ch < l.h)
        view_draw();
    ui_show_cursor();
}

void view_show_new_image(bool keep_view)
{
    if (!keep_view) {
        view.view_x = view.view_y = 0;
        view_place();
    }
    program.restore_palette = current_palette;
    reset_palette_bases();
    gfx_set_palette(current_palette);
    reset_menu_colors();
    scrollbars_draw();
    view_clear();
    view_draw();
    if (program.board_present && !keep_view && !program.image_from_board && view_show_on_board != nullptr)
        view_show_on_board();
}

namespace {

// A press at `at` along a scrollbar (its arrow boxes and track): the left
// button steps a pixel in an arrow box and drags in the track, the right
// one steps a third of the screen in an arrow box.
void press_scrollbar(const Layout& l, bool vertical, bool left, int at)
{
    const int start = vertical ? l.bar : 0;
    const int end = vertical ? l.view_bottom : l.view_width;
    const int box = vertical ? l.ch : l.cw;
    const std::int32_t screen = vertical ? l.H : l.W;
    const std::int32_t picture = vertical ? l.h : l.w;
    std::int32_t& offset = vertical ? view.view_y : view.view_x;
    const std::int32_t step = left ? 1 : screen / 3;
    std::int32_t change = 0;
    if (at < start + 2 * box)
        change = step_offset(offset, step, picture - screen, false);
    else if (at >= end - 2 * box)
        change = step_offset(offset, step, picture - screen, true);
    else if (left)
        drag_thumb(vertical);
    if (change != 0) {
        view_draw();
        shift_spots(vertical ? change : 0, vertical ? 0 : change);
    }
}

} // namespace

void view_mouse(int x, int y, int buttons)
{
    const bool left = (buttons & 1) != 0;
    if (!left && (buttons & 2) == 0)
        return;
    const Layout l = layout();
    if (view.v_shown && x >= l.vertical_column) {
        // The corner box below the vertical bar belongs to it, and does nothing.
        if (y >= l.bar && y < l.view_bottom)
            press_scrollbar(l, true, left, y);
        return;
    }
    if (view.h_shown && y >= l.horizontal_row) {
        if (x < l.view_width)
            press_scrollbar(l, false, left, x);
        return;
    }
    if (x >= view.place_x && x < view.place_x + l.w && y >= view.place_y && y < view.place_y + l.h) {
        if (left)
            spot_press(y, x);
        else
            spot_delete_last();
    }
}
