// Settings of the simulated PC from NUVEK_* environment variables.
#include "platform/settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

// Reads settings out of the environment and turns their text into numbers. setting_text fetches
// the variable and treats an empty one as unset; setting_bytes and setting_number hand its text to
// parse_number, and text that it can't read goes to refuse_setting, which ends the process. A
// caller therefore gets either its default or a value read in full. Nothing is cached, so a
// changed variable counts from the next call on.
std::optional<std::string> setting_text(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

namespace {

bool is_space(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The value of a number with an optional size suffix, or nothing when the
// text is anything else or the value would not fit.
std::optional<std::int64_t> parse_number(const std::string& text, bool allow_suffix)
{
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        ++i;
    // A sign is not a digit, so "-1" stops here and a parsed value is never negative. Text of
    // blanks only stops here too.
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return std::nullopt;
    // Small enough that a G suffix can't overflow it.
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1024 / 1024 / 1024 / 10;
    std::int64_t value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value is at most 858993459 before the next multiplication by
        // ten.
        if (value > limit)
            return std::nullopt;
        ++i;
    }
    if (allow_suffix) {
        while (i < text.size() && is_space(text[i]))
            ++i;
        if (i < text.size()) {
            switch (std::toupper(static_cast<unsigned char>(text[i]))) {
            case 'K': value *= 1024; ++i; break;
            case 'M': value *= 1024 * 1024; ++i; break;
            case 'G': value *= 1024 * 1024 * 1024; ++i; break;
            default: break;
            }
        }
        if (i < text.size() && std::toupper(static_cast<unsigned char>(text[i])) == 'B')
            ++i;
    }
    while (i < text.size() && is_space(text[i]))
        ++i;
    // The whole text must be used up: "1 MB" gives 1048576, but "1M B" leaves its B behind and
    // gives nothing.
    if (i != text.size())
        return std::nullopt;
    return value;
}

} // namespace

void setting_refused(const char* name, const std::string& text, const char* expected)
{
    std::fprintf(stderr, "%s=%s cannot be read: %s.\n", name, text.c_str(), expected);
    std::exit(EXIT_FAILURE);
}

namespace {

// A number setting as parse_number reads it, of at least `least`; any other
// text is refused with what was expected.
std::int64_t number_setting(const char* name, std::int64_t default_value, bool allow_suffix, std::int64_t least,
                            const char* expected)
{
    auto text = setting_text(name);
    if (!text)
        return default_value;
    auto value = parse_number(*text, allow_suffix);
    if (!value || *value < least)
        setting_refused(name, *text, expected);
    return *value;
}

} // namespace

std::int64_t setting_bytes(const char* name, std::int64_t default_value)
{
    return number_setting(name, default_value, true, 0,
                          "give a number of bytes, with K, M or G for kilo-, mega- or gigabytes (640K, 256MB)");
}

std::int64_t setting_number(const char* name, std::int64_t default_value)
{
    return number_setting(name, default_value, false, 0, "give a whole number 0 or more");
}

std::int64_t setting_count(const char* name, std::int64_t default_value)
{
    return number_setting(name, default_value, false, 1, "give a whole number 1 or more");
}
