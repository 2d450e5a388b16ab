// The screen outputs of nuvekq (16-colour planar, VGA 320x200, Orchid and
// Paradise 640x480): a sink that sets the mode, loads the palette, shows the
// rows, waits for a key and returns to text mode.
#pragma once

#include "tools/quantizer/row_sink.h"

#include <memory>

// The sink of settings.output (0 ... 3), or nothing when this build cannot
// show a screen.
std::unique_ptr<RowSink> make_screen_output(const QuantizerSettings& settings);
