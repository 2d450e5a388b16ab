// Settings of the simulated PC from NUVEK_* environment variables.
#include "platform/settings.h"

#include <cctype>
#include <cstdlib>
#include <limits>

std::optional<std::string> setting_text(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

static std::optional<std::int64_t> parse_number(const std::string& text, bool allow_suffix)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return std::nullopt;
    std::int64_t value = 0;
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1024 / 1024 / 1024 / 10;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i] - '0');
        if (value > limit)
            return std::nullopt;
        ++i;
    }
    if (allow_suffix && i < text.size()) {
        switch (std::toupper(static_cast<unsigned char>(text[i]))) {
        case 'K': value *= 1024; ++i; break;
        case 'M': value *= 1024 * 1024; ++i; break;
        case 'G': value *= 1024 * 1024 * 1024; ++i; break;
        default: break;
        }
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i != text.size())
        return std::nullopt;
    return value;
}

std::int64_t setting_bytes(const char* name, std::int64_t default_value)
{
    auto text = setting_text(name);
    if (!text)
        return default_value;
    return parse_number(*text, true).value_or(default_value);
}

std::int64_t setting_number(const char* name, std::int64_t default_value)
{
    auto text = setting_text(name);
    if (!text)
        return default_value;
    return parse_number(*text, false).value_or(default_value);
}
