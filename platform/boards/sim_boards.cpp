// TARGA 16/24/32, EV680 and EV683 boards of the simulated machine.
#include "platform/boards/sim_boards.h"

#include <algorithm>
#include <thread>

namespace {

// 16-bit boards keep five bits a channel, red highest; 32-bit boards blue,
// green, red and a fourth byte.
void store_pixel(std::uint8_t* pixel, int pixel_bytes, const SimColor& color)
{
    if (pixel_bytes == 2) {
        // Bit 15 stays clear. Red 191, green 191, blue 0 become 23, 23, 0 in five bits, the word
        // 5EE0h, stored as E0h then 5Eh.
        const auto word = static_cast<std::uint16_t>(((color.red >> 3) << 10) | ((color.green >> 3) << 5) | (color.blue >> 3));
        pixel[0] = static_cast<std::uint8_t>(word);
        pixel[1] = static_cast<std::uint8_t>(word >> 8);
    } else {
        pixel[0] = color.blue;
        pixel[1] = color.green;
        pixel[2] = color.red;
        pixel[3] = 0;
    }
}

// TARGA: a 32768-byte window onto one bank of memory; the bank is chosen at
// base + 802h; video registers are loaded through base + 401h, an index
// while control register C00h has bit 6 clear, then the value with its bit 8
// in bit 7 of C00h.
class TargaBoard final : public SimBoard {
public:
    TargaBoard(const SimBoardConfig& config, PictureSource picture) : SimBoard(config, std::move(picture))
    {
        const bool sixteen = config.kind == SimBoardKind::targa16;
        record_.rows = 512;
        record_.row_pixels = 512;
        record_.pixel_bytes = sixteen ? 2 : 4;
        // The mask is also the bank count less one: 16 banks of 32768 bytes hold 512 x 512 pixels
        // of 2 bytes, 32 banks hold them at 4 bytes.
        bank_mask_ = sixteen ? 15 : 31;
        record_.memory.assign(static_cast<std::size_t>(bank_mask_ + 1) * 32768, 0);
    }
    bool decodes_port(std::uint16_t offset) const override
    {
        switch (offset) {
        case 0: case 1: case 2: case 3:
        case 0x400: case 0x401: case 0x402:
        case 0x800: case 0x801: case 0x802:
        case 0xC00: case 0xC01:
            return true;
        default:
            return false;
        }
    }
    std::uint8_t port_in(std::uint16_t offset) override { return offset == 0x800 ? 0 : 0xFF; }
    void port_out(std::uint16_t offset, std::uint8_t value) override
    {
        switch (offset) {
        case 0x401:
            // The index stays until the next index write, so several values in a row go to the
            // same register. With C00h at C0h, writing 2Ch stores 12Ch, since bit 7 shifted left
            // by one becomes bit 8. Values for an index past the register array are dropped.
            if ((record_.control[0] & 0x40) == 0)
                index_ = value;
            else if (index_ < record_.video_registers.size())
                record_.video_registers[index_] = static_cast<std::uint16_t>(((record_.control[0] & 0x80) << 1) | value);
            break;
        // Masking keeps the bank inside the memory allocated in the constructor, which the window
        // accesses below rely on.
        case 0x802: record_.bank = value & bank_mask_; break;
        case 0xC00: record_.control[0] = value; break;
        case 0xC01: record_.control[1] = value; break;
        default: break;
        }
    }
    std::uint32_t window_bytes() const override { return 32768; }
    std::uint8_t memory_read(std::uint32_t offset) override
    {
        // The offset must be below window_bytes(), as it is added to the bank's start without a
        // check.
        return record_.memory[static_cast<std::size_t>(record_.bank) * 32768 + offset];
    }
    void memory_write(std::uint32_t offset, std::uint8_t value) override
    {
        record_.memory[static_cast<std::size_t>(record_.bank) * 32768 + offset] = value;
    }

private:
    int bank_mask_ = 15;
    std::uint8_t index_ = 0;
};

// What the two EV boards share: a 16384-byte window, the status bits at the
// first port and the line counter (in units of 4 lines) at the second,
// register 0's acquisition mode, and the video decoder's serial lines on one
// register.
class EvBoard : public SimBoard {
public:
    // Where the decoder's three serial lines sit: one register offset and a bit mask for each line
    // in it.
    struct SerialLines {
        std::uint16_t register_offset;
        std::uint8_t select, clock, data;
    };
    EvBoard(const SimBoardConfig& config, PictureSource picture, SerialLines serial)
        : SimBoard(config, std::move(picture)), serial_(serial)
    {
    }
    std::uint8_t port_in(std::uint16_t offset) override
    {
        if (offset == 0)
            return status_bits();
        if (offset == 1) {
            // This may sleep into the next frame, so it has to come before the line is sampled;
            // the value returned then belongs to the new frame.
            late_at_frame_end();
            return static_cast<std::uint8_t>(current_line() >> 2);
        }
        return record_.registers[offset];
    }
    void port_out(std::uint16_t offset, std::uint8_t value) override
    {
        // Every write is stored, even at offsets 0 and 1, whose reads give status and line
        // instead. The other offsets read back what was last written, and the derived boards take
        // their masks and mode bits from here.
        record_.registers[offset] = value;
        if (offset == 0)
            set_acquisition(value & 3);
        else if (offset == serial_.register_offset)
            serial_write(value, serial_.select, serial_.clock, serial_.data);
    }
    std::uint32_t window_bytes() const override { return 16384; }

private:
    SerialLines serial_;
};

// EV680: a 16384-byte window. Bytes 0-1023 show one row and 1024-2047
// another; a read at 2048 + 2r picks row r for the first half, one at
// 3072 + 2r for the second. Writes to the rows pass a 16-bit write mask
// (ports 4 and 5, low byte first).
class Ev680Board final : public EvBoard {
public:
    Ev680Board(const SimBoardConfig& config, PictureSource picture)
        : EvBoard(config, std::move(picture), SerialLines{1, 0x04, 0x08, 0x10})
    {
        record_.rows = 512;
        record_.row_pixels = 512;
        record_.pixel_bytes = 2;
        record_.memory.assign(512u * 512u * 2u, 0);
        // All mask bits start set, so writes pass whole until a program narrows the mask.
        record_.registers[4] = record_.registers[5] = 0xFF;
        put_frame(0);
    }
    bool decodes_port(std::uint16_t offset) const override { return offset < 8; }
    std::uint8_t memory_read(std::uint32_t offset) override
    {
        // Brings memory up to the input's current frame before the byte is fetched, so a live
        // picture advances only as it is accessed.
        follow_input();
        if (offset < 2048) {
            int row = selected_[offset / 1024];
            return record_.memory[static_cast<std::size_t>(row) * 1024 + offset % 1024];
        }
        if (offset < 4096)
            selected_[(offset - 2048) / 1024] = static_cast<int>((offset % 1024) / 2);
        return 0xFF;
    }
    void memory_write(std::uint32_t offset, std::uint8_t value) override
    {
        if (offset >= 2048)
            return;
        // The frame must be current before the merge, because bits the mask holds back are taken
        // from the cell. A frame stored afterwards would also overwrite the byte just written.
        follow_input();
        std::uint8_t mask = record_.registers[4 + (offset & 1)];
        std::uint8_t& cell = record_.memory[static_cast<std::size_t>(selected_[offset / 1024]) * 1024 + offset % 1024];
        // Set mask bits come from value, clear ones from the cell: mask 0Fh, cell A0h and value
        // 37h give A7h.
        cell = static_cast<std::uint8_t>((cell & ~mask) | (value & mask));
    }

private:
    int selected_[2] = {0, 1};
};

// EV683: a 16384-byte window. Bytes 0-8191 show the selected row, 4 bytes a
// pixel (pixels from 512 on only with wide memory); a read at 8192 + 4r
// selects row r. Each byte lane j has a write mask at port 12 + j. While
// register 3 bit 6 and register 4 bit 5 are set, bytes 0-8191 are the eight
// lookup tables instead.
class Ev683Board final : public EvBoard {
public:
    Ev683Board(const SimBoardConfig& config, PictureSource picture)
        : EvBoard(config, std::move(picture), SerialLines{4, 0x02, 0x04, 0x08})
    {
        record_.rows = 640;
        record_.row_pixels = config.wide_memory ? 768 : 512;
        record_.pixel_bytes = 4;
        record_.memory.assign(static_cast<std::size_t>(record_.rows) * record_.row_pixels * 4, 0);
        for (int lane = 12; lane < 16; ++lane)
            record_.registers[lane] = 0xFF;
        put_frame(0);
    }
    bool decodes_port(std::uint16_t offset) const override { return offset < 16; }
    std::uint8_t memory_read(std::uint32_t offset) override
    {
        follow_input();
        // Row selection is tested before the table mapping, so it works in both modes. Offset 8592
        // selects row 100. Rows up to 2047 can be selected; pixel_byte turns away those beyond the
        // memory.
        if (offset >= 8192) {
            selected_ = static_cast<int>((offset - 8192) / 4);
            return 0xFF;
        }
        if (tables_mapped())
            return record_.lookup_tables[offset];
        std::uint8_t* cell = pixel_byte(offset);
        return cell != nullptr ? *cell : 0xFF;
    }
    void memory_write(std::uint32_t offset, std::uint8_t value) override
    {
        if (offset >= 8192)
            return;
        // Table writes bypass the lane masks and do not bring in a new frame.
        if (tables_mapped()) {
            record_.lookup_tables[offset] = value;
            return;
        }
        follow_input();
        std::uint8_t* cell = pixel_byte(offset);
        std::uint8_t mask = record_.registers[12 + offset % 4];
        if (cell != nullptr)
            *cell = static_cast<std::uint8_t>((*cell & ~mask) | (value & mask));
    }

private:
    bool tables_mapped() const { return (record_.registers[3] & 0x40) != 0 && (record_.registers[4] & 0x20) != 0; }
    // Gives null for a row or column the memory lacks; such reads return FFh and such writes are
    // dropped. Offset 2050 is column 512, byte 2, which exists only when a row has 768 pixels.
    std::uint8_t* pixel_byte(std::uint32_t offset)
    {
        int column = static_cast<int>(offset / 4);
        if (selected_ >= record_.rows || column >= record_.row_pixels)
            return nullptr;
        return record_.pixel(selected_, column) + offset % 4;
    }
    int selected_ = 0;
};

} // namespace

