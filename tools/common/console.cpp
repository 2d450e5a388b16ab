// Console output of the command-line tools.
#include "tools/common/console.h"

#include <algorithm>
#include <cstdarg>

namespace {

// The result points into the caller's buffer and lasts only as long as it does; failed or empty
// formatting gives an empty view.
std::string_view formatted(char (&buffer)[512], const char* format, va_list arguments)
{
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    if (length <= 0)
        return {};
    // vsnprintf returns the untruncated length, so a 600-character message is cut to the 511
    // characters that fit before the terminating null.
    return {buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1)};
}

// Into the capture when there is one, else onto the stream, flushed.
void put(std::string_view text, std::string* capture, std::FILE* stream)
{
    if (capture != nullptr) {
        capture->append(text);
    } else if (stream != nullptr) {
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
    }
}

} // namespace

void Console::text(std::string_view text)
{
    // An empty text leaves mid_line_ as it was, and back() below needs at least one character.
    if (text.empty())
        return;
    put(text, capture_, stream_);
    mid_line_ = text.back() != '\n';
}

void Console::print(const char* format, ...)
{
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    const std::string_view result = formatted(buffer, format, arguments);
    va_end(arguments);
    text(result);
}

void Console::line(std::string_view line_text)
{
    text(line_text);
    text("\n");
}

// Goes through text(), so it lands on stream_ or in capture_, not with the error_print output.
void Console::error_line(std::string_view message)
{
    if (mid_line_)
        text("\n");
    text("Error: ");
    text(message);
    text("\n");
}

void Console::error_text(std::string_view error)
{
    // mid_line_ is not updated here, even when both kinds of text share capture_.
    put(error, capture_ != nullptr && error_capture_ != nullptr ? error_capture_ : capture_, errors_);
}

void Console::error_print(const char* format, ...)
{
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    const std::string_view result = formatted(buffer, format, arguments);
    va_end(arguments);
    error_text(result);
}
