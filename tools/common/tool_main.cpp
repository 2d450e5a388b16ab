// The one main of every command-line tool.
#include "tools/common/tool_main.h"

#include "platform/cleanup.h"

int run_tool(int argc, char** argv, ToolMainFunction tool_main)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Console console(stdout);
    const int status = tool_main(arguments, console);
    cleanup_run();
    return status;
}
