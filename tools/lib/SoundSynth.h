// Tones synthesised from readable lists and their encoding into the console's
// ADPCM blocks: plain arithmetic on samples, needing only the base library's
// types, so the host's mixer tests build them in any build.
#pragma once

#include "base/x_types.h"

#include <string>
#include <vector>

struct SOUND_Wave
{
    int              rate     = 48000;
    int              channels = 1;
    std::vector<s16> samples; // interleaved
};

// A tone list: "rate R", "channels C", "length SECONDS", then lines
// "tone WAVE FREQ START LENGTH LEVEL ATTACK RELEASE [CHANNEL]" with WAVE one
// of sine, square, saw, triangle, noise; times in seconds, level 0..1.
bool SOUND_Synth(const std::string& text, SOUND_Wave& wave, std::string& error);
// ADPCM blocks of mono samples; the last block carries the end flag (and the
// repeat flag when LOOP; the first then carries the start flag). A silent
// closing block follows.
void SOUND_EncodeAdpcm(const std::vector<s16>& samples, bool loop, std::vector<u8>& out);

// The words of a line of the sound lists, up to a '#'.
std::vector<std::string> SOUND_Words(const std::string& line);
// A whole finite decimal number.
bool SOUND_Number(const std::string& s, double& v);
