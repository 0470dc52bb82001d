#include "host/sounddevice.h"

#include "host/sound.h"

#include <SDL2/SDL.h>

namespace
{
SDL_AudioDeviceID s_SoundDevice = 0;

// A run ahead of real time would queue sound without end: past a quarter of
// a second waiting, a frame's mix is dropped, so what plays stays near the
// picture.
constexpr Uint32 kSoundMaxQueued = 48000 * 4 / 4;

void PlayFrameMix(const s16* frames, int count)
{
    if (s_SoundDevice && SDL_GetQueuedAudioSize(s_SoundDevice) < kSoundMaxQueued)
        SDL_QueueAudio(s_SoundDevice, frames, Uint32(count) * 4);
}
} // namespace

bool HOST_SoundDeviceOpen()
{
    if (s_SoundDevice)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want = {}, have = {};
    want.freq     = 48000;
    want.format   = AUDIO_S16SYS;
    want.channels = 2;
    want.samples  = 1024;
    s_SoundDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!s_SoundDevice)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(s_SoundDevice, 0);
    HOST_SpuSetLiveSink(PlayFrameMix);
    return true;
}

void HOST_SoundDeviceClose()
{
    if (!s_SoundDevice)
        return;
    HOST_SpuSetLiveSink(nullptr);
    SDL_CloseAudioDevice(s_SoundDevice);
    s_SoundDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool HOST_SoundDeviceIsOpen() { return s_SoundDevice != 0; }

unsigned HOST_SoundDeviceQueued() { return s_SoundDevice ? SDL_GetQueuedAudioSize(s_SoundDevice) : 0; }
