// Bounds-checked little-endian reader and writer.
#include "formats/byte_io.h"

#include <cstring>

// Reads and writes little-endian values byte by byte. The wider reads are built on u8 and its
// bounds check, so one that runs out midway yields the bytes present with zeros above them. The
// failed flag is never cleared here, so a caller can read a whole header and test it once.
std::uint8_t ByteReader::u8()
{
    if (position_ >= bytes_.size()) {
        failed_ = true;
        return 0;
    }
    return bytes_[position_++];
}

std::uint16_t ByteReader::u16()
{
    // Separate statements fix the order of the two reads; within one expression it would be
    // unspecified.
    std::uint16_t low = u8();
    std::uint16_t high = u8();
    return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint32_t ByteReader::u32()
{
    std::uint32_t low = u16();
    std::uint32_t high = u16();
    return low | (high << 16);
}

void ByteReader::bytes(std::uint8_t* out, std::size_t count)
{
    std::size_t available = remaining();
    std::size_t taken = count < available ? count : available;
    if (taken > 0)
        std::memcpy(out, bytes_.data() + position_, taken);
    if (taken < count) {
        std::memset(out + taken, 0, count - taken);
        failed_ = true;
    }
    position_ += taken;
}

void ByteReader::skip(std::size_t count)
{
    // Compared with what remains, since position_ + count could wrap.
    if (count > remaining()) {
        position_ = bytes_.size();
        failed_ = true;
        return;
    }
    position_ += count;
}

void ByteReader::seek(std::size_t position)
{
    if (position > bytes_.size()) {
        position_ = bytes_.size();
        failed_ = true;
        return;
    }
    position_ = position;
}

void ByteWriter::u16(std::uint16_t value)
{
    u8(static_cast<std::uint8_t>(value & 0xFF));
    u8(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::u32(std::uint32_t value)
{
    u16(static_cast<std::uint16_t>(value & 0xFFFF));
    u16(static_cast<std::uint16_t>(value >> 16));
}

void ByteWriter::patch_u16(std::size_t position, std::uint16_t value)
{
    // A patch not wholly inside the bytes already written changes nothing.
    if (position + 2 <= bytes_.size())
        store_u16(bytes_.data() + position, value);
}

void ByteWriter::patch_u32(std::size_t position, std::uint32_t value)
{
    if (position + 4 <= bytes_.size())
        store_u32(bytes_.data() + position, value);
}
