// The sound device of a windowed run: the sound processor's mix is played
// live as each frame makes it, beside the WAV file.
#pragma once

// Opens the machine's default sound device for 16-bit stereo at 48 kHz;
// false when there is none (the run then stays silent).
bool HOST_SoundDeviceOpen();
void HOST_SoundDeviceClose();
bool HOST_SoundDeviceIsOpen();
// Bytes waiting to be played (tests).
unsigned HOST_SoundDeviceQueued();
