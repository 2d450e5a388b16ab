// nuvekq: batch colour reduction of a true-colour TARGA file, shown on a
// screen or written as a PCX file.
#include "tools/quantizer/quantizer_run.h"

#include "platform/cleanup.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    Console console(stdout);
    int status = nuvekq_main(arguments, console);
    cleanup_run();
    return status;
}
