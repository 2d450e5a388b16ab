// Bounds-checked little-endian reading and writing of file bytes. Every byte
// of a file goes through these: a read past the end sets the reader's failed
// flag and yields zeros, never bytes from outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
    // Copies count bytes out; a short source fills the rest with zeros and fails.
    void bytes(std::uint8_t* out, std::size_t count);
    void skip(std::size_t count);
    void seek(std::size_t position);

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return position_ < bytes_.size() ? bytes_.size() - position_ : 0; }
    std::size_t size() const { return bytes_.size(); }
    bool failed() const { return failed_; }
    std::span<const std::uint8_t> rest() const { return bytes_.subspan(position_ < bytes_.size() ? position_ : bytes_.size()); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

class ByteWriter {
public:
    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void s16(std::int16_t value) { u16(static_cast<std::uint16_t>(value)); }
    void bytes(const std::uint8_t* data, std::size_t count) { bytes_.insert(bytes_.end(), data, data + count); }
    void text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    // Overwrites an already written little-endian word (for offsets known later).
    void patch_u16(std::size_t position, std::uint16_t value);
    void patch_u32(std::size_t position, std::uint32_t value);

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& data() const { return bytes_; }
    std::vector<std::uint8_t>& data() { return bytes_; }
    void clear() { bytes_.clear(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Little-endian words in a raw buffer whose size the caller has checked.
inline std::uint16_t load_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t load_u32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void store_u16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store_u32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A zeroed buffer of count bytes for a reader or writer, or null when memory
// is short (the caller returns its out-of-memory code).
inline std::unique_ptr<std::uint8_t[]> allocate_buffer(std::size_t count)
{
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[count]());
}
