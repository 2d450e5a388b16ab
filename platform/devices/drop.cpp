// The dropped file waiting for the main loop.
#include "platform/devices/drop.h"

#include <utility>

namespace {

std::optional<std::string>& waiting()
{
    static std::optional<std::string> path;
    return path;
}

} // namespace

void drop_push(std::string path)
{
    if (!path.empty())
        waiting() = std::move(path);
}

bool drop_waiting() { return waiting().has_value(); }

std::optional<std::string> drop_take()
{
    // A moved-from optional still holds a value, so without the reset below drop_waiting would go
    // on reporting a drop that has already been taken.
    std::optional<std::string> path = std::move(waiting());
    waiting().reset();
    return path;
}
