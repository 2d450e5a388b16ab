// The tgaplain program.
#include "tools/common/tool_main.h"
#include "tools/converters/tgaplain.h"

// Passes the arguments to tgaplain_main and returns its status through run_tool.
int main(int argc, char** argv) { return run_tool(argc, argv, tgaplain_main); }
