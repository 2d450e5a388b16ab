// The tgafit program.
#include "tools/common/tool_main.h"
#include "tools/scaler/tgafit.h"

// Passes the command line to tgafit_main through run_tool and returns its status.
int main(int argc, char** argv) { return run_tool(argc, argv, tgafit_main); }
