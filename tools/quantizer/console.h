// The console of nuvekq: progress and messages on standard output, flushed as
// they are written so "\b" counters move in place. Tests capture the text.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class Console {
public:
    explicit Console(std::FILE* stream) : stream_(stream) {}
    // Collects the text instead of writing it.
    explicit Console(std::string* capture) : capture_(capture) {}

    void text(std::string_view text);
    [[gnu::format(printf, 2, 3)]] void print(const char* format, ...);
    // "Error: " and the message on a line of its own.
    void error_line(std::string_view message);

private:
    std::FILE* stream_ = nullptr;
    std::string* capture_ = nullptr;
    bool mid_line_ = false;
};

// The plus-minus sign of the progress messages, as UTF-8.
constexpr const char* plus_minus_sign = "\xC2\xB1";