SimBoard::SimBoard(const SimBoardConfig& config, PictureSource picture)
    : picture_(std::move(picture)), power_up_(std::chrono::steady_clock::now())
{
    record_.config = config;
}

// The steady clock never runs backwards, so frame and line numbers derived from it are unaffected
// by changes to the system time.
std::int64_t SimBoard::since_power_up() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - power_up_).count();
}

std::int64_t SimBoard::current_frame() const { return since_power_up() / frame_microseconds(); }

// Makes a polling program miss the end of a frame, for a requested number of frames. EvBoard calls
// it on each read of the line counter.
void SimBoard::late_at_frame_end()
{
    if (record_.late_frames > 0) {
        // The request is turned into a last frame number once and then cleared. Three late frames
        // asked for in frame 10 give 12, so frames 10, 11 and 12 are late.
        late_until_frame_ = current_frame() + record_.late_frames - 1;
        record_.late_frames = 0;
    }
    // Only a poll within the last 50 lines is delayed; earlier ones return at once.
    if (current_frame() > late_until_frame_ || current_line() < lines_per_frame() - 50)
        return;
    const std::int64_t since = since_power_up();
    const std::int64_t next_frame = (since / frame_microseconds() + 1) * frame_microseconds();
    // The extra 100 microseconds put the wake-up past the frame boundary, so the caller finds the
    // line counter already restarted.
    std::this_thread::sleep_for(std::chrono::microseconds(next_frame - since + 100));
}

