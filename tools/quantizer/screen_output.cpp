// The screen outputs of nuvekq: the 16-colour planar screen (analogue
// palette, or the EGA palette registers with /Pd), the VGA 320 x 200 screen
// and the 640 x 480 screens of the Orchid and Paradise boards. The picture
// stays on the screen until a key is pressed; then the text mode returns.
#include "tools/quantizer/screen_output.h"

#include "platform/devices/keyboard.h"
#include "platform/devices/screen.h"
#include "platform/devices/video.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Shows a rendered picture on one of four screen layouts, by way of the platform's video calls.
// begin sets the mode and palette, put_row writes each row in the form its layout needs and
// presents it, and finish waits for a key before text mode returns. One flag records whether
// graphics mode is on, so that abandon and the destructor restore text mode only when needed. The
// Orchid path also keeps a running write position and therefore needs its rows in order, without
// gaps.
constexpr int plane_row_bytes = 80;
constexpr std::int32_t orchid_bank_bytes = 65536;
constexpr std::int32_t paradise_bank_bytes = 4096;
constexpr int orchid_first_bank = 0x40; // 64 KiB segments, read and write segment 0

class ScreenOutput final : public RowSink {
public:
    explicit ScreenOutput(const QuantizerSettings& settings) : settings_(settings), geometry_(output_geometry(settings)) {}
    // Covers a run that is dropped after begin without finish or abandon.
    ~ScreenOutput() override
    {
        if (in_graphics_)
            back_to_text();
    }

    ScreenGeometry limits() const override { return geometry_; }

    int begin(const OutputPicture& picture) override
    {
        set_mode();
        load_palette(picture);
        in_graphics_ = true;
        // One screen row of scratch space, used by padded_row to fill up narrow pictures.
        row_.assign(static_cast<std::size_t>(geometry_.columns), 0);
        // The Orchid position runs on from row to row, so it has to go back to the top left before
        // a new picture.
        orchid_bank_ = orchid_first_bank;
        orchid_position_ = 0;
        return 0;
    }

    int put_row(int row, const std::uint8_t* indices, int count) override
    {
        // The clamp protects the fixed row buffers below: 640 indices make exactly the 80 bytes of
        // a plane row.
        count = std::clamp(count, 0, geometry_.columns);
        // Rows outside the screen are skipped and reported as success, so a tall picture does not
        // stop the renderer.
        if (row < 0 || row >= geometry_.rows)
            return 0;
        switch (settings_.output) {
        case output_vga16: planar_row(row, indices, count); break;
        case output_vga256: linear_row(row, indices, count); break;
        // Gets no row number; it writes wherever the previous row ended.
        case output_orchid: orchid_row(indices, count); break;
        case output_paradise: paradise_row(row, indices, count); break;
        default: break;
        }
        // Long pictures come into view as they are drawn.
        screen_present_now();
        return 0;
    }

    int finish() override
    {
        (void)read_key();
        back_to_text();
        return 0;
    }

    void abandon() override
    {
        // After finish or an earlier abandon the flag is clear and nothing happens.
        if (in_graphics_)
            back_to_text();
    }

private:
    void set_mode()
    {
        VideoMode mode;
        mode.width = geometry_.columns;
        mode.height = geometry_.rows;
        mode.colours = 256;
        switch (settings_.output) {
        case output_vga16:
            mode.layout = VideoLayout::planar;
            mode.bytes_per_line = plane_row_bytes;
            mode.colours = 16;
            mode.bios_mode = settings_.digital ? 0x10 : 0x12;
            mode.name = settings_.digital ? "EGA 640 x 350, 16 colours" : "VGA 640 x 480, 16 colours";
            break;
        case output_vga256:
            mode.layout = VideoLayout::linear;
            mode.bytes_per_line = 320;
            mode.bios_mode = 0x13;
            mode.name = "VGA 320 x 200, 256 colours";
            break;
        case output_orchid:
            mode.layout = VideoLayout::banked;
            mode.bytes_per_line = 640;
            mode.bank_unit = orchid_bank_bytes;
            mode.bios_mode = 0x2E;
            mode.name = "Orchid 640 x 480, 256 colours";
            break;
        // make_screen_output admits outputs 0 ... 3 only, so this case is the Paradise board.
        default:
            mode.layout = VideoLayout::banked;
            mode.bytes_per_line = 640;
            mode.bank_unit = paradise_bank_bytes;
            mode.bios_mode = 0x5F;
            mode.name = "Paradise 640 x 480, 256 colours";
            break;
        }
        video_set_mode(mode);
    }

