// Result codes of the readers and writers of image files. Each is shown once,
// by the command that called the reader or writer, with its message.
#pragma once

constexpr int result_ok = 0;
constexpr int result_cancelled = -1;
constexpr int result_out_of_memory = -2;       // "Out of memory error."
constexpr int result_cannot_open = -3;         // "Could not open file."
constexpr int result_io_error = -4;            // "I/O error accessing file."
constexpr int result_unsupported_type = -5;    // "Image is of an unsupported type."
constexpr int result_no_reduced_image = -7;    // "There is no reduced image to save!"
constexpr int result_invalid_image = -10;      // "Not a valid image file."
constexpr int result_not_supported = -11;      // "Feature not supported yet."
constexpr int result_no_palette = -15;         // "Cannot read palette" / "from that file."
constexpr int result_palette_mismatch = -16;   // "Palette in file does not match" / "current video mode."
constexpr int result_several_spot_areas = -17; // "Only one moused-off area at a time" / "can be saved."
constexpr int result_vmg_two_colors = -18;     // "VMG files cannot be black & white."
constexpr int result_unknown_load_type = -99;  // "Unknown error occured."

// The decoders of palette pictures that the converter runs: the data ends
// early (-1), the file is of an unknown type (-3), an unsupported variant (-5).
constexpr int decode_data_ended = -1;
constexpr int decode_unknown_type = -3;
constexpr int decode_unsupported = -5;
