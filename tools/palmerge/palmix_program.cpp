// The palmix program.
#include "tools/common/tool_main.h"
#include "tools/palmerge/palmix.h"

// Passes the command line to palmix_main through run_tool and returns its result.
int main(int argc, char** argv) { return run_tool(argc, argv, palmix_main); }
