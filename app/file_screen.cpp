// The load and save commands on nuvek's screen: the file selector and the
// message windows in the interface colours, the status window, the view.
#include "app/file_screen.h"

#include "app/menu_commands.h"
#include "app/messages.h"
#include "app/program_state.h"
#include "app/spot_marking.h"
#include "app/view.h"
#include "ui/dialogs.h"
#include "ui/file_selector.h"

namespace {

// Connects the file commands to the program's own windows, view and display by forwarding each
// call. It keeps no state of its own.
class ProgramFileScreen final : public FileCommandScreen {
public:
    int select_file(WindowKind window_kind, std::string_view title, FileRequest& request,
                    const FileType* types) override
    {
        return ui_select_file(interface_window(window_kind, title), request, types);
    }
    // Goes through command_error, so that errors of the file commands appear in the trace as well.
    void show_error(int code) override { command_error(code); }
    bool confirm_overwrite() override
    {
        static const char* const lines[] = {"A file with the same name", "already exists; do you wish to",
                                            "overwrite it?", nullptr};
        // Only 1 means overwrite; after any other answer create_target returns result_cancelled
        // before it touches the file.
        return ui_message_box(interface_window(window_proceed_cancel, "Confirm Overwrite"), lines) == 1;
    }
    StatusSink& status_open(int columns, int rows, std::string_view title) override
    {
        ::status_open(columns, rows, false, title);
        return status_window();
    }
    // The "::" picks the free function; without it the method would call itself without end. The
    // same holds for display_colors below.
    void status_close() override { ::status_close(); }
    void show_new_image(bool keep_view) override { view_show_new_image(keep_view); }
    void erase_spot_outlines() override { spot_erase_all(); }
    int display_colors() const override { return ::display_colors(); }
    int screen_width() const override { return gfx_driver().width; }
    int screen_height() const override { return gfx_driver().height; }
    int adapter_id() const override { return program.adapter_id; }
};

} // namespace

void file_screen_start()
{
    // Static because file_commands_start keeps only the address: the object must outlive this call
    // for as long as the commands use their screen.
    static ProgramFileScreen screen;
    file_commands_start(screen);
}
