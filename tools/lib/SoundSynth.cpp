/*
 * Renders a text list of tones to 16-bit samples and packs mono samples into ADPCM blocks.
 * SOUND_Synth first reads the whole list, then mixes the tones in floating point and clamps once
 * at the end, so the order of the lines does not matter to the rate, channels or length.
 * SOUND_EncodeAdpcm codes 28 samples at a time and carries the decoded history from block to
 * block. SOUND_Words and SOUND_Number are the small parsers beneath the list reader.
 */
#include "lib/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{
const double kPi = 3.14159265358979323846;
} // namespace

std::vector<std::string> SOUND_Words(const std::string& line)
{
    std::vector<std::string> w;
    // Without a '#', find returns npos and substr keeps the whole line.
    std::istringstream       in(line.substr(0, line.find('#')));
    std::string              s;
    while (in >> s)
        w.push_back(s);
    return w;
}

bool SOUND_Number(const std::string& s, double& v)
{
    char* end = nullptr;
    v         = std::strtod(s.c_str(), &end);
    // The end must be the string's own, so "12x" is refused, and so are an empty word, infinities
    // and NaN. V is written even when the result is false.
    return end && *end == 0 && !s.empty() && std::isfinite(v);
}

// ---- Tones ------------------------------------------------------------------------------

bool SOUND_Synth(const std::string& text, SOUND_Wave& wave, std::string& error)
{
    struct Tone
    {
        std::string wave;
        double      freq, start, length, level, attack, release;
        int         channel;
    };
    std::vector<Tone>  tones;
    double             seconds = 0.0;
    std::istringstream in(text);
    std::string        line;
    int                n = 0;
    // The caller's wave is reset first, so rate and channels fall back to their defaults when the
    // list leaves them out.
    wave                 = SOUND_Wave();
    while (std::getline(in, line))
    {
        ++n;
        const std::vector<std::string> w = SOUND_Words(line);
        double                         v[7];
        if (w.empty())
            continue;
        if (w[0] == "rate" && w.size() == 2 && SOUND_Number(w[1], v[0]) && v[0] >= 1000 && v[0] <= 96000)
            wave.rate = (int)v[0];
        else if (w[0] == "channels" && w.size() == 2 && (w[1] == "1" || w[1] == "2"))
            wave.channels = w[1][0] - '0';
        else if (w[0] == "length" && w.size() == 2 && SOUND_Number(w[1], v[0]) && v[0] > 0 && v[0] <= 600)
            seconds = v[0];
        else if (w[0] == "tone" && (w.size() == 8 || w.size() == 9))
        {
            bool ok = true;
            for (int i = 0; i < 6; ++i)
                ok = ok && SOUND_Number(w[2 + i], v[i]) && v[i] >= 0;
            // A channel of -1 stands for a tone without one, which is mixed into each channel.
            double ch = -1;
            if (w.size() == 9)
                ok = ok && SOUND_Number(w[8], ch) && (ch == 0 || ch == 1);
            static const char* kWaves[] = {"sine", "square", "saw", "triangle", "noise"};
            ok = ok && std::find_if(std::begin(kWaves), std::end(kWaves), [&](const char* k) { return w[1] == k; }) !=
                           std::end(kWaves);
            if (!ok)
            {
                error = "line " + std::to_string(n) + ": tone WAVE FREQ START LENGTH LEVEL ATTACK RELEASE [CHANNEL]";
                return false;
            }
            tones.push_back({w[1], v[0], v[1], v[2], v[3], v[4], v[5], (int)ch});
        }
        else
        {
            error = "line " + std::to_string(n) + ": unknown or bad entry '" + w[0] + "'";
            return false;
        }
    }
    // Without a length line the sound lasts until the latest tone ends: tones ending at 0.5 and
    // 2.0 give 2 seconds. A given length wins and cuts longer tones off.
    if (seconds <= 0)
        for (const Tone& t : tones)
            seconds = std::max(seconds, t.start + t.length);
    const size_t        frames = (size_t)std::llround(seconds * wave.rate);
    std::vector<double> mix(frames * (size_t)wave.channels, 0.0);
    // The fixed seed makes the same list give the same noise on each run; the state runs on from
    // one noise tone to the next.
    u32                 noise = 0x12345678u;
    for (const Tone& t : tones)
    {
        const size_t first = (size_t)std::llround(t.start * wave.rate);
        const size_t count = (size_t)std::llround(t.length * wave.rate);
        for (size_t i = 0; i < count && first + i < frames; ++i)
        {
            const double time  = (double)i / wave.rate;
            const double phase = std::fmod(t.freq * time, 1.0);
            double       s;
            if (t.wave == "sine")
                s = std::sin(2 * kPi * phase);
            else if (t.wave == "square")
                s = phase < 0.5 ? 1.0 : -1.0;
            else if (t.wave == "saw")
                s = 2 * phase - 1;
            else if (t.wave == "triangle")
                s = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
            else
            {
                noise = noise * 1664525u + 1013904223u;
                // The top 24 bits of the state are scaled to the range from -1 up to, but not
                // including, 1.
                s     = (double)(noise >> 8) / (double)(1u << 23) - 1.0;
            }
            double env = 1.0;
            if (t.attack > 0 && time < t.attack)
                env = time / t.attack;
            // Where attack and release overlap the lower ramp wins. A one second tone with release
            // 0.2 stands at half level at 0.9.
            if (t.release > 0 && time > t.length - t.release)
                env = std::min(env, std::max(0.0, (t.length - time) / t.release));
            for (int c = 0; c < wave.channels; ++c)
                if (t.channel < 0 || t.channel == c)
                    mix[(first + i) * (size_t)wave.channels + (size_t)c] += s * env * t.level;
        }
    }
    wave.samples.resize(mix.size());
    // Tones add up freely in the mix, so a sum of 1.5 is clamped here to 32767 and does not wrap.
    for (size_t i = 0; i < mix.size(); ++i)
        wave.samples[i] = (s16)std::clamp(std::lround(mix[i] * 32767.0), -32768l, 32767l);
    return true;
}

