// Buffered file reading and writing of the converters.
#include "tools/converters/tool_files.h"

#include "platform/dos_files.h"

#include <algorithm>
#include <cstring>

// Buffers reads and writes over DOS handles that the caller opens and closes. ToolInput refills
// only when its buffer is used up, and keeps file_position_ at the end of the buffered bytes so
// that seek can work out what it holds. ToolOutput gathers bytes until they no longer fit and
// remembers a failed write for good. It has no flushing destructor, so the caller must call flush
// before closing the handle.
bool ToolInput::refill()
{
    std::int64_t got = dos_read(handle_, buffer_.data(), buffer_.size());
    if (got <= 0)
        return false;
    position_ = 0;
    filled_ = static_cast<std::size_t>(got);
    file_position_ += got;
    return true;
}

// On false, out may already hold the bytes that came before the end.
bool ToolInput::read(std::uint8_t* out, std::size_t count)
{
    while (count > 0) {
        if (position_ == filled_ && !refill())
            return false;
        std::size_t part = std::min(count, filled_ - position_);
        std::memcpy(out, buffer_.data() + position_, part);
        position_ += part;
        out += part;
        count -= part;
    }
    return true;
}

bool ToolInput::seek(std::int64_t position)
{
    // Within the buffered bytes no system call is needed.
    std::int64_t buffer_start = file_position_ - static_cast<std::int64_t>(filled_);
    // With 65536 bytes buffered from the file's start, a seek to 100 just sets position_ to 100.
    // The end itself is allowed too: the next read then refills.
    if (position >= buffer_start && position <= file_position_) {
        position_ = static_cast<std::size_t>(position - buffer_start);
        return true;
    }
    if (position < 0 || dos_seek(handle_, position, DosSeek::from_start) != position)
        return false;
    // Equal values mark the buffer as empty, which forces a refill from the new place.
    position_ = filled_ = 0;
    file_position_ = position;
    return true;
}

bool ToolOutput::write(const std::uint8_t* bytes, std::size_t count)
{
    if (failed_)
        return false;
    // The waiting bytes go out first, so a large block written directly below still lands after
    // them.
    if (buffer_.size() + count > buffer_.capacity() && !flush())
        return false;
    if (count >= buffer_.capacity()) {
        failed_ = !dos_write_exact(handle_, bytes, count);
        return !failed_;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + count);
    return true;
}

bool ToolOutput::flush()
{
    if (!failed_ && !buffer_.empty())
        failed_ = !dos_write_exact(handle_, buffer_.data(), buffer_.size());
    // Emptied even after a failure; clear keeps the capacity that write uses as its limit.
    buffer_.clear();
    return !failed_;
}
