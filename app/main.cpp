// nuvek, the interactive colour-reduction program.
#include "app/command_line.h"
#include "app/main_loop.h"
#include "app/startup.h"

#include <string>
#include <vector>

// Parses the arguments after the program name, starts up with them, then loops without returning.
int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    start_up(parse_command_line(arguments));
    main_loop();
}
