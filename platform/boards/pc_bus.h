// The PC bus as the frame-buffer boards are reached over it: byte ports,
// the boards' memory windows in the upper memory area (segment:offset
// addresses), and the adapter ROM area C0000h-DFFFFh. Ports and addresses
// that no installed board decodes read FFh and ignore writes, as an empty
// slot does.
#pragma once

#include <cstddef>
#include <cstdint>

std::uint8_t port_in_byte(std::uint16_t port);
void port_out_byte(std::uint16_t port, std::uint8_t value);

// Memory reads and writes at segment:offset. Words and double words are
// little-endian and are made of byte accesses in address order, as the bus
// of the boards cycles them.
std::uint8_t window_read8(std::uint16_t segment, std::uint32_t offset);
void window_write8(std::uint16_t segment, std::uint32_t offset, std::uint8_t value);
std::uint16_t window_read16(std::uint16_t segment, std::uint32_t offset);
void window_write16(std::uint16_t segment, std::uint32_t offset, std::uint16_t value);
std::uint32_t window_read32(std::uint16_t segment, std::uint32_t offset);
void window_write32(std::uint16_t segment, std::uint32_t offset, std::uint32_t value);
void window_read_block(std::uint16_t segment, std::uint32_t offset, std::uint8_t* destination, std::size_t count);
void window_write_block(std::uint16_t segment, std::uint32_t offset, const std::uint8_t* source, std::size_t count);
void window_fill(std::uint16_t segment, std::uint32_t offset, std::uint8_t value, std::size_t count);

// A byte of the adapter ROM area (linear address C0000h-DFFFFh): the ROMs of
// the display adapter and of other adapters; FFh where there is none.
std::uint8_t adapter_rom_read(std::uint32_t address);
