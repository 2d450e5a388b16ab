// libpng's error and warning callbacks for the PNG readers and writers:
// nothing is printed, and an error jumps back to the jump point of the
// routine that called libpng, which returns its own result code.
#pragma once

#include <png.h>

[[noreturn]] inline void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void png_quiet_warning(png_structp, png_const_charp) {}
