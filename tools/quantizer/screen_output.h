// The screen outputs of nuvekq (16-colour planar, VGA 320x200, Orchid and
// Paradise 640x480): a sink that sets the mode, loads the palette, shows the
// rows, waits for a key and returns to text mode.
//
// What such a sink does with the calls of RowSink:
// - limits(): output_geometry(settings); the renderer computes no more of
//   the picture than that, so put_row gets min(screen, picture) indices.
// - begin(): sets the mode of the output (0: 640 x 480 planar, or 640 x 350
//   with digital; 1: 320 x 200; 2: Orchid; 3: Paradise) and loads the palette
//   from picture.palette, whose entries are 6-bit and go to the DAC as they
//   are: outputs 1-3 all 256 registers; output 0 with digital the 16 EGA
//   codes (picture.ega_codes) and border 0; output 0 without it palette
//   registers 0-15 = 0-15, border 0, and DAC entries 0-15.
// - put_row(): shows picture row `row`; the rest of a screen row is index 0.
// - finish(): waits for one key press, then restores the text mode.
// - abandon(): restores the text mode.
#pragma once

#include "tools/quantizer/row_sink.h"

#include <memory>

// The sink of settings.output (0 ... 3), or nothing when this build cannot
// show a screen.
std::unique_ptr<RowSink> make_screen_output(const QuantizerSettings& settings);
