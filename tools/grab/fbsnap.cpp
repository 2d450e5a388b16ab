// FBSNAP: saves the picture an EV680 board holds as a 16-bit TARGA file,
// plain or run-length encoded. It neither switches live video nor grabs.
#include "capture/fb_board.h"
#include "tools/common/tool_names.h"
#include "tools/grab/snap_file.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // The board comes first: without one, not even the usage text appears.
    switch (fb_setup_ev680()) {
    case fb_setup_done:
        break;
    case fb_setup_bad_string:
        std::printf("Your SET EV680=settup string is bad.\n");
        return 1;
    case fb_setup_rom_conflict:
        std::printf("Your memory address conflicts with an EGA ROM.\n");
        return 2;
    case fb_setup_ems_conflict:
        std::printf("Your memory address conflicts with an EMS board.\n");
        return 3;
    default:
        std::printf("I can't find your frame buffer memory.\n");
        return 4;
    }
    if (argc < 2) {
        std::printf("FBSNAP  EV680 frame buffer snapshot, version 1.2 (NUVEK colour reduction suite)\n");
        std::printf("Copyright (c) the NUVEK developers. All rights reserved.\n");
        std::printf("Usage:FBSNAP filename.ext \n");
        return 2;
    }
    const bool packed = argc > 2 && (argv[2][0] == 'c' || argv[2][0] == 'C');
    int status = 0;
    if (!snap_save(argv[1], packed)) {
        std::printf("Unable to save %s.\n", argv[1]);
        print_failure_reason();
        status = 5;
    }
    fb_shutdown();
    return status;
}
