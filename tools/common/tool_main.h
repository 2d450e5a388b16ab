// The one main of every command-line tool.
#pragma once

#include "tools/common/console.h"

#include <string>
#include <vector>

// What every tool's main does: the arguments after the program name and the
// console on standard output go to the tool's own main, whose status the
// program returns once the run's cleanups have run.
using ToolMainFunction = int (*)(const std::vector<std::string>& arguments, Console& console);
int run_tool(int argc, char** argv, ToolMainFunction tool_main);
