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
