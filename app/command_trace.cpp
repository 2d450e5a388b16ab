// The trace of commands and error windows for scripted runs.
#include "app/menu_commands.h"
#include "app/messages.h"
#include "platform/settings.h"

#include <cstdio>

namespace {
bool tracing()
{
    // The static is set on the first call, so the setting is looked up once and a later change to
    // it has no effect. Only its presence counts, not its value.
    static const bool on = setting_text("NUVEK_TRACE").has_value();
    return on;
}
} // namespace

void command_trace(const char* name)
{
    if (tracing())
        std::fprintf(stderr, "command: %s\n", name);
}

void command_trace_event(const char* what)
{
    if (tracing())
        std::fprintf(stderr, "event: %s\n", what);
}

void command_error(int code) { command_error(code, nullptr); }

void command_error(int code, const char* const* lines)
{
    if (tracing()) {
        std::fprintf(stderr, "error window: %d", code);
        // The list may be null and otherwise ends at its first null entry: code 5 with "a" and "b"
        // prints "error window: 5: a b".
        for (const char* const* line = lines; line != nullptr && *line != nullptr; ++line)
            std::fprintf(stderr, "%s%s", line == lines ? ": " : " ", *line);
        std::fprintf(stderr, "\n");
    }
    show_error(code, lines);
}
