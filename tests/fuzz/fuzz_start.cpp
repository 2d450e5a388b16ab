// libFuzzer leaves alone a signal it finds handled, but it needs SIGALRM for
// its -timeout, SIGINT and SIGTERM to stop, SIGUSR1 and SIGUSR2 for its own
// stops and SIGABRT to keep the input of a failed assertion. The platform
// layer takes these in every program before main so that it can remove its
// files; a harness hands them back before libFuzzer sets up its own.
#include "tests/fuzz/fuzz_start.h"

#include <csignal>
#include <initializer_list>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGXCPU, SIGXFSZ, SIGALRM, SIGVTALRM,
                              SIGPROF, SIGUSR1, SIGUSR2})
        std::signal(signal_number, SIG_DFL);
    if (fuzz_setup != nullptr)
        fuzz_setup();
    return 0;
}
