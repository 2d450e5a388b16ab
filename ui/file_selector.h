// The file selector: the modal window in which the user picks a file to load
// or names one to save. It shows the directory path, the file name, a list
// of the path's subdirectories, its files of the chosen type and the drives,
// the list of file types and the Load (or Save) and Cancel buttons.
//
// Paths are host directories with "/" between their parts ("/" is the
// root); a path typed with a drive prefix ("D:") goes to that drive's
// directory when NUVEK_DRIVES maps it. Names keep their case.
#pragma once

#include "formats/file_types.h"
#include "ui/dialogs.h"

#include <cstdint>
#include <string>

// Owned by the caller: the starting directory, name and type, and the
// user's choice when the selector returns 1.
struct FileRequest {
    std::string path;       // "" starts in the current directory
    std::string name;       // without the directory
    std::int16_t type = 0;  // index into the type table
};

// spec.kind 3 opens a load selector, any other kind a save selector; its
// colours and title are the window's. 1 when the user accepted (the request
// holds the choice; an empty name means none was made), -1 when cancelled
// (the request is unchanged). A starting type outside the table gives 0.
std::int16_t ui_select_file(const WindowSpec& spec, FileRequest& request, const FileType* types);
