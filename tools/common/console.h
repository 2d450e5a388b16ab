// The console of the command-line tools: messages and progress on standard
// output (and, for the tools that use it, standard error), flushed as they
// are written so "\b" and "\r" counters move in place. Tests capture the
// text instead.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class Console {
public:
    explicit Console(std::FILE* stream, std::FILE* errors = stderr) : stream_(stream), errors_(errors) {}
    // Collects the text instead of writing it; error text goes to `errors`,
    // or with the rest when that is null.
    explicit Console(std::string* capture, std::string* errors = nullptr) : capture_(capture), error_capture_(errors) {}

    void text(std::string_view text);
    [[gnu::format(printf, 2, 3)]] void print(const char* format, ...);
    // The text and a new line, as puts writes it.
    void line(std::string_view text);
    // "Error: " and the message on a line of its own.
    void error_line(std::string_view message);
    // Text for standard error.
    [[gnu::format(printf, 2, 3)]] void error_print(const char* format, ...);

private:
    void error_text(std::string_view text);

    std::FILE* stream_ = nullptr;
    std::FILE* errors_ = nullptr;
    std::string* capture_ = nullptr;
    std::string* error_capture_ = nullptr;
    bool mid_line_ = false;
};

// The plus-minus sign of the progress messages, as UTF-8.
constexpr const char* plus_minus_sign = "\xC2\xB1";