    void load_palette(const OutputPicture& picture)
    {
        // Three bytes per entry in the order red, green, blue: entry 2 fills bytes 6 ... 8.
        std::uint8_t dac[768];
        for (std::size_t i = 0; i < 256; ++i) {
            dac[i * 3] = (*picture.palette)[i].red;
            dac[i * 3 + 1] = (*picture.palette)[i].green;
            dac[i * 3 + 2] = (*picture.palette)[i].blue;
        }
        if (settings_.output != output_vga16) {
            video_set_dac(0, 256, dac);
            return;
        }
        // Sixteen palette registers and the border colour, which stays 0 in both cases below.
        std::uint8_t registers[17] = {};
        if (settings_.digital) {
            // The EGA codes choose the colours themselves, so the DAC is not loaded here.
            std::copy(picture.ega_codes.begin(), picture.ega_codes.end(), registers);
        } else {
            // Register i selects DAC entry i, so a pixel's index reaches its palette entry
            // unchanged.
            for (int i = 0; i < 16; ++i)
                registers[i] = static_cast<std::uint8_t>(i);
            video_set_dac(0, 16, dac);
        }
        video_set_palette_registers(registers);
    }

    void planar_row(int row, const std::uint8_t* indices, int count)
    {
        std::uint8_t plane_bytes[plane_row_bytes];
        for (int p = 0; p < video_plane_count; ++p) {
            // split_index_plane writes only the bytes that count needs. For 100 pixels that is 13,
            // and the other 67 must be cleared here or they would hold stray stack data.
            std::memset(plane_bytes, 0, sizeof plane_bytes);
            split_index_plane(indices, count, p, plane_bytes);
            std::memcpy(video_plane(p) + row * plane_row_bytes, plane_bytes, sizeof plane_bytes);
        }
    }

    // Index 0 fills the part of the row right of the picture. count must not exceed the row's
    // size, which the clamp in put_row ensures.
    void padded_row(const std::uint8_t* indices, int count)
    {
        std::fill(row_.begin(), row_.end(), std::uint8_t{0});
        std::copy(indices, indices + count, row_.begin());
    }

    void linear_row(int row, const std::uint8_t* indices, int count)
    {
        padded_row(indices, count);
        // The whole screen fits one window without a bank switch: row 199 starts at 63680 and ends
        // at 64000.
        std::memcpy(video_window() + row * 320, row_.data(), row_.size());
    }

    // Rows follow each other through a 640-byte-per-row space; the bank
    // register moves on by one whenever the write position reaches 64 KiB.
    void orchid_row(const std::uint8_t* indices, int count)
    {
        // Only the low three bits go to the bank call, so the starting value 40h selects bank 0
        // and 41h bank 1.
        video_select_bank(orchid_bank_ & 7);
        std::uint8_t* window = video_window();
        // Always steps through 640 positions, even for a narrow picture, so that the next row
        // starts in the right place. Row 102 starts at 65280 and crosses into the next bank after
        // 256 pixels; the window is fetched again after that switch.
        for (int i = 0; i < 640; ++i) {
            if (i < count)
                window[orchid_position_] = indices[i];
            if (++orchid_position_ == orchid_bank_bytes) {
                orchid_position_ = 0;
                ++orchid_bank_;
                video_select_bank(orchid_bank_ & 7);
                window = video_window();
            }
        }
    }

    void paradise_row(int row, const std::uint8_t* indices, int count)
    {
        padded_row(indices, count);
        // Banks count in 4 KiB steps. Row 6 starts at 3840 in bank 0 and its 640 bytes run to
        // 4480, so the window must reach beyond one step for this single copy. Row 479 starts at
        // 306560, which is bank 74, offset 3456.
        const std::int32_t address = 640 * row;
        video_select_bank(static_cast<int>(address / paradise_bank_bytes));
        std::memcpy(video_window() + address % paradise_bank_bytes, row_.data(), row_.size());
    }

    void back_to_text()
    {
        // Cleared so that a later abandon or the destructor does not switch modes a second time.
        in_graphics_ = false;
        video_text_mode();
        screen_present_now();
    }

    QuantizerSettings settings_;
    ScreenGeometry geometry_;
    bool in_graphics_ = false;
    std::vector<std::uint8_t> row_;
    int orchid_bank_ = orchid_first_bank;
    std::int32_t orchid_position_ = 0;
};

} // namespace

// Returns nothing for the PCX output or an unknown number, so the caller must test the result.
std::unique_ptr<RowSink> make_screen_output(const QuantizerSettings& settings)
{
    if (settings.output < output_vga16 || settings.output > output_paradise)
        return nullptr;
    screen_set_program_name("nuvekq");
    return std::make_unique<ScreenOutput>(settings);
}
