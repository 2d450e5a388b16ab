// nuvekq: batch colour reduction of a true-colour TARGA file, shown on a
// screen or written as a PCX file.
#include "tools/common/tool_main.h"
#include "tools/quantizer/quantizer_run.h"

int main(int argc, char** argv) { return run_tool(argc, argv, nuvekq_main); }
