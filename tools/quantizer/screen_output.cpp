// The screen outputs of nuvekq. This build has no display adapter for them
// yet, so the run ends with a message once the picture is quantized.
#include "tools/quantizer/screen_output.h"

std::unique_ptr<RowSink> make_screen_output(const QuantizerSettings&) { return nullptr; }
