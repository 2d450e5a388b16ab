// The nvsetup program.
#include "tools/common/tool_main.h"
#include "tools/setup/nvsetup.h"

// Passes the command line to nvsetup_main through run_tool and returns its status.
int main(int argc, char** argv) { return run_tool(argc, argv, nvsetup_main); }