int SimBoard::current_line() const
{
    return static_cast<int>(since_power_up() % frame_microseconds() * lines_per_frame() / frame_microseconds());
}

std::uint8_t SimBoard::status_bits()
{
    const std::int64_t frame = current_frame();
    // Besides the first 20 lines, the first status read in a new frame also reports blanking, so a
    // program polling too slowly to hit those lines still sees the frame change. Reading therefore
    // alters state.
    const bool blanking = current_line() < 20 || frame != status_frame_;
    status_frame_ = frame;
    return static_cast<std::uint8_t>((blanking ? 1 : 0) | 2);
}

void SimBoard::set_acquisition(int mode)
{
    // Runs under the old mode first, so leaving live for hold freezes the frame current at the
    // switch, not the one last accessed.
    follow_input();
    if (mode == 2) {
        acquisition_ = Acquisition::live;
    } else if (mode == 3) {
        // Writing mode 3 again during a grab must not move its target frame, or a program
        // repeating the write would keep postponing it.
        if (acquisition_ != Acquisition::grab)
            grab_frame_ = current_frame() + 1;
        acquisition_ = Acquisition::grab;
    } else {
        acquisition_ = Acquisition::hold;
    }
}

void SimBoard::follow_input()
{
    if (acquisition_ == Acquisition::hold)
        return;
    std::int64_t frame = current_frame();
    // Memory follows the input up to the grabbed frame and then stays there. If the first access
    // comes at frame 20 after a grab set for 11, frame 11 is stored.
    if (acquisition_ == Acquisition::grab)
        frame = std::min(frame, grab_frame_);
    if (frame != record_.frame_in_memory)
        put_frame(frame);
}

