// Makes a row store with a swap file, writes a row, prints the run's private
// directory and then ends the way its argument says: "wait" for a signal,
// "exit" through exit(), "return" from main or "throw" an exception that
// nothing catches, never releasing the store.
#include "platform/cleanup.h"
#include "vmm/vmm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* how = argc > 1 ? argv[1] : "wait";
    static VmStore store;
    if (vm_create(store, 1000, 100, 0, '0', 0) != 0)
        return 2;
    std::memset(store.row_buffer, 7, 1000);
    if (vm_put_row(store, 0) != 0)
        return 2;
    std::printf("%s\n", cleanup_private_directory().c_str());
    std::fflush(stdout);
    if (std::strcmp(how, "exit") == 0)
        std::exit(3);
    if (std::strcmp(how, "return") == 0)
        return 0;
    if (std::strcmp(how, "throw") == 0)
        throw std::bad_alloc();
    for (;;)
        pause();
}
