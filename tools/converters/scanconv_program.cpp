// The scanconv program.
#include "tools/common/tool_main.h"
#include "tools/converters/scanconv.h"

// Runs scanconv_main under run_tool, whose result becomes the exit status.
int main(int argc, char** argv) { return run_tool(argc, argv, scanconv_main); }
