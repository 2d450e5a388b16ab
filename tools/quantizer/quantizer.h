// The stages of the nuvekq quantizer, one file each, in the order a run calls
// them: histogram and colour list, the tolerance and modified popularity with
// combining, median cut, the KessaDither palette and its Burkes shares,
// brightness sorting, the nearest colour, the mapping table, the EGA codes.
#pragma once

#include "tools/quantizer/ega_codes.h"
#include "tools/quantizer/histogram.h"
#include "tools/quantizer/kessa_dither.h"
#include "tools/quantizer/mapping.h"
#include "tools/quantizer/median_cut.h"
#include "tools/quantizer/nearest.h"
#include "tools/quantizer/palette_sort.h"
#include "tools/quantizer/popularity.h"
#include "tools/quantizer/quantizer_types.h"
