// The one instance of the program-wide state.
#include "app/program_state.h"

ProgramState program;
ViewState view;