// Redraws the whole memory, overwriting whatever was written through the window, and records the
// frame so that follow_input does not store it twice.
void SimBoard::put_picture(const PictureSource& picture, std::int64_t frame)
{
    std::vector<SimColor> line(static_cast<std::size_t>(record_.row_pixels));
    for (int y = 0; y < record_.rows; ++y) {
        picture.row(frame, y, record_.row_pixels, line.data());
        for (int x = 0; x < record_.row_pixels; ++x)
            store_pixel(record_.pixel(y, x), record_.pixel_bytes, line[static_cast<std::size_t>(x)]);
    }
    record_.frame_in_memory = frame;
}

void SimBoard::fill_memory(const PictureSource& picture)
{
    put_picture(picture, 0);
    // No real frame is numbered -1, so the next follow_input in live or grab replaces this
    // picture, while hold keeps it.
    record_.frame_in_memory = -1;
}

// Rebuilds a serial transfer from successive register writes. Select is active low: the first
// write with it low opens the transfer and only notes the clock level, and the first with it high
// closes it.
void SimBoard::serial_write(std::uint8_t value, std::uint8_t select, std::uint8_t clock, std::uint8_t data)
{
    const bool selected = (value & select) == 0;
    const bool clock_high = (value & clock) != 0;
    if (selected) {
        if (!transfer_active_) {
            transfer_active_ = true;
            transfer_bits_.clear();
        } else if (clock_was_high_ && !clock_high) {
            transfer_bits_.push_back((value & data) != 0 ? 1 : 0);
        }
        clock_was_high_ = clock_high;
        return;
    }
    if (!transfer_active_)
        return;
    transfer_active_ = false;
    clock_was_high_ = false;
    // Transfers of any length are logged, but only one of exactly 36 bits updates the decoder
    // values.
    record_.serial_transfers.push_back(transfer_bits_);
    if (transfer_bits_.size() == 36) {
        int values[6] = {};
        // Six values of six bits each, highest bit first: 1, 0, 0, 0, 1, 1 gives 35.
        for (std::size_t i = 0; i < 36; ++i)
            values[i / 6] = values[i / 6] * 2 + transfer_bits_[i];
        record_.decoder = SimDecoderValues{values[0], values[1], values[2], values[3], values[4], values[5]};
    }
}

// The caller owns the board and gets null when the kind is none. All three TARGA kinds share one
// class, which tells only targa16 apart.
std::unique_ptr<SimBoard> make_sim_board(const SimBoardConfig& config, PictureSource picture)
{
    switch (config.kind) {
    case SimBoardKind::targa16:
    case SimBoardKind::targa24:
    case SimBoardKind::targa32:
        return std::make_unique<TargaBoard>(config, std::move(picture));
    case SimBoardKind::ev680:
        return std::make_unique<Ev680Board>(config, std::move(picture));
    case SimBoardKind::ev683:
        return std::make_unique<Ev683Board>(config, std::move(picture));
    case SimBoardKind::none:
        break;
    }
    return nullptr;
}

