// Result codes of the readers, writers and decoders: 0 for success, a small
// negative number for a failure; the messages belong to the error window.
#pragma once

constexpr int result_ok = 0;
constexpr int result_cancelled = -1;
constexpr int result_out_of_memory = -2;
constexpr int result_cannot_open = -3;
constexpr int result_io_error = -4;
constexpr int result_unsupported_type = -5;
constexpr int result_not_valid_image = -10;
constexpr int result_not_supported = -11;
constexpr int result_no_palette = -15;
constexpr int result_palette_mismatch = -16;
constexpr int result_vmg_two_colors = -18;

// The decoders of palette pictures (the converter's table): −1 the data ends
// early, −3 the file is of an unknown type, −5 an unsupported variant.
constexpr int decode_data_ended = -1;
constexpr int decode_unknown_type = -3;
constexpr int decode_unsupported = -5;
