// The two forms that edit the numbers of current_options: Target Colorspace
// (target size, start, Fill First 16, Digital Color) and Threshold/Combine
// (combining and the black threshold). Each is a window of number fields,
// check boxes or a radio group and OK/Cancel, with a focus moved by keys,
// hot letters and the mouse. Changes take effect at once; Cancel puts back
// what the dialog could change.
#pragma once

#include "engine/color_types.h"

void target_colorspace_dialog();
void threshold_combine_dialog();

// The rules behind the Target Colorspace fields, for a display of `colors`
// colours. A size of 0 is refused (false: the error beep, nothing changes);
// a size or start too large for the display is cut to fit, and Fill First
// 16 goes off once the start is below 16.
[[nodiscard]] bool colorspace_set_target_size(OptionSet& options, int value, int colors);
void colorspace_set_begin_location(OptionSet& options, int value, int colors);
// The check boxes: false when the change is refused.
[[nodiscard]] bool colorspace_toggle_fill_first_16(OptionSet& options);
[[nodiscard]] bool colorspace_toggle_digital_color(OptionSet& options, int colors, int adapter_id);
