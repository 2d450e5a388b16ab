// The BIOS key queue, key names and the waits for a key.
#include "platform/devices/keyboard.h"
#include "platform/devices/host.h"
#include "platform/devices/key_table.h"
#include "platform/devices/video.h"

#include <cctype>
#include <cstdio>
#include <deque>
#include <string>

namespace {

// The BIOS buffer holds 15 keys; what comes when it is full is lost.
constexpr std::size_t key_queue_size = 15;

std::deque<KeyCode>& queue()
{
    static std::deque<KeyCode> keys;
    return keys;
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// In text mode there is no window to type into: the key comes from the
// terminal, a line at a time as terminals give them; the end of input is
// the close request.
KeyCode key_from_terminal()
{
    const int character = std::getchar();
    if (character == EOF)
        return key_close_request;
    if (character == '\n')
        return 0x1C0D;
    // A character the key table lacks goes back with scan code 0 and its own byte as the
    // character.
    return key_code_for_character(static_cast<char>(character)).value_or(static_cast<KeyCode>(character & 0xFF));
}

} // namespace

void key_push(KeyCode code)
{
    // Code 0 is how key_table_code says that a combination gives no key, so it never enters the
    // queue.
    if (code != 0 && queue().size() < key_queue_size)
        queue().push_back(code);
}

bool key_ready()
{
    host_poll();
    if (!queue().empty())
        return true;
    host_empty_poll();
    return false;
}

KeyCode read_key()
{
    for (;;) {
        host_poll();
        if (!queue().empty()) {
            const KeyCode code = queue().front();
            queue().pop_front();
            return code;
        }
        if (host_headless() && !script_active())
            return host_starved_key();
        if (video_mode().layout == VideoLayout::text && !script_active())
            return key_from_terminal();
        // Only the count is wanted here: host_empty_poll could add a nap of its own to the wait
        // that follows.
        host_found_nothing();
        host_wait(10);
    }
}

bool key_input_ended() { return queue().empty() && host_headless() && !script_active(); }

void key_flush() { queue().clear(); }

bool key_queue_empty() { return queue().empty(); }

std::optional<KeyCode> key_code_by_name(std::string_view name)
{
    int modifiers = 0;
    // Prefixes may come in any order: "Shift-Ctrl-F3" loses Shift in the first pass and Ctrl in
    // the second, and a third finds none and ends the loop. A prefix must be followed by
    // something, so the name never becomes empty.
    for (bool more = true; more;) {
        more = false;
        static constexpr std::pair<std::string_view, int> prefixes[] = {
            {"Alt-", key_mod_alt}, {"Ctrl-", key_mod_ctrl}, {"Shift-", key_mod_shift}};
        for (const auto& [prefix, flag] : prefixes) {
            if (name.size() > prefix.size() && same_name(name.substr(0, prefix.size()), prefix)) {
                modifiers |= flag;
                name.remove_prefix(prefix.size());
                more = true;
            }
        }
    }
    for (const KeyTableEntry& entry : key_table()) {
        if (same_name(entry.name, name)) {
            const std::uint16_t code = key_table_code(entry, modifiers);
            // The key exists but gives nothing under these modifiers; the caller sees the same
            // result as for an unknown name.
            if (code == 0)
                return std::nullopt;
            return code;
        }
    }
    return std::nullopt;
}

std::optional<KeyCode> key_code_for_character(char character)
{
    // Unsigned, so that characters from 128 up compare equal to the low byte of a code instead of
    // being negative.
    const auto wanted = static_cast<unsigned char>(character);
    for (const KeyTableEntry& entry : key_table()) {
        // Keys without a character, such as Alt-X (0x2D00), have 0 in the low byte; without the
        // test for 0 a null character would match the first of these.
        if ((entry.plain & 0xFF) == wanted && wanted != 0)
            return entry.plain;
        if ((entry.shift & 0xFF) == wanted && wanted != 0)
            return entry.shift;
    }
    return std::nullopt;
}
