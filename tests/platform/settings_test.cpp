// Settings: the forms a user writes are read, anything else stops the
// program with one line naming the setting and its value.
#include "platform/settings.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kib = 1024;

struct ByteCase {
    const char* text;
    std::int64_t bytes;
};

} // namespace

TEST(Settings, ByteCountsInTheFormsUsersWrite)
{
    // K, M and G are powers of 1024 in either case, with or without a B after them, and a B alone
    // multiplies by nothing. "2GB" is 2147483648, one more than a signed 32-bit integer holds.
    const ByteCase cases[] = {
        {"4096", 4096},          {"12k", 12 * kib},        {"640K", 640 * kib},       {"640KB", 640 * kib},
        {"640kb", 640 * kib},    {"640kB", 640 * kib},     {"640 KB", 640 * kib},     {"64M", 64 * kib * kib},
        {"256mb", 256 * kib * kib}, {"1g", kib * kib * kib}, {"2GB", 2 * kib * kib * kib}, {"1000B", 1000},
        {" 7 ", 7},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.text);
        setenv("NUVEK_TEST_BYTES", c.text, 1);
        // No case expects 1, so a value ignored in favour of the default would be noticed.
        EXPECT_EQ(setting_bytes("NUVEK_TEST_BYTES", 1), c.bytes);
    }
    unsetenv("NUVEK_TEST_BYTES");
    // With the variable unset, the default comes back.
    EXPECT_EQ(setting_bytes("NUVEK_TEST_BYTES", 7), 7);
    setenv("NUVEK_TEST_NUMBER", "4096", 1);
    EXPECT_EQ(setting_number("NUVEK_TEST_NUMBER", 1), 4096);
    unsetenv("NUVEK_TEST_NUMBER");
    EXPECT_EQ(setting_number("NUVEK_TEST_NUMBER", 9), 9);
}

TEST(SettingsDeathTest, UnreadableValuesStopWithOneLineNamingThem)
{
    // The last value has valid digits and a valid suffix, but its product is far beyond 64 bits.
    for (const char* text : {"lots", "-1", "640KX", "1.5M", "K", "64MiB", "640KBB", "99999999999999G"}) {
        SCOPED_TRACE(text);
        setenv("NUVEK_TEST_BYTES", text, 1);
        // The exit happens in a child process, so the test goes on. [^\n]* followed by the final
        // newline allows one line of output and no more.
        EXPECT_EXIT(setting_bytes("NUVEK_TEST_BYTES", 1), testing::ExitedWithCode(1),
                    std::string("^NUVEK_TEST_BYTES=") + text + " cannot be read: [^\n]*\n$");
    }
    unsetenv("NUVEK_TEST_BYTES");
    // "12K" is a valid byte count, but a plain number takes no suffix.
    for (const char* text : {"-1", "12K", "many"}) {
        SCOPED_TRACE(text);
        setenv("NUVEK_TEST_NUMBER", text, 1);
        EXPECT_EXIT(setting_number("NUVEK_TEST_NUMBER", 1), testing::ExitedWithCode(1),
                    std::string("^NUVEK_TEST_NUMBER=") + text + " cannot be read: [^\n]*\n$");
    }
    unsetenv("NUVEK_TEST_NUMBER");
}
