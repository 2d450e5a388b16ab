// For the readers that open a file by name: the input is put into one
// anonymous memory file per run and opened again by its /proc name.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

inline const std::string& fuzz_input_file(const std::uint8_t* data, std::size_t size)
{
    static const int fd = memfd_create("nuvek_fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    return path;
}
