// Messages of the nuvekq result codes.
#include "tools/quantizer/quantizer_errors.h"

// Turns a result code into the fixed English text shown on the console. The views point at string
// literals, so they stay valid for the whole run. Zero and codes without a case get the default
// text, so a new code needs its own case here as well as its constant.
std::string_view quantizer_error_message(int code)
{
    switch (code) {
    case quantizer_cannot_open_input:
        return "Could not open input file.";
    case quantizer_cannot_open_output:
        return "Could not open output file.";
    case quantizer_read_error:
        return "I/O Error reading input file.";
    case quantizer_write_error:
        return "I/O Error writing output file.";
    case quantizer_not_rgb_targa:
        return "Not an unmapped RGB TARGA image.";
    case quantizer_no_memory:
        return "Not enough memory to allocate bucket arrays.";
    case quantizer_no_screen:
        return "Screen output is not available in this build; use /Z for a PCX file.";
    case quantizer_no_colours:
        return "The color count must be 1 to 256.";
    case quantizer_several_screens:
        return "Several input files are written as files, not shown: give /Z or /N.";
    default:
        return "Unknown error.";
    }
}
