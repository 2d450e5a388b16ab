// Buffered sequential reading and writing of files for the converters, over
// the DOS file handles. A short read is reported, never padded silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ToolInput {
public:
    explicit ToolInput(int handle, std::size_t buffer_bytes = 65536) : handle_(handle), buffer_(buffer_bytes) {}

    // The next byte, or -1 at the end of the file (or on a read error).
    int byte()
    {
        if (position_ == filled_ && !refill())
            return -1;
        return buffer_[position_++];
    }
    // Reads exactly count bytes; false when the file ends first.
    [[nodiscard]] bool read(std::uint8_t* out, std::size_t count);
    // Moves to an absolute file position; false when the seek fails.
    [[nodiscard]] bool seek(std::int64_t position);
    // The file position of the next byte.
    std::int64_t position() const { return file_position_ - static_cast<std::int64_t>(filled_ - position_); }

private:
    bool refill();

    int handle_;
    std::vector<std::uint8_t> buffer_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::int64_t file_position_ = 0;   // of the end of the buffered bytes
};

class ToolOutput {
public:
    explicit ToolOutput(int handle, std::size_t buffer_bytes = 65536) : handle_(handle) { buffer_.reserve(buffer_bytes); }

    // Each returns false once a write has failed (a full disk, for instance).
    [[nodiscard]] bool write(const std::uint8_t* bytes, std::size_t count);
    [[nodiscard]] bool flush();

private:
    int handle_;
    std::vector<std::uint8_t> buffer_;
    bool failed_ = false;
};
