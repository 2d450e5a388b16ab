// The FBSNAP program.
#include "tools/common/tool_main.h"
#include "tools/grab/fbsnap.h"

int main(int argc, char** argv) { return run_tool(argc, argv, fbsnap_main); }
