// The speaker of the browser build: the square wave through WebAudio.
#include "platform/devices/host.h"
#include "platform/devices/timer.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, web_tone, (int frequency, int milliseconds), { Module.nuvekHost.tone(frequency, milliseconds); });
// clang-format on

void tone(int frequency, int milliseconds)
{
    host_count_tone(frequency, milliseconds);
    if (host_headless() || frequency <= 0 || milliseconds <= 0)
        return;
    web_tone(frequency, milliseconds);
    timer_sleep(milliseconds);
}
