// The speaker as an SDL square wave.
#include "platform/devices/timer.h"
#include "platform/devices/host.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

namespace {

// Plays a tone by having SDL's audio callback generate a square wave while the caller sleeps.
// tone() opens the device on first audible use, sets the half period, waits, then sets it back to
// 0. The device stays open between tones, and fill_wave keeps feeding it silence.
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
    // A failed first attempt is remembered too, so later tones don't try again.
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

} // namespace

void tone(int frequency, int milliseconds)
{
    host_count_tone(frequency, milliseconds);
    if (host_headless() || frequency <= 0 || milliseconds <= 0)
        return;
    Speaker& s = speaker();
    if (open_speaker()) {
        SDL_LockAudioDevice(s.device);
        // At 22050 samples a second, 440 Hz gives 22050 / 880 = 25 samples per half wave. Above
        // 11025 Hz the division gives 0, which would mean silence, hence the minimum of 1.
        s.half_period = std::max(1, s.rate / (2 * frequency));
        s.phase = 0;
        SDL_UnlockAudioDevice(s.device);
    }
    // Waits even when no device opened, so the caller's timing is kept.
    timer_sleep(milliseconds);
    if (s.device != 0) {
        SDL_LockAudioDevice(s.device);
        s.half_period = 0;
        SDL_UnlockAudioDevice(s.device);
    }
}
