// The convimg program.
#include "tools/common/tool_main.h"
#include "tools/converters/convimg.h"

// Hands the command line to convimg_main through run_tool and returns the status.
int main(int argc, char** argv) { return run_tool(argc, argv, convimg_main); }
