// The mapping table: each colour of the picture to its nearest entry.
#pragma once

#include "tools/common/console.h"
#include "tools/quantizer/quantizer_types.h"

// Sets the cell of every colour of the list to its nearest entry among
// 0 ... colours - 1, with the running counter on the console.
void build_mapping_table(const ColorList& list, ColorTable& table, const QuantizerPalette& palette, int colours,
                         Console& console);
