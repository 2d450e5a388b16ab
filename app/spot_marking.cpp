// Drawing, moving and removing the spot-area outlines on the screen.
#include "app/spot_marking.h"

#include "app/program_state.h"
#include "graphics/gfx.h"
#include "platform/devices/timer.h"
#include "ui/ui.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Lets the user drag out, move and delete rectangular outlines over the shown picture and keeps
// their list in program.engine.spots. Each spot_ function goes through on_screen, which builds the
// current view, a canvas and a SpotMarking for one operation. An area has a screen rectangle, used
// for drawing and hit tests, and a position in the picture. An outline is taken off by putting
// picture pixels back, so outlines it crossed must be drawn again. Outlines use the hot colour, or
// the fill colour when hot equals the text colour.
int spot_outline_color(int text, int fill, int hot) { return text == hot ? fill : hot; }

namespace {

// The border pixels do not count: with screen_x 10 and width 5 the outline covers 10 to 14, and
// only 11 to 13 hit. An area one or two pixels wide or high therefore can't be picked up.
bool strictly_inside(const SpotArea& area, std::int32_t y, std::int32_t x)
{
    return area.screen_x < x && x < area.screen_x + area.screen_width - 1 && area.screen_y < y
        && y < area.screen_y + area.screen_height - 1;
}

// Keeps a rectangle of its size inside the visible part of the picture.
void clamp_moved(SpotArea& area, const SpotView& view)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A rectangle larger than the visible part is pinned to its left or top edge.
    area.screen_x = std::clamp(area.screen_x, view.left, std::max(view.left, view.right - area.screen_width));
    area.screen_y = std::clamp(area.screen_y, view.top, std::max(view.top, view.bottom - area.screen_height));
}

// The screen rectangle spanned by the press point and the mouse, inside
// the visible part.
SpotArea spanned(std::int32_t y0, std::int32_t x0, std::int32_t y1, std::int32_t x1, const SpotView& view)
{
    // Only the mouse end is clamped; the press point is taken as it is. The view must be at least
    // one pixel wide and high, or the clamp bounds would cross.
    x1 = std::clamp(x1, view.left, view.right - 1);
    y1 = std::clamp(y1, view.top, view.bottom - 1);
    SpotArea area;
    area.screen_x = std::min(x0, x1);
    area.screen_y = std::min(y0, y1);
    // The size is the distance, not the pixel count: from 10 to 14 gives width 4, covering 10 to
    // 13, whichever end was pressed. A press without movement gives size 0, which open_area treats
    // as no area.
    area.screen_width = std::abs(x1 - x0);
    area.screen_height = std::abs(y1 - y0);
    return area;
}

} // namespace

void SpotMarking::erase(int index)
{
    // The index may equal spot_area_count, as when delete_last has already lowered the count; the
    // loop below then redraws all the remaining areas.
    canvas.restore_outline(list.spot_areas[static_cast<std::size_t>(index)]);
    // Where another outline crossed this one it is drawn again.
    for (int i = 0; i < list.spot_area_count; ++i)
        if (i != index)
            canvas.draw_outline(list.spot_areas[static_cast<std::size_t>(i)]);
}

void SpotMarking::press(std::int32_t y, std::int32_t x, SpotPointer& pointer)
{
    // The last drawn area under the press is moved; else a new one is opened.
    for (int i = list.spot_area_count - 1; i >= 0; --i) {
        if (strictly_inside(list.spot_areas[static_cast<std::size_t>(i)], y, x)) {
            move_area(i, y, x, pointer);
            return;
        }
    }
    open_area(y, x, pointer);
}

void SpotMarking::move_area(int i, std::int32_t y, std::int32_t x, SpotPointer& pointer)
{
    SpotArea& area = list.spot_areas[static_cast<std::size_t>(i)];
    const std::int32_t start_y = area.screen_y, start_x = area.screen_x;
    std::int32_t last_x = x, last_y = y, mouse_x = x, mouse_y = y;
    bool held = true;
    while (held) {
        // The position is read together with the button, so the pass that sees the release still
        // applies the last movement before the loop ends.
        held = pointer.left_held(mouse_x, mouse_y);
        if (mouse_x == last_x && mouse_y == last_y)
            continue;
        // The outline must come off while area still holds the old rectangle, because
        // restore_outline finds the pixels from it.
        erase(i);
        area.screen_x += mouse_x - last_x;
        area.screen_y += mouse_y - last_y;
        clamp_moved(area, view);
        canvas.draw_outline(area);
        // The mouse position is remembered, not the clamped result. After a drag past the edge,
        // the rectangle moves back as soon as the mouse turns round.
        last_x = mouse_x;
        last_y = mouse_y;
    }
    // The picture position follows the net screen movement after clamping, one picture pixel per
    // screen pixel.
    area.x += area.screen_x - start_x;
    area.y += area.screen_y - start_y;
}

