// tgafit: an uncompressed true-colour TARGA file scaled to a new size.
// Arguments: [options] inputname outputname [destwidth destheight]. Returns
// the exit status.
#pragma once

#include "formats/targa.h"
#include "tools/common/console.h"
#include "tools/scaler/scaler.h"

#include <cstdint>
#include <functional>

#include <string>
#include <vector>

int tgafit_main(const std::vector<std::string>& arguments, Console& console);

// The scaling loop of tgafit, apart from its files. The source rows (in file
// order, width x pixel bytes each) are read once, top of the file to its
// end, in groups; each group goes through the vertical pass, each resulting
// row through the horizontal pass into a row of file_width pixels with the
// frame's margins blank, handed to the writer in file order. After each
// group the callback gets the picture row it started at.
struct TgafitScale {
    int file_width = 0;
    int output_bytes = 0; // 2, 3 or 4
    bool pick_pixels = false;
};
enum class TgafitScaleEnd { done, truncated, write_failed, bad_table };
// Fills the row; false when the file ends early.
using TgafitRowReader = std::function<bool(std::vector<std::uint8_t>& row)>;
// False when the row could not be written.
using TgafitRowWriter = std::function<bool(const std::vector<std::uint8_t>& row)>;
TgafitScaleEnd tgafit_scale_rows(const TargaHeader& header, const ScaleFrame& frame, const TgafitScale& scale,
                                 const TgafitRowReader& read_row, const TgafitRowWriter& write_row,
                                 const std::function<void(int)>& group_done);
