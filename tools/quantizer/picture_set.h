// Several input files in one run of nuvekq: each reduced and written as a
// run on it alone would do it, the files spread over the cores, one line
// per file in the order given. With /S the pictures share one palette,
// made from the histogram of all of them: every picture is read twice
// (counted, then mapped), and none is held longer than its own work.
#pragma once

#include "tools/common/console.h"
#include "tools/quantizer/quantizer_settings.h"

#include <string>
#include <vector>

// The workers of a set: NUVEK_JOBS (1 or more) when set, else the cores;
// never more than the files.
int picture_set_workers(std::size_t files);

// Reduces every file; returns the exit status (1 when any file failed).
int reduce_picture_set(const QuantizerSettings& settings, const std::vector<std::string>& files,
                       const std::string& extension, Console& console);
