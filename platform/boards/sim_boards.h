// The three kinds of simulated frame-buffer board. Each decodes its own
// ports and memory window and keeps its state in a SimBoardRecord.
#pragma once

#include "platform/boards/picture_source.h"
#include "platform/boards/sim_machine.h"

#include <chrono>
#include <cstdint>
#include <memory>

class SimBoard {
public:
    SimBoard(const SimBoardConfig& config, PictureSource picture);
    virtual ~SimBoard() = default;

    SimBoardRecord& record() { return record_; }
    // Ports are decoded relative to the first port.
    virtual bool decodes_port(std::uint16_t port) const = 0;
    virtual std::uint8_t port_in(std::uint16_t offset) = 0;
    virtual void port_out(std::uint16_t offset, std::uint8_t value) = 0;
    virtual std::uint32_t window_bytes() const = 0;
    virtual std::uint8_t memory_read(std::uint32_t offset) = 0;
    virtual void memory_write(std::uint32_t offset, std::uint8_t value) = 0;

    std::int64_t current_frame() const;

    // Memory filled from a picture: what a board kept from an earlier run.
    void fill_memory(const PictureSource& picture);

protected:
    // Video timing of the input signal.
    int lines_per_frame() const { return record_.config.lines_625 ? 625 : 525; }
    std::int64_t frame_microseconds() const { return record_.config.lines_625 ? 40000 : 33367; }
    // Microseconds of the board's clock, from its power-up.
    std::int64_t since_power_up() const;
    int current_line() const;
    // The record's late_frames at work: waits past a frame's last lines.
    void late_at_frame_end();
    // Bit 0: vertical blanking (the first 20 lines of a frame); bit 1: the
    // input is locked to a signal. A blanking interval that began since the
    // last read is still reported once when it is already over, so that a
    // program that lost the processor for a millisecond misses no frame.
    std::uint8_t status_bits();

    // The acquisition mode of register 0 bits 0-1: 2 follows the input, 3
    // freezes the next frame that starts, 0 and 1 hold the memory.
    void set_acquisition(int mode);
    // Brings the memory up to date with the input before it is looked at.
    void follow_input();
    void put_frame(std::int64_t frame) { put_picture(picture_, frame); }
    void put_picture(const PictureSource& picture, std::int64_t frame);

    // The decoder's serial lines in one register: a transfer runs while the
    // select bit is clear; a bit is taken when the clock falls.
    void serial_write(std::uint8_t value, std::uint8_t select, std::uint8_t clock, std::uint8_t data);

    SimBoardRecord record_;
    PictureSource picture_;

private:
    enum class Acquisition { hold, live, grab };
    Acquisition acquisition_ = Acquisition::hold;
    std::int64_t grab_frame_ = 0;
    std::int64_t status_frame_ = 0;
    std::int64_t late_until_frame_ = -1;
    std::chrono::steady_clock::time_point power_up_;
    bool transfer_active_ = false;
    bool clock_was_high_ = false;
    std::vector<int> transfer_bits_;
};

std::unique_ptr<SimBoard> make_sim_board(const SimBoardConfig& config, PictureSource picture);
