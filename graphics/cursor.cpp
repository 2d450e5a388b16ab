// Software cursors per family and the Video Seven hardware cursor.
#include "graphics/cursor.h"
#include "graphics/gfx_internal.h"
#include "platform/devices/mouse.h"
#include "platform/devices/video.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace {

constexpr int shape_rows = 16;

// 0 = colour index 0, 1 = the cursor colour, 255 = transparent.
constexpr std::array<const char*, shape_rows> arrow_16 = {
    "##..............", "#o#.............", "#oo#............", "#ooo#...........",
    "#oooo#..........", "#ooooo#.........", "#oooooo#........", "#ooooooo#.......",
    "#oooooooo#......", "#ooooo####......", "#oo#oo#.........", "#o###oo#........",
    "##..#oo#........", ".....#oo#.......", ".....#oo#.......", "......##........",
};
constexpr std::array<const char*, shape_rows> arrow_9 = {
    "##.......", "#o#......", "#oo#.....", "#ooo#....", "#oooo#...", "#ooooo#..", "#oooooo#.", "#oooo###.",
    "#oooo#...", "#o#oo#...", "##.#oo#..", "...#oo#..", "....#oo#.", "....#oo#.", ".....##..", ".........",
};

struct CursorState {
    std::int16_t horizontal = 0; // mickey accumulators
    std::int16_t vertical = 0;
    int mickeys_h = 1;
    int mickeys_v = 2;
    int width = 0;
    int height = 0;
    int row = 0;
    int column = 0;
    bool visible = true;
    bool saved = false;
    int saved_row = 0;
    int saved_column = 0;
    std::array<std::uint8_t, shape_rows * 16> background{};
    int colour = 15;
    int shape_width = 16;
    const std::array<const char*, shape_rows>* shape = &arrow_16;
};

std::int16_t add_saturated(std::int16_t a, int b)
{
    // The accumulators stop at the ends of 16 bits instead of wrapping to the
    // other side of the screen.
    return static_cast<std::int16_t>(std::clamp(a + b, int{std::numeric_limits<std::int16_t>::min()},
                                                int{std::numeric_limits<std::int16_t>::max()}));
}

void start_at_centre(CursorState& s, int width, int height)
{
    s.width = width;
    s.height = height;
    s.horizontal = static_cast<std::int16_t>(width * s.mickeys_h / 2);
    s.vertical = static_cast<std::int16_t>(height * s.mickeys_v / 2);
    s.column = s.horizontal / s.mickeys_h;
    s.row = s.vertical / s.mickeys_v;
    s.visible = true;
    s.saved = false;
}

// Reads the motion since the last call into the accumulators and the cell.
void follow_motion(CursorState& s)
{
    int h = 0, v = 0;
    mdrv_read_motion(h, v);
    s.horizontal = add_saturated(s.horizontal, h);
    s.vertical = add_saturated(s.vertical, v);
    // Held at 0 from below only: a cursor pushed against the right or bottom
    // edge comes back once the extra motion is undone.
    if (s.horizontal > 0) {
        s.column = std::min(s.horizontal / s.mickeys_h, s.width - 1);
    } else {
        s.horizontal = 0;
        s.column = 0;
    }
    if (s.vertical > 0) {
        s.row = std::min(s.vertical / s.mickeys_v, s.height - 1);
    } else {
        s.vertical = 0;
        s.row = 0;
    }
}

int covered_rows(const CursorState& s, int row) { return std::min(shape_rows, s.height - row); }
int covered_columns(const CursorState& s, int column) { return std::min(s.shape_width, s.width - column); }

void put_back(CursorState& s)
{
    const GfxDriver& d = gfx_current();
    const int rows = covered_rows(s, s.saved_row), columns = covered_columns(s, s.saved_column);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            d.put_pixel(static_cast<GfxCoord>(s.saved_row + r), static_cast<GfxCoord>(s.saved_column + c),
                        s.background[static_cast<std::size_t>(r * s.shape_width + c)]);
}

