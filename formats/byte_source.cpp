// Byte sources and buffered cursors.
#include "formats/byte_source.h"

#include "platform/dos_files.h"

#include <algorithm>
#include <cstring>

// Serves byte ranges from memory, from the start of another source or from a DOS file, and reads
// them through a buffered cursor. Each read_at call names its own position, so several cursors can
// share one source. A read at or past the end returns 0, which the cursor turns into -1 or false.
std::int64_t MemorySource::read_at(std::int64_t position, std::uint8_t* buffer, std::size_t count)
{
    if (position < 0 || position >= length())
        return 0;
    std::size_t start = static_cast<std::size_t>(position);
    std::size_t taken = std::min(count, bytes_.size() - start);
    std::memcpy(buffer, bytes_.data() + start, taken);
    return static_cast<std::int64_t>(taken);
}

PrefixSource::PrefixSource(ByteSource& source, std::int64_t length)
    : source_(source), length_(std::clamp<std::int64_t>(length, 0, source.length()))
{
}

std::int64_t PrefixSource::read_at(std::int64_t position, std::uint8_t* buffer, std::size_t count)
{
    if (position < 0 || position >= length_)
        return 0;
    return source_.read_at(position, buffer, std::min(count, static_cast<std::size_t>(length_ - position)));
}

DosFileSource::DosFileSource(int handle) : handle_(handle), length_(dos_length(handle))
{
    // A failed length query counts as an empty file, so read_at returns 0 before it touches the
    // handle.
    if (length_ < 0)
        length_ = 0;
}

std::int64_t DosFileSource::read_at(std::int64_t position, std::uint8_t* buffer, std::size_t count)
{
    if (position < 0 || position >= length_)
        return 0;
    // Seeks before each read, because another cursor on the same handle may have moved the file
    // position.
    if (dos_seek(handle_, position, DosSeek::from_start) != position)
        return dos_error_read_fault;
    return dos_read(handle_, buffer, count);
}

ByteCursor::ByteCursor(ByteSource& source, std::int64_t position, std::size_t buffer_bytes)
    : source_(&source), buffer_(std::max<std::size_t>(buffer_bytes, 16))
{
    base_ = std::clamp<std::int64_t>(position, 0, source.length());
}

int ByteCursor::refill_and_next()
{
    // Moves base_ past the consumed bytes and empties the buffer before reading, so position()
    // stays right if the read fails.
    base_ += static_cast<std::int64_t>(next_);
    next_ = 0;
    filled_ = 0;
    std::int64_t got = source_->read_at(base_, buffer_.data(), buffer_.size());
    if (got <= 0)
        return -1;
    filled_ = static_cast<std::size_t>(got);
    return buffer_[next_++];
}

bool ByteCursor::read(std::uint8_t* out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (next_ == filled_) {
            if (refill_and_next() < 0) {
                std::memset(out + done, 0, count - done);
                return false;
            }
            // refill_and_next has consumed one byte; stepping back lets the copy include it.
            --next_;
        }
        std::size_t taken = std::min(count - done, filled_ - next_);
        std::memcpy(out + done, buffer_.data() + next_, taken);
        next_ += taken;
        done += taken;
    }
    return true;
}

bool ByteCursor::seek(std::int64_t position)
{
    if (position < 0 || position > length())
        return false;
    // A target inside the buffer or just at its end only moves next_: with base_ 8192 and 8192
    // bytes filled, position 10000 gives next_ 1808.
    if (position >= base_ && position <= base_ + static_cast<std::int64_t>(filled_)) {
        next_ = static_cast<std::size_t>(position - base_);
        return true;
    }
    base_ = position;
    next_ = 0;
    filled_ = 0;
    return true;
}