// ---- ADPCM ------------------------------------------------------------------------------

void SOUND_EncodeAdpcm(const std::vector<s16>& samples, bool loop, std::vector<u8>& out)
{
    static const int kF[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};
    // Rounded up to whole blocks: 29 samples take two, and an empty input still gets one block of
    // silence to carry the flags.
    const size_t     blocks   = std::max<size_t>(1, (samples.size() + 27) / 28);
    // The last two decoded samples, newest first. The decoder predicts from its own output, not
    // from the input, so the encoder must do the same or the errors would pile up.
    s32              hist[2]  = {0, 0};
    for (size_t b = 0; b < blocks; ++b)
    {
        s16 in[28];
        for (int i = 0; i < 28; ++i)
        {
            const size_t at = b * 28 + (size_t)i;
            in[i]           = at < samples.size() ? samples[at] : 0;
        }
        // Try every filter and shift and keep the one the decoder follows best.
        u8     best[16]    = {};
        double bestErr     = -1;
        s32    bestHist[2] = {0, 0};
        for (int f = 0; f < 5; ++f)
            for (int shift = 0; shift <= 12; ++shift)
            {
                u8     block[16] = {};
                s32    h[2]      = {hist[0], hist[1]};
                double err       = 0;
                // The first byte holds the filter in its high and the shift in its low nibble.
                block[0]         = (u8)(f << 4 | shift);
                for (int i = 0; i < 28; ++i)
                {
                    const s32 predicted = (h[0] * kF[f][0] + h[1] * kF[f][1] + 32) >> 6;
                    const s32 want      = in[i] - predicted;
                    // nibble * 4096 >> shift = want, rounded.
                    const double scaled = (double)want * (double)(1 << shift) / 4096.0;
                    // With want 1000 and shift 3 the scaled value is 1.95, so the nibble is 2 and
                    // decodes to 8192 >> 3 = 1024; at shift 0 it would round to 0.
                    const int    nib    = (int)std::clamp(std::lround(scaled), -8l, 7l);
                    s32          s      = ((nib * 4096) >> shift) + predicted;
                    s                   = std::clamp(s, -32768, 32767);
                    h[1]                = h[0];
                    h[0]                = s;
                    err += (double)(s - in[i]) * (double)(s - in[i]);
                    // The even sample goes into the low nibble, the odd one into the high nibble.
                    block[2 + i / 2] |= (u8)((nib & 0xF) << ((i & 1) * 4));
                }
                // A strict comparison keeps the first of equal candidates, so silence ends up as
                // filter 0, shift 0.
                if (bestErr < 0 || err < bestErr)
                {
                    bestErr = err;
                    std::memcpy(best, block, 16);
                    bestHist[0] = h[0];
                    bestHist[1] = h[1];
                }
            }
        hist[0] = bestHist[0];
        hist[1] = bestHist[1];
        if (b == 0 && loop)
            best[1] |= 4;
        // Or'ed in, not assigned, as a looped sound of one block carries start, repeat and end
        // together: 4 | 3 = 7.
        if (b + 1 == blocks)
            best[1] |= loop ? 3 : 1;
        out.insert(out.end(), best, best + 16);
    }
    const u8 closing[16] = {0, 7};
    out.insert(out.end(), closing, closing + 16);
}
