// nuvek's screen for the load and save commands.
#pragma once

#include "app/image_files.h"

// Start-up, once the display and the configuration are set: the commands'
// paths start at the configured directories and their windows are the
// program's; a write past the file-size limit fails as a full disk does.
void file_screen_start();
