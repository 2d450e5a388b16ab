// FBSNAP: saves the picture an EV680 board holds as a 16-bit TARGA file,
// plain or run-length encoded. It neither switches live video nor grabs.
#include "tools/grab/fbsnap.h"

#include "capture/board_files.h"
#include "capture/fb_board.h"
#include "tools/common/tool_names.h"
#include "tools/grab/snap_file.h"

int fbsnap_main(const std::vector<std::string>& arguments, Console& console)
{
    // The board comes first: without one, not even the usage text appears.
    fb_load_board_files();
    switch (fb_setup_ev680()) {
    case fb_setup_done:
        break;
    case fb_setup_bad_string:
        console.line("Your SET EV680=settup string is bad.");
        return 1;
    case fb_setup_rom_conflict:
        console.line("Your memory address conflicts with an EGA ROM.");
        return 2;
    case fb_setup_ems_conflict:
        console.line("Your memory address conflicts with an EMS board.");
        return 3;
    default:
        console.line("I can't find your frame buffer memory.");
        return 4;
    }
    if (arguments.empty()) {
        console.line("FBSNAP  EV680 frame buffer snapshot, version 1.2 (NUVEK colour reduction suite)");
        console.line("Copyright (c) the NUVEK developers. All rights reserved.");
        console.line("Usage:FBSNAP filename.ext ");
        return 2;
    }
    const bool packed = arguments.size() > 1 && (arguments[1].starts_with('c') || arguments[1].starts_with('C'));
    int status = 0;
    if (!snap_save(arguments[0], packed)) {
        console.print("Unable to save %s.\n", arguments[0].c_str());
        print_failure_reason(console);
        status = 5;
    }
    fb_shutdown();
    return status;
}
