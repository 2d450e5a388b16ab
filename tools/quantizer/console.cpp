// Console output of nuvekq.
#include "tools/quantizer/console.h"

#include <algorithm>
#include <cstdarg>

// Sends text to a capture string or to a flushed stream and remembers whether the last character
// left the line unfinished. The other methods write through text, which keeps that flag right and
// lets error_line start a fresh line when needed.
void Console::text(std::string_view text)
{
    if (text.empty())
        return;
    if (capture_ != nullptr) {
        capture_->append(text);
    } else if (stream_ != nullptr) {
        std::fwrite(text.data(), 1, text.size(), stream_);
        std::fflush(stream_);
    }
    mid_line_ = text.back() != '\n';
}

void Console::print(const char* format, ...)
{
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // vsnprintf returns the full length even when it had to cut the text, so the view is limited
    // to the 511 characters the buffer holds.
    if (length > 0)
        text(std::string_view(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1)));
}

void Console::error_line(std::string_view message)
{
    if (mid_line_)
        text("\n");
    text("Error: ");
    text(message);
    text("\n");
}
