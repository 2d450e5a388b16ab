// What the browser build's C library lacks of the Linux calls the simulated
// PC uses, included ahead of every source of that build. Memory there is
// given at once, so a request to populate pages is accepted and does nothing;
// a memory file can't be made, so a page shown twice is copied instead (the
// caller's path for a failed memory file).
#pragma once

#ifdef __EMSCRIPTEN__
#include <cerrno>
#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

inline int web_memfd_create(const char*, unsigned int)
{
    errno = ENOSYS;
    return -1;
}
#define memfd_create web_memfd_create
#endif
