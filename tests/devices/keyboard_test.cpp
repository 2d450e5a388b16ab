// The BIOS keyboard: codes by name from the one table, the queue, typed
// text from a script, and a wait that nothing can answer.
#include "platform/devices/key_table.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/script.h"
#include "tests/devices/device_modes.h"

#include <gtest/gtest.h>

namespace {

// Checks the BIOS keyboard model from key name to queued code. Names and table entries with
// modifier bits are turned into 16-bit codes first. After that, codes pushed directly or typed by
// a script are read back through key_ready() and read_key(). The queue and the script are shared
// by the whole process, so the tests that read keys empty them before they start. A last test
// checks the tick clock against a real sleep.
TEST(Keyboard, CodesByName)
{
    const struct {
        const char* name;
        KeyCode code;
    } cases[] = {
        {"Esc", 0x011B},      {"Enter", 0x1C0D},   {"Space", 0x3920},    {"Tab", 0x0F09},    {"Shift-Tab", 0x0F00},
        {"Home", 0x4700},     {"Up", 0x4800},      {"Left", 0x4B00},     {"Right", 0x4D00},  {"End", 0x4F00},
        {"Down", 0x5000},     {"F3", 0x3D00},      {"Alt-L", 0x2600},    {"Ctrl-L", 0x260C}, {"Alt-X", 0x2D00},
        {"Ctrl-X", 0x2D18},   {"a", 0x1E61},       {"Shift-A", 0x1E41},  {"Alt-F4", 0x6B00}, {"Shift-F1", 0x5400},
        {"Ctrl-Left", 0x7300}, {"Alt-1", 0x7800},  {"Backspace", 0x0E08}, {"PgDn", 0x5100}, {"Keypad-+", 0x4E2B},
        {"Del", 0x5300},      {"Alt-Ctrl-Del", 0xA300},
    };
    for (const auto& c : cases) {
        const auto code = key_code_by_name(c.name);
        ASSERT_TRUE(code.has_value()) << c.name;
        EXPECT_EQ(*code, c.code) << c.name;
    }
    EXPECT_FALSE(key_code_by_name("Ctrl-1").has_value()) << "a combination the BIOS ignores";
    EXPECT_FALSE(key_code_by_name("Hyper").has_value());

    // The Alt-letter row of the menus.
    const KeyCode alt_letters[26] = {0x1E00, 0x3000, 0x2E00, 0x2000, 0x1200, 0x2100, 0x2200, 0x2300, 0x1700,
                                     0x2400, 0x2500, 0x2600, 0x3200, 0x3100, 0x1800, 0x1900, 0x1000, 0x1300,
                                     0x1F00, 0x1400, 0x1600, 0x2F00, 0x1100, 0x2D00, 0x1500, 0x2C00};
    // The codes follow the keys' places on the keyboard, not the alphabet, so they are listed and
    // not computed: i = 0 asks for "Alt-A" and wants 0x1E00, i = 25 asks for "Alt-Z" and wants
    // 0x2C00.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(key_code_by_name("Alt-" + std::string(1, static_cast<char>('A' + i))), alt_letters[i]);

    EXPECT_EQ(key_code_for_character('A'), 0x1E41);
    EXPECT_EQ(key_code_for_character('?'), 0x353F);
    EXPECT_EQ(key_code_for_character(' '), 0x3920);
}

TEST(Keyboard, KeypadFollowsNumLockAndShift)
{
    // The pointer is used after the loop, so key_table() has to hand out entries that outlive it.
    const KeyTableEntry* seven = nullptr;
    for (const KeyTableEntry& entry : key_table())
        if (std::string(entry.name) == "Keypad-7")
            seven = &entry;
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(key_table_code(*seven, 0), 0x4700);
    EXPECT_EQ(key_table_code(*seven, key_mod_numlock), 0x4737);
    // NumLock and Shift cancel each other. Either one alone gives the digit, 0x4737 with 0x37 for
    // '7' in the low byte; both together give Home again, 0x4700.
    EXPECT_EQ(key_table_code(*seven, key_mod_numlock | key_mod_shift), 0x4700);
    EXPECT_EQ(key_table_code(*seven, key_mod_shift), 0x4737);
    EXPECT_EQ(key_table_code(*seven, key_mod_ctrl), 0x7700);
}

TEST(Keyboard, CapsLockTurnsShiftRoundForLettersOnly)
{
    auto entry = [](const char* name) {
        for (const KeyTableEntry& e : key_table())
            if (std::string(e.name) == name)
                return &e;
        // Both returns of the lambda need the same type for its return type to be deduced; a bare
        // nullptr would not compile.
        return static_cast<const KeyTableEntry*>(nullptr);
    };
    const int caps = key_mod_capslock;
    const int caps_shift = key_mod_capslock | key_mod_shift;
    const int caps_numlock = key_mod_capslock | key_mod_numlock;
    const struct {
        const char* key;
        int modifiers;
        KeyCode code;
    } cases[] = {
        {"A", caps, 0x1E41},          {"A", caps_shift, 0x1E61},    {"Z", caps, 0x2C5A},
        {"A", caps | key_mod_ctrl, 0x1E01}, {"A", caps | key_mod_alt, 0x1E00},
        {"1", caps, 0x0231},          {"1", caps_shift, 0x0221},    {";", caps, 0x273B},
        {"Keypad-7", caps, 0x4700},   {"Keypad-7", caps_numlock, 0x4737},
    };
    // The low byte shows the rule: 'A' with Caps Lock is 0x41, with Shift as well 0x61, while '1'
    // stays 0x31 and still needs Shift to become 0x21, '!'.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " with " + std::to_string(c.modifiers));
        const KeyTableEntry* e = entry(c.key);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(key_table_code(*e, c.modifiers), c.code);
    }
}

TEST(Keyboard, QueueHoldsFifteenKeys)
{
    key_flush();
    // Twenty codes go in, 0x1E61 to 0x1E74. The first fifteen, up to 0x1E6F, must come out in
    // order, so a full queue drops the new key and keeps the old ones.
    for (int i = 0; i < 20; ++i)
        key_push(static_cast<KeyCode>(0x1E61 + i));
    ASSERT_TRUE(key_ready());
    ASSERT_TRUE(key_ready()) << "asking removes nothing";
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(read_key(), 0x1E61 + i);
    EXPECT_FALSE(key_ready());
}

TEST(Keyboard, ScriptHandsKeysOverOneAtATime)
{
    key_flush();
    script_clear();
    script_load_text("key Alt-L Down\ntype Hi!\nclose\n");
    const KeyCode expected[] = {0x2600, 0x5000, 0x2348, 0x1769, 0x0221, key_close_request};
    for (KeyCode code : expected) {
        ASSERT_TRUE(key_ready());
        EXPECT_EQ(read_key(), code);
    }
    // Headless with the script done: the wait ends with the close request.
    EXPECT_EQ(read_key(), key_close_request);
}

} // namespace

#include "platform/devices/timer.h"

namespace {

TEST(Clock, TicksAdvanceEighteenTimesASecond)
{
    const std::uint32_t before = bios_ticks();
    // 170 / 55 is just over 3, so three ticks pass wherever in a tick the sleep starts.
    timer_sleep(170); // at least three ticks of 55 ms
    const std::uint32_t after = bios_ticks();
    EXPECT_GE(after - before, 3u);
    // The upper bound is loose, about 55 seconds, so that a busy machine passes and only a runaway
    // counter fails.
    EXPECT_LE(after - before, 1000u);
    tone(880, 50); // silent headless
}

} // namespace
