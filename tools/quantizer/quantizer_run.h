// The order of work of nuvekq: settings, file names, the input's header,
// the palette, the mapping and the output.
#pragma once

#include "tools/common/console.h"
#include "tools/quantizer/quantizer_settings.h"
#include "tools/quantizer/row_sink.h"
#include "tools/quantizer/targa_input.h"

#include <string>
#include <vector>

// Quantizes the checked input and renders it into the sink (nothing: the
// output cannot be shown in this build, -7 once the palette is made).
// settings.combine_value may be chosen from the picture's colours on the way.
[[nodiscard]] int quantize_picture(QuantizerSettings& settings, const QuantizerInput& input, Console& console,
                                   RowSink* sink);

// The whole program on its arguments (without the program name), reading
// NUVEK and TGAEXT from the environment. Returns the exit status.
int nuvekq_main(const std::vector<std::string>& arguments, Console& console);
