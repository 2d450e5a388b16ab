// The simulated board's two files, read and written here through the TARGA
// reader and layout of formats/, so that the machine below takes plain
// pixels: NUVEK_VIDEO, the picture the board's video input sees, and
// NUVEK_BOARD_MEMORY, the memory the board keeps from one run to the next.
#pragma once

#include "platform/boards/picture_source.h"
#include "platform/boards/sim_machine.h"

#include <string>

// Reads both files named by the settings and hands their pictures to the
// machine before the board is set up; when NUVEK_BOARD_MEMORY is set, the
// board's memory is written back into it when the program ends. A picture
// that cannot be read is reported once on standard error, and the board
// shows colour bars or starts afresh. Every program that uses the board
// calls this first.
void fb_load_board_files();

// A true-colour TARGA file (types 2 and 10, 16, 24 or 32 bits, at most
// 8192 pixels a side) as plain pixels; false with the reason when it is not
// one or cannot be read.
bool fb_read_board_picture(const std::string& path, SimPicture& picture, std::string& reason);

// The board's memory as a TARGA file of its own pixels (16 or 32 bits,
// top row first), replacing the file only when complete. False when it
// could not be written.
bool fb_write_board_memory(const std::string& path, const SimBoardRecord& board);
