// Ctrl-C and Ctrl-Break: the interrupt signal ignored for as long as the
// program asks. The terminating signals keep the cleanup's handlers, which
// remove the run's swap files and end the program.
#include "platform/break_keys.h"

#include <csignal>

namespace {
struct sigaction previous_action {};
bool disabled = false;
} // namespace

void break_keys_disable()
{
    if (disabled)
        return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGINT, &ignore, &previous_action) == 0)
        disabled = true;
}

void break_keys_restore()
{
    if (!disabled)
        return;
    sigaction(SIGINT, &previous_action, nullptr);
    disabled = false;
}
