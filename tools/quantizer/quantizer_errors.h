// Result codes of nuvekq and the messages its errors print.
#pragma once

#include <string_view>

constexpr int quantizer_cannot_open_input = -1;
constexpr int quantizer_cannot_open_output = -2;
constexpr int quantizer_read_error = -3;
constexpr int quantizer_write_error = -4;
constexpr int quantizer_not_rgb_targa = -5;
constexpr int quantizer_no_memory = -6;
constexpr int quantizer_no_screen = -7;
constexpr int quantizer_no_colours = -8;
constexpr int quantizer_several_screens = -9;

// An output the host would not make or write: the host's reason is told
// after the message.
constexpr bool quantizer_output_failure(int code)
{
    return code == quantizer_cannot_open_output || code == quantizer_write_error;
}

std::string_view quantizer_error_message(int code);