void SpotMarking::open_area(std::int32_t y, std::int32_t x, SpotPointer& pointer)
{
    // A new area; with five stored the fifth gives way to it.
    const int index = std::min<int>(list.spot_area_count, spot_area_max - 1);
    const bool replacing = list.spot_area_count == spot_area_max;
    // Areas to redraw when the band comes off. When replacing, the last one is left out, since its
    // outline is taken off once the mouse moves.
    const int kept = replacing ? spot_area_max - 1 : list.spot_area_count;
    bool replaced_erased = false;
    SpotArea band;
    bool band_shown = false;
    auto take_band_off = [&]() {
        if (!band_shown)
            return;
        canvas.restore_outline(band);
        for (int i = 0; i < kept; ++i)
            canvas.draw_outline(list.spot_areas[static_cast<std::size_t>(i)]);
        band_shown = false;
    };
    std::int32_t mouse_x = x, mouse_y = y;
    bool held = true;
    while (held) {
        held = pointer.left_held(mouse_x, mouse_y);
        // The area to be replaced stays visible until the mouse leaves the press point, so a plain
        // click does not disturb it.
        if (replacing && !replaced_erased && (mouse_x != x || mouse_y != y)) {
            erase(index);
            replaced_erased = true;
        }
        // The band follows the mouse while it spans at least one pixel each way.
        SpotArea next = spanned(y, x, mouse_y, mouse_x, view);
        if (next.screen_width < 1 || next.screen_height < 1)
            continue;
        if (band_shown && next.screen_x == band.screen_x && next.screen_y == band.screen_y
            && next.screen_width == band.screen_width && next.screen_height == band.screen_height)
            continue;
        // The old band is removed before band is overwritten, since its rectangle says which
        // pixels to put back.
        take_band_off();
        band = next;
        band_shown = true;
        canvas.draw_outline(band);
    }
    // Computed again from the release point, because the loop keeps the old band when the mouse
    // returns to the press row or column. If the result is not empty, the last pass has already
    // drawn it.
    const SpotArea final_band = spanned(y, x, mouse_y, mouse_x, view);
    if (final_band.screen_width < 1 || final_band.screen_height < 1) {
        // Nothing is stored; an area that was to give way stays.
        take_band_off();
        if (replaced_erased)
            canvas.draw_outline(list.spot_areas[static_cast<std::size_t>(index)]);
        return;
    }
    SpotArea& stored = list.spot_areas[static_cast<std::size_t>(index)];
    stored = final_band;
    // Screen to picture coordinates: with screen_x 40, view_x 100 and place_x 16, x becomes 124.
    stored.x = final_band.screen_x + view.view_x - view.place_x;
    stored.y = final_band.screen_y + view.view_y - view.place_y;
    stored.width = final_band.screen_width;
    stored.height = final_band.screen_height;
    if (!replacing)
        ++list.spot_area_count;
    if (list.spot_area_count > spot_area_max - 1) {
        list.spot_area_count = spot_area_max;
        list.spot_list_full = true;
    }
}

void SpotMarking::delete_last()
{
    if (list.spot_area_count > 0) {
        // The count drops first, so erase redraws only the areas that remain; the removed entry
        // keeps its rectangle for the erasing.
        const int index = --list.spot_area_count;
        erase(index);
        // With no areas left, slot 0 describes the whole picture while the count stays 0.
        if (list.spot_area_count == 0) {
            SpotArea& whole = list.spot_areas[0];
            whole.x = 0;
            whole.y = 0;
            whole.width = view.image_width;
            whole.height = view.image_height;
        }
    }
    list.spot_list_full = false;
}

// Changes only the picture positions; the outlines stay where they are on the screen and nothing
// is redrawn.
void SpotMarking::shift(std::int32_t dy, std::int32_t dx)
{
    for (int i = 0; i < list.spot_area_count; ++i) {
        list.spot_areas[static_cast<std::size_t>(i)].y += dy;
        list.spot_areas[static_cast<std::size_t>(i)].x += dx;
    }
}

void SpotMarking::redraw_all()
{
    for (int i = 0; i < list.spot_area_count; ++i)
        canvas.draw_outline(list.spot_areas[static_cast<std::size_t>(i)]);
}

// Takes the outlines off the screen but leaves the list alone, so redraw_all can bring them back.
void SpotMarking::erase_all()
{
    for (int i = list.spot_area_count - 1; i >= 0; --i)
        canvas.restore_outline(list.spot_areas[static_cast<std::size_t>(i)]);
}

