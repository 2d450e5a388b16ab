// The message and view services, for the files that still reach them
// through this header.
#pragma once

#include "app/messages.h"
#include "app/view.h"
