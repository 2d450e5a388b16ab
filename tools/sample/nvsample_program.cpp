// The nvsample program.
#include "tools/common/tool_main.h"
#include "tools/sample/nvsample.h"

// Hands the command line to run_tool with nvsample_main as the tool.
int main(int argc, char** argv) { return run_tool(argc, argv, nvsample_main); }
