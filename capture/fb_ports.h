// Helpers of the board layer shared by its set-up and its row access.
#pragma once

#include <cstdint>

// The longest wait for a board bit: fifteen frames of 525-line video. A
// board that has not answered by then is missing or silent.
constexpr std::uint32_t fb_wait_limit_microseconds = 500000;

// Waits until (port & mask) == want; 0 or fb_board_timeout.
[[nodiscard]] int fb_wait_port(std::uint16_t port, std::uint8_t mask, std::uint8_t want);
// A frame start on an EV board with its status at port.
[[nodiscard]] int fb_wait_frame_at(std::uint16_t port);
// First port and window segment of the board now in use.
std::uint16_t fb_port();
std::uint16_t fb_segment();
