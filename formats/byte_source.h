// Where the decoders read a file from: an open DOS file or bytes in memory
// (tests and fuzzing), read through cursors that each keep their own buffer,
// so that a decoder can follow several places of one file at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t length() const = 0;
    // Bytes copied from position on (fewer at the end), or a negative code.
    virtual std::int64_t read_at(std::int64_t position, std::uint8_t* buffer, std::size_t count) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::int64_t length() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t read_at(std::int64_t position, std::uint8_t* buffer, std::size_t count) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// The first `length` bytes of another source, so that a decoder cannot run
// into what follows its data (the palette trailer of a PCX file).
class PrefixSource final : public ByteSource {
public:
    PrefixSource(ByteSource& source, std::int64_t length);
    std::int64_t length() const override { return length_; }
    std::int64_t read_at(std::int64_t position, std::uint8_t* buffer, std::size_t count) override;

private:
    ByteSource& source_;
    std::int64_t length_;
};

// A DOS handle that stays owned by the caller.
class DosFileSource final : public ByteSource {
public:
    explicit DosFileSource(int handle);
    std::int64_t length() const override { return length_; }
    std::int64_t read_at(std::int64_t position, std::uint8_t* buffer, std::size_t count) override;

private:
    int handle_;
    std::int64_t length_;
};

// A read position in a source with a buffer of its own.
class ByteCursor {
public:
    explicit ByteCursor(ByteSource& source, std::int64_t position = 0, std::size_t buffer_bytes = 8192);

    // The next byte 0-255, or -1 at the end of the file or on a read error.
    int next_byte()
    {
        if (next_ < filled_)
            return buffer_[next_++];
        return refill_and_next();
    }
    // Exactly count bytes, or false (the rest of out is zeroed).
    bool read(std::uint8_t* out, std::size_t count);
    // A position beyond the end is refused.
    bool seek(std::int64_t position);
    bool skip(std::int64_t count) { return seek(position() + count); }
    std::int64_t position() const { return base_ + static_cast<std::int64_t>(next_); }
    std::int64_t length() const { return source_->length(); }
    std::int64_t remaining() const { return length() - position(); }

private:
    int refill_and_next();

    ByteSource* source_;
    std::vector<std::uint8_t> buffer_;
    std::int64_t base_ = 0;   // file position of buffer_[0]
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
};