void save_and_draw(CursorState& s)
{
    const GfxDriver& d = gfx_current();
    const int rows = covered_rows(s, s.row), columns = covered_columns(s, s.column);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            s.background[static_cast<std::size_t>(r * s.shape_width + c)] = static_cast<std::uint8_t>(
                d.get_pixel(static_cast<GfxCoord>(s.row + r), static_cast<GfxCoord>(s.column + c)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const char pixel = (*s.shape)[static_cast<std::size_t>(r)][c];
            if (pixel != '.')
                d.put_pixel(static_cast<GfxCoord>(s.row + r), static_cast<GfxCoord>(s.column + c),
                            static_cast<GfxCoord>(pixel == '#' ? 0 : s.colour));
        }
    s.saved = true;
    s.saved_row = s.row;
    s.saved_column = s.column;
}

// One state per family; the families differ only in their pixel addressing,
// which is their driver's put_pixel and get_pixel.
enum Family { unchained, orchid, paradise, trident, everex, tseng, family_count };
std::array<CursorState, family_count> states;

template <int F> void drawn_init(int width, int height)
{
    CursorState& s = states[F];
    if constexpr (F == unchained) {
        s.mickeys_h = 2;
        s.mickeys_v = 2;
        s.shape_width = 9;
        s.shape = &arrow_9;
        width = 360;
        height = 480;
    }
    // The Trident selects its new-mode registers here as its mode set does;
    // the simulated board keeps them selected.
    start_at_centre(s, width, height);
}

template <int F> void drawn_set_colour(int colour) { states[F].colour = colour; }

template <int F> void drawn_motion()
{
    CursorState& s = states[F];
    follow_motion(s);
    if (!s.visible)
        return;
    if (s.saved)
        put_back(s);
    save_and_draw(s);
}

template <int F> void drawn_hide()
{
    CursorState& s = states[F];
    if (!s.visible)
        return;
    s.visible = false;
    if (s.saved)
        put_back(s);
}

template <int F> void drawn_show()
{
    CursorState& s = states[F];
    if (s.visible)
        return;
    s.visible = true;
    s.saved = false;
    int buttons = 0, x = 0, y = 0;
    mdrv_state(buttons, x, y);
    drawn_motion<F>();
}

template <int F> void drawn_state(int& buttons, int& column, int& row)
{
    int x = 0, y = 0;
    mdrv_state(buttons, x, y);
    column = states[F].column;
    row = states[F].row;
}

template <int F>
constexpr CursorDriver drawn_driver = {drawn_init<F>, drawn_set_colour<F>, drawn_motion<F>,
                                       drawn_hide<F>, drawn_show<F>,       drawn_state<F>};

// Video Seven: the board draws the cursor from a pattern in display memory.
CursorState seven;

void seven_place() { video_place_hardware_cursor(seven.row, seven.column); }

void seven_init(int width, int height)
{
    start_at_centre(seven, width, height);
    // The arrow in the 32 x 32 pattern: edge pixels AND 0 XOR 0 (index 0),
    // inner pixels AND 1 XOR 1 (the picture inverted, so that the arrow shows
    // on any picture: a fixed index would be black in the start palette), the
    // rest AND 1 XOR 0 (clear).
    std::array<std::uint8_t, 256> pattern{};
    std::fill(pattern.begin(), pattern.begin() + 128, std::uint8_t{0xFF});
    for (int r = 0; r < shape_rows; ++r)
        for (int c = 0; c < 16; ++c) {
            const char pixel = arrow_16[static_cast<std::size_t>(r)][c];
            const int byte = r * 4 + c / 8;
            const auto bit = static_cast<std::uint8_t>(0x80 >> (c % 8));
            if (pixel == '#')
                pattern[static_cast<std::size_t>(byte)] &= static_cast<std::uint8_t>(~bit);
            else if (pixel == 'o')
                pattern[static_cast<std::size_t>(128 + byte)] |= bit;
        }
    video_load_hardware_cursor(pattern.data());
    seven_place();
    video_enable_hardware_cursor(true);
}

void seven_set_colour(int) {}

void seven_motion()
{
    follow_motion(seven);
    seven_place();
}

void seven_hide()
{
    seven.visible = false;
    video_enable_hardware_cursor(false);
}

void seven_show()
{
    seven.visible = true;
    video_enable_hardware_cursor(true);
    seven_motion();
}

void seven_state(int& buttons, int& column, int& row)
{
    int x = 0, y = 0;
    mdrv_state(buttons, x, y);
    column = seven.column;
    row = seven.row;
}

constexpr CursorDriver seven_driver = {seven_init, seven_set_colour, seven_motion, seven_hide, seven_show, seven_state};

} // namespace

const CursorDriver* cursor_driver_for(int adapter_id)
{
    if (adapter_id == 6)
        return &drawn_driver<unchained>;
    if (adapter_id >= 7 && adapter_id <= 9)
        return &drawn_driver<orchid>;
    if (adapter_id == 10 || adapter_id == 11)
        return &drawn_driver<paradise>;
    if (adapter_id == 12 || adapter_id == 13)
        return &drawn_driver<trident>;
    if (adapter_id >= 15 && adapter_id <= 18)
        return &seven_driver;
    if (adapter_id >= 19 && adapter_id <= 22)
        return &drawn_driver<everex>;
    if (adapter_id >= 23 && adapter_id <= 27)
        return &drawn_driver<tseng>;
    return nullptr;
}
