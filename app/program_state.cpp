// The one instance of the program-wide state.
#include "app/program_state.h"

#include "ui/dialogs.h"

// Defines the shared program and view objects and builds window specs from program's interface
// colours.
ProgramState program;
ViewState view;

// The colours are copied at the call, so a later change of ui_colors does not reach a spec already
// made.
WindowSpec interface_window(std::int16_t kind, std::string_view title)
{
    WindowSpec spec;
    spec.kind = kind;
    spec.title = std::string(title);
    spec.text_color = program.ui_colors[ui_color_text];
    spec.fill_color = program.ui_colors[ui_color_fill];
    spec.hot_color = program.ui_colors[ui_color_hot];
    spec.frame_color = program.ui_colors[ui_color_frame];
    spec.select_text_color = program.ui_colors[ui_color_select_text];
    spec.select_fill_color = program.ui_colors[ui_color_select_fill];
    return spec;
}
