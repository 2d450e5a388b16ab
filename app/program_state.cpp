// The one instance of the program-wide state.
#include "app/program_state.h"

#include "ui/dialogs.h"

ProgramState program;
ViewState view;

// Reads ui_colors at each call, so a window made after a colour change gets the new colours. The
// screen-clearing colour is left out.
WindowColors interface_colors()
{
    const auto& c = program.ui_colors;
    return {.text_color = c[ui_color_text],
            .fill_color = c[ui_color_fill],
            .hot_color = c[ui_color_hot],
            .frame_color = c[ui_color_frame],
            .select_text_color = c[ui_color_select_text],
            .select_fill_color = c[ui_color_select_fill]};
}

// The title is copied into the spec, so the caller's text need not outlive the call.
WindowSpec interface_window(std::int16_t kind, std::string_view title)
{
    WindowSpec spec;
    spec.kind = kind;
    spec.title = std::string(title);
    spec.colors = interface_colors();
    return spec;
}