namespace {

// The program's picture on the screen: under the menu bar when it is
// wanted, beside the shown scrollbars.
SpotView program_view()
{
    const GfxDriver& driver = gfx_driver();
    const int cw = program.font.glyph_width;
    const int ch = program.font.glyph_height;
    SpotView v;
    v.place_x = view.place_x;
    v.place_y = view.place_y;
    v.view_x = view.view_x;
    v.view_y = view.view_y;
    v.image_width = program.image_width;
    v.image_height = program.image_height;
    v.left = view.place_x;
    v.top = std::max<std::int32_t>(ui_menu_bar_shown() ? ch : 0, view.place_y);
    // The nearer of the screen's usable edge and the picture's end: a 640 wide screen with an 8
    // pixel scrollbar gives 632, but a 500 wide picture placed at 0 gives 500. The bottom works
    // the same way.
    v.right = std::min<std::int32_t>(driver.width - (view.v_shown ? cw : 0), view.place_x + program.image_width);
    v.bottom = std::min<std::int32_t>(driver.height - (view.h_shown ? ch : 0), view.place_y + program.image_height);
    return v;
}

// Outlines on the display; the picture under them comes from palette_image.
class ScreenCanvas final : public SpotCanvas {
public:
    explicit ScreenCanvas(const SpotView& v) : view_(v) {}
    void draw_outline(const SpotArea& area) override
    {
        if (area.screen_width < 1 || area.screen_height < 1)
            return;
        const auto& colors = program.ui_colors;
        const int color = spot_outline_color(colors[ui_color_text], colors[ui_color_fill], colors[ui_color_hot]);
        ui_hide_cursor();
        gfx_driver().frame_rect(static_cast<GfxCoord>(area.screen_y), static_cast<GfxCoord>(area.screen_x),
                                static_cast<GfxCoord>(area.screen_height), static_cast<GfxCoord>(area.screen_width),
                                static_cast<GfxCoord>(color));
        ui_show_cursor();
    }
    void restore_outline(const SpotArea& area) override
    {
        if (area.screen_width < 1 || area.screen_height < 1)
            return;
        ui_hide_cursor();
        put_back_row(area.screen_y, area.screen_x, area.screen_width);
        put_back_row(area.screen_y + area.screen_height - 1, area.screen_x, area.screen_width);
        // The side columns skip the first and last rows, which were put back whole with their
        // corners.
        for (std::int32_t y = area.screen_y + 1; y < area.screen_y + area.screen_height - 1; ++y) {
            put_back_row(y, area.screen_x, 1);
            put_back_row(y, area.screen_x + area.screen_width - 1, 1);
        }
        ui_show_cursor();
    }

private:
    // Screen pixels of one row put back from the picture, where they show it.
    void put_back_row(std::int32_t y, std::int32_t x, std::int32_t count)
    {
        // Clipped to the visible part, so menu bar and scrollbars are not overwritten with picture
        // pixels. With left 16, x 10 and count 20, the 14 pixels from 16 to 29 are written.
        const std::int32_t first = std::max(x, view_.left);
        const std::int32_t end = std::min(x + count, view_.right);
        if (y < view_.top || y >= view_.bottom || first >= end)
            return;
        const std::uint8_t* row = vm_read_row(program.palette_image, y + view_.view_y - view_.place_y);
        if (row == nullptr)
            return;
        const std::int32_t column = first + view_.view_x - view_.place_x;
        gfx_driver().write_span(static_cast<GfxCoord>(y), static_cast<GfxCoord>(first),
                                static_cast<GfxCoord>(end - first), row + column);
    }

    // Held by reference, so the view must outlive the canvas; on_screen declares it first.
    const SpotView& view_;
};

// The mouse as the menus' layer reports it, polled while the button is held.
class ScreenPointer final : public SpotPointer {
public:
    // Reports the position on release too, which the drag loops need for their final point. The
    // pause applies only while the button is down, so a release is returned at once.
    bool left_held(std::int32_t& x, std::int32_t& y) override
    {
        int buttons = 0, mouse_x = 0, mouse_y = 0;
        ui_mouse_position(buttons, mouse_x, mouse_y);
        x = mouse_x;
        y = mouse_y;
        if ((buttons & 1) == 0)
            return false;
        timer_sleep(5);
        return true;
    }
};

template <typename Operation>
void on_screen(Operation operation)
{
    // Without a reduced image nothing happens at all: even spot_shift and spot_delete_last leave
    // the list unchanged.
    if (!program.image_reduced)
        return;
    const SpotView v = program_view();
    ScreenCanvas canvas(v);
    SpotMarking marking{program.engine.spots, v, canvas};
    operation(marking);
}

} // namespace

// Does not return until the left button is released, because the drag loops poll the mouse
// themselves.
void spot_press(int y, int x)
{
    on_screen([&](SpotMarking& marking) {
        ScreenPointer pointer;
        marking.press(y, x, pointer);
    });
}

void spot_delete_last()
{
    on_screen([](SpotMarking& marking) { marking.delete_last(); });
}

void spot_shift(int dy, int dx)
{
    on_screen([&](SpotMarking& marking) { marking.shift(dy, dx); });
}

void spot_redraw_all()
{
    on_screen([](SpotMarking& marking) { marking.redraw_all(); });
}

void spot_erase_all()
{
    on_screen([](SpotMarking& marking) { marking.erase_all(); });
}
