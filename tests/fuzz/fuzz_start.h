// What every harness runs before libFuzzer starts: the signals go back to
// libFuzzer, then the harness's own setting up, when it has any.
#pragma once

// A harness that needs settings in place before its first input (a memory
// budget, say) defines this; the others leave it out.
extern "C" void fuzz_setup() __attribute__((weak));
