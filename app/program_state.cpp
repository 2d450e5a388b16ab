// The one instance of the program-wide state.
#include "app/program_state.h"

ProgramState program;
ViewState view;

namespace {
std::int16_t scrollbars_state = 1;
}

std::int16_t scrollbars_item_state() { return scrollbars_state; }
void set_scrollbars_item_state(std::int16_t state) { scrollbars_state = state; }
