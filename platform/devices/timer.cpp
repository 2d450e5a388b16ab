// Clock from the host's monotonic time; the speaker as an SDL square wave.
#include "platform/devices/timer.h"
#include "platform/devices/host.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

namespace {

struct Speaker {
    bool tried = false;
    SDL_AudioDeviceID device = 0;
    int rate = 22050;
    std::atomic<int> half_period{0}; // samples; 0 = silent
    int phase = 0;
};

Speaker& speaker()
{
    static Speaker instance;
    return instance;
}

void SDLCALL fill_wave(void*, Uint8* stream, int length)
{
    Speaker& s = speaker();
    const int half = s.half_period.load();
    auto* samples = reinterpret_cast<Sint16*>(stream);
    const int count = length / 2;
    for (int i = 0; i < count; ++i) {
        if (half <= 0) {
            samples[i] = 0;
            continue;
        }
        samples[i] = (s.phase / half) % 2 == 0 ? 6000 : -6000;
        s.phase = (s.phase + 1) % (2 * half);
    }
}

bool open_speaker()
{
    Speaker& s = speaker();
    if (s.tried)
        return s.device != 0;
    s.tried = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec wanted{};
    wanted.freq = s.rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = fill_wave;
    SDL_AudioSpec got{};
    s.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (s.device == 0)
        return false;
    s.rate = got.freq;
    SDL_PauseAudioDevice(s.device, 0);
    return true;
}

std::uint64_t& tone_count()
{
    static std::uint64_t count = 0;
    return count;
}

} // namespace

std::uint32_t bios_ticks()
{
    return static_cast<std::uint32_t>(host_milliseconds() * 182 / 10000);
}

std::uint64_t timer_milliseconds() { return host_milliseconds(); }

void timer_sleep(int milliseconds)
{
    const std::uint64_t end = host_milliseconds() + static_cast<std::uint64_t>(std::max(milliseconds, 0));
    for (;;) {
        host_poll();
        const std::uint64_t now = host_milliseconds();
        if (now >= end)
            return;
        host_wait(static_cast<int>(std::min<std::uint64_t>(end - now, 10)));
    }
}

std::uint64_t tones_sounded() { return tone_count(); }

void tone(int frequency, int milliseconds)
{
    if (frequency > 0 && milliseconds > 0)
        ++tone_count();
    if (host_headless() || frequency <= 0 || milliseconds <= 0)
        return;
    Speaker& s = speaker();
    if (open_speaker()) {
        SDL_LockAudioDevice(s.device);
        s.half_period = std::max(1, s.rate / (2 * frequency));
        s.phase = 0;
        SDL_UnlockAudioDevice(s.device);
    }
    timer_sleep(milliseconds);
    if (s.device != 0) {
        SDL_LockAudioDevice(s.device);
        s.half_period = 0;
        SDL_UnlockAudioDevice(s.device);
    }
}
