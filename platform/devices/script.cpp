// Scripted keys, mouse actions, waits and snapshots.
#include "platform/devices/script.h"
#include "platform/devices/drop.h"
#include "platform/devices/host.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/screen.h"
#include "platform/settings.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Script {
    bool loaded_from_setting = false;
    std::deque<std::string> lines;
    std::deque<KeyCode> keys;     // keys of the current line, handed over one at a time
    std::uint64_t wait_until = 0;
    int release_after_seen = 0;   // button bits to release once the press was seen
    bool change_pending = false;  // a change of the buttons, until the program reads them
    bool finished = true;
    // Motion, a button, a drop or a wait since the last key: the program
    // takes them in at no moment of its own asking (the movement handler at
    // the end of a poll, the main loop's next look for a drop), and a wait
    // ends at whichever poll the clock decides, maybe while the program
    // still draws. A snapshot after them waits until the program has drawn
    // what they caused and waits for input again. After a key, which the
    // program reads, a snapshot is taken at the next poll.
    bool awaiting_program = false;
    std::string snapshot_path;
    bool snapshot_pending = false;
    std::uint64_t snapshot_asked_at = 0; // host_empty_polls() when the step came
    // Milliseconds the program has waited for input since the script last
    // went on: a step the program does not take in that time is given up.
    int waited_ms = 0;
};

// How long a program may wait for input without taking the script's step
// (reading the key, asking about the press, seeing the button state) before
// the script goes on without it: a key stays in the BIOS buffer, a press
// is dropped. A program at work does not wait, so this never hurries it.
constexpr int step_patience_ms = 500;
// Empty input queries a snapshot waits at most for a program that keeps
// drawing between them (a live picture) and so never comes to wait. The
// time the program spends in delays does not count: a screen held still
// for a while is not yet what the steps caused.
constexpr std::uint64_t snapshot_patience_polls = 5000;
// Quiet polls after which a file dropped but not yet taken is left waiting
// for a dialog or a menu to close: the main loop, which takes drops, asks
// for input only four times before it looks for one again.
constexpr int drop_untaken_polls = 16;

Script& script()
{
    static Script instance;
    return instance;
}

void complain(const std::string& line, const char* why)
{
    std::fprintf(stderr, "script: %s: %s\n", why, line.c_str());
}

int button_named(const std::string& name)
{
    if (name.empty() || name == "left")
        return 1;
    if (name == "right")
        return 2;
    if (name == "middle")
        return 4;
    return 0;
}

// The rest of a step's line, a path that may hold spaces.
std::string rest_of_line(std::istringstream& words)
{
    std::string rest;
    std::getline(words, rest);
    const std::size_t first = rest.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : rest.substr(first);
}

// Runs one line; false when the script must wait before the next one.
bool run(const std::string& line)
{
    Script& s = script();
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command.empty() || command[0] == '#')
        return true;
    if (command == "key") {
        std::string name;
        while (words >> name) {
            if (auto code = key_code_by_name(name))
                s.keys.push_back(*code);
            else
                complain(line, "unknown key");
        }
        return true;
    }
    if (command == "type") {
        std::string text;
        std::getline(words, text);
        if (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        for (char character : text) {
            if (auto code = key_code_for_character(character))
                s.keys.push_back(*code);
        }
        return true;
    }
    if (command == "close") {
        s.keys.push_back(key_close_request);
        return true;
    }
    if (command == "move" || command == "moveto") {
        double a = 0, b = 0;
        if (!(words >> a >> b)) {
            complain(line, "needs two numbers");
            return true;
        }
        if (command == "moveto") {
            double column = 0, row = 0;
            mouse_host_position(column, row);
            a -= column;
            b -= row;
        }
        mouse_host_moved(a, b);
        host_input_given();
        s.awaiting_program = true;
        return true;
    }
    if (command == "click" || command == "press" || command == "release") {
        std::string name;
        words >> name;
        const int bit = button_named(name);
        if (bit == 0) {
            complain(line, "unknown button");
            return true;
        }
        s.change_pending = true;
        host_input_given();
        s.awaiting_program = true;
        if (command == "release") {
            // The next step comes once the program has seen the button up.
            mouse_host_button(bit, false);
            return false;
        }
        mouse_host_button(bit, true);
        if (command == "click")
            s.release_after_seen = bit;
        return false;
    }
    if (command == "wait") {
        long milliseconds = 0;
        words >> milliseconds;
        s.wait_until = host_milliseconds() + static_cast<std::uint64_t>(milliseconds > 0 ? milliseconds : 0);
        s.awaiting_program = true;
        return false;
    }
    if (command == "drop") {
        // As a file manager's drop: the program takes it at its main loop.
        const std::string path = rest_of_line(words);
        if (path.empty()) {
            complain(line, "needs a file");
            return true;
        }
        drop_push(path);
        host_input_given();
        s.awaiting_program = true;
        return false;
    }
    if (command == "snapshot") {
        s.snapshot_path = rest_of_line(words);
        if (s.snapshot_path.empty() || !s.awaiting_program) {
            if (s.snapshot_path.empty() || screen_snapshot(s.snapshot_path) != 0)
                complain(line, "snapshot not written");
            return true;
        }
        s.snapshot_pending = true;
        s.snapshot_asked_at = host_empty_polls();
        return false;
    }
    complain(line, "unknown step");
    return true;
}

void load_setting_once()
{
    Script& s = script();
    if (s.loaded_from_setting)
        return;
    // Set before loading, so an unreadable file is reported once and not at every poll.
    s.loaded_from_setting = true;
    if (auto path = setting_text("NUVEK_SCRIPT")) {
        if (script_load_file(*path) != 0)
            std::fprintf(stderr, "script: can't read %s\n", path->c_str());
    }
}

} // namespace

int script_load_file(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        return -1;
    std::stringstream text;
    text << file.rdbuf();
    script_load_text(text.str());
    return 0;
}

void script_load_text(const std::string& text)
{
    Script& s = script();
    s.loaded_from_setting = true;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        s.lines.push_back(line);
    }
    s.finished = false;
    s.waited_ms = 0;
}

void script_clear()
{
    Script& s = script();
    load_setting_once();
    s.lines.clear();
    s.keys.clear();
    s.wait_until = 0;
    s.release_after_seen = 0;
    s.change_pending = false;
    s.snapshot_pending = false;
    s.awaiting_program = false;
    s.waited_ms = 0;
    // As at the script's end, no button it pressed stays down.
    if (!s.finished)
        mouse_host_release_all();
    s.finished = true;
    host_starved_keys_reset();
}

void script_take_pending_snapshot()
{
    Script& s = script();
    if (!s.snapshot_pending)
        return;
    s.snapshot_pending = false;
    s.awaiting_program = false;
    if (screen_snapshot(s.snapshot_path) != 0)
        complain("snapshot " + s.snapshot_path, "snapshot not written");
}

void script_step()
{
    load_setting_once();
    Script& s = script();
    auto overdue = [&s] { return s.waited_ms >= step_patience_ms; };
    for (;;) {
        if (s.snapshot_pending) {
            // Taken once the program has read the keys, taken the drop (or
            // left it for a dialog to close), let the movement handler draw
            // the cursor where the motion put it and drawn what all that
            // caused: when it next waits for input.
            const bool taken_in = host_quiet_polls() >= (drop_waiting() ? drop_untaken_polls : 1);
            if (!taken_in && host_empty_polls() - s.snapshot_asked_at < snapshot_patience_polls)
                return;
            script_take_pending_snapshot();
            s.waited_ms = 0;
            continue;
        }
        if (!key_queue_empty() && !overdue())
            return;
        if (!s.keys.empty()) {
            key_push(s.keys.front());
            s.keys.pop_front();
            host_input_given();
            s.awaiting_program = false;
            s.waited_ms = 0;
            return;
        }
        // A press not yet seen holds the script back, so that no click is
        // lost; while steps are to come, one the program never asks about
        // is given up.
        if (mouse_host_latched()) {
            if (s.finished || !overdue())
                return;
            mouse_host_drop_presses();
        }
        if (s.release_after_seen != 0) {
            mouse_host_button(s.release_after_seen, false);
            host_input_given();
            s.release_after_seen = 0;
            s.change_pending = true;
            s.waited_ms = 0;
            return;
        }
        // The program sees each change of the buttons before the pointer
        // moves on or another button goes down, as with a hand's click.
        if (s.change_pending) {
            if (mouse_host_buttons_unseen() && !overdue())
                return;
            s.change_pending = false;
        }
        if (s.wait_until != 0) {
            if (host_milliseconds() < s.wait_until)
                return;
            s.wait_until = 0;
        }
        if (s.lines.empty()) {
            // A script never leaves a button held down behind it.
            if (!s.finished)
                mouse_host_release_all();
            s.finished = true;
            return;
        }
        const std::string line = s.lines.front();
        s.lines.pop_front();
        s.waited_ms = 0;
        if (!run(line))
            return;
    }
}

void script_program_waited(int milliseconds)
{
    Script& s = script();
    s.waited_ms = std::min(s.waited_ms + milliseconds, step_patience_ms);
}

bool script_active()
{
    load_setting_once();
    const Script& s = script();
    return !s.lines.empty() || !s.keys.empty() || s.wait_until != 0 || s.release_after_seen != 0 ||
           s.snapshot_pending;
}
