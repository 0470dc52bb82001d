/*
 * Plays block-coded sound in software: voices decode 16-byte blocks into 28 samples each, and the
 * mixer resamples, scales and sums them into 16-bit stereo for a WAV file and an optional live
 * sink. Voice, memory and stream state sits in one object that S() makes on first use and
 * HOST_SpuReset drops; the WAV state and the sink are kept apart from it. File loads and kit
 * commands only queue up until SOUND_WaitForFileToLoad or HostSpu_RunCommands carries them out. A
 * file must therefore be opened and described by commands before a load or stream can read it, and
 * HostSpu_SetNextRead must come before HostSpu_StartStream.
 */
#include "host/machine/spu.h"

#include "host/machine/cdvd_disc.h"
#include "host/outfiles.h"
#include "host/sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>

namespace
{
// The five prediction filters, in 64ths.
const s32 kFilter[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

// Bits of a block's second byte. START is looked at when the block is decoded, END only once its
// 28 samples have been played.
enum
{
    FLAG_END    = 1,
    FLAG_REPEAT = 2,
    FLAG_START  = 4,
};

// The playback state of one channel. DECODED holds the block being heard while pos already points
// at the one after it, so a loop jump only has to move pos.
struct Voice
{
    bool                    on = false, paused = false, looping = false;
    s32                     id = -1, pitch = 0, effect = 0, release = 0;
    s32                     left = 0, right = 0;         // current volume
    s32                     fromLeft = 0, fromRight = 0; // a smooth change ramps from these
    s32                     toLeft = 0, toRight = 0;
    s32                     ramp        = 0;       // output samples left of the ramp
    s32                     count       = 0;       // plays left (looping), 0 endless
    u32                     start       = 0;       // first byte of the data
    u32                     pos         = 0;       // next block to decode
    u32                     loop        = 0;       // loop start
    u32                     limit       = 0;       // end of the data (exclusive)
    // Points at a vector inside Spu::streamData. The vector may reallocate, since VoiceBytes asks
    // for its data at each block, but limit is fixed at the start, so new contents need a new
    // StartVoice.
    const host::vector<u8>* data        = nullptr; // stream data; null: sound memory
    // The last two decoded samples, newest first. They carry over from block to block, also across
    // a loop jump, because the prediction builds on them.
    s32                     history[2]  = {0, 0};
    s16                     decoded[28] = {};
    // Begins past the last sample, so nothing counts as decoded until StartVoice has its first
    // block. A phase of 6144 is sample 1.5 and reads sample 1; there is no interpolation.
    u32                     phase       = 28u << 12; // position in decoded, 12-bit fraction
    u8                      blockFlags  = 0;
};

struct PendingLoad
{
    int fileId, channel, offset, bytes;
    u32 address;
};

struct TreeFile
{
    host::string path;
    int          header = 0;
};

struct SpuCommand
{
    int                        code = 0;
    host::vector<int>          longs;
    host::vector<host::string> strings;
};

struct Spu
{
    host::vector<u8>             memory = host::vector<u8>(SOUND_MEMORY_BYTES, 0);
    // Ordered by address, which the first-fit search in SOUND_MemAllocate relies on.
    host::map<u32, u32>          blocks; // allocated address -> bytes
    u32                          memStart = 0, memEnd = 0;
    bool                         memInit = false;
    host::map<int, u32>          sfx; // id -> address
    Voice                        voice[SOUND_VOICES];
    host::vector<u8>             streamData[SOUND_STREAMS];
    // Holds -1 where no stream file is set. The list has eight entries; with a larger
    // SOUND_STREAMS the rest would start at 0, which could pass for a file id.
    s32                          streamFile[SOUND_STREAMS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // Bytes per channel block of a stereo stream, 0 for one that is not split.
    s32                          interleave[SOUND_STREAMS] = {};
    host::vector<u8>             childData[SOUND_STREAMS]; // right half of a stereo stream
    bool                         allPaused = false;
    u32                          spuWrite  = 0;
    host::vector<PendingLoad>    loads;
    host::map<int, TreeFile>     files;   // described tree files
    host::map<int, host::string> handles; // open handles -> names
    int                          nextHandle = 1, openResult = -1;
    int                          nextFile = -1, nextOffset = 0, nextBytes = 0;
    host::vector<SpuCommand>     queue;
    SpuCommand                   building;
    HostSpuEffects               effects;
};

Spu* s_Spu = nullptr;

// The WAV header's sizes are 32-bit: the data may take what leaves the RIFF
// size (36 bytes more) within them, in whole stereo frames.
const u64 kWavFormatLimit = (0xFFFFFFFFull - 36) & ~3ull;

// The run's mix goes to disk frame by frame, so a long run holds none of it;
// the header's sizes are written when the file is finished.
struct WavStream
{
    host::string path;
    FILE*        file    = nullptr;
    u64          bytes   = 0; // data bytes written
    // Outlives HOST_SpuFinishWav; only HOST_SpuSetWavLimit and HOST_SpuReset change it.
    u64          limit   = kWavFormatLimit;
    bool         stopped = false; // at the limit or after a failed write
    bool         failed  = false; // a write failed
};

WavStream s_Wav;

Spu& S()
{
    if (!s_Spu)
        s_Spu = HOST_New<Spu>();
    return *s_Spu;
}

s32 Clamp16(s32 v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
// Volumes are scaled by a shift of 14, so the top value is just under unity: 32767 * 16383 >> 14
// gives 32765. Negative volumes are allowed and invert the wave.
s32 ClampVol(s32 v) { return v < -16383 ? -16383 : v > 16383 ? 16383 : v; }

// Fails for a file id no command has described, a path not on the disc, a negative offset or an
// empty size. Reading past the end is no failure: DEST, which must hold BYTES, is padded with
// zeros.
bool ReadFile(int fileId, int offset, int bytes, u8* dest)
{
    auto it = S().files.find(fileId);
    if (it == S().files.end() || offset < 0 || bytes <= 0)
        return false;
    const HostDiscEntry* e = HostDisc_Find(it->second.path.c_str());
    if (!e)
        return false;
    // Zeroed first so a short read leaves silence behind it: 2048 bytes wanted at offset 9000 of a
    // 10000-byte file copy 1000 and leave 1048 zeros.
    std::memset(dest, 0, (size_t)bytes);
    if ((u32)offset >= e->size)
        return true;
    const u32 n = std::min<u32>((u32)bytes, e->size - (u32)offset);
    HostDisc_ReadFile(*e, (u32)offset, dest, n);
    return true;
}

const u8* VoiceBytes(const Voice& v) { return v.data ? v.data->data() : S().memory.data(); }

// Decodes the voice's next block; false when the voice ended.
bool NextBlock(Voice& v)
{
    // Only whole blocks are decoded. With a limit of 40 the blocks at 0 and 16 play, and the one
    // at 32 would end at 48, so the voice stops.
    if (v.pos + 16 > v.limit)
    {
        v.on = false;
        return false;
    }
    const u8* block = VoiceBytes(v) + v.pos;
    // Noted before pos moves on, so the loop returns to this very block. A later start flag
    // replaces an earlier one.
    if (block[1] & FLAG_START)
        v.loop = v.pos;
    v.blockFlags = (u8)HOST_SpuDecodeBlock(block, v.history, v.decoded);
    v.pos += 16;
    return true;
}

// After a block is used up: where the voice goes next.
bool AdvanceVoice(Voice& v)
{
    if (v.blockFlags & FLAG_END)
    {
        if (!v.looping)
        {
            v.on = false;
            return false;
        }
        // A count of 3 drops to 2, 1 and 0 at successive ends, which makes three plays in all. A
        // count of 0 skips the decrement and loops without end.
        if (v.count > 0 && --v.count == 0)
        {
            v.on = false;
            return false;
        }
        v.pos = v.loop;
    }
    else if (v.pos + 16 > v.limit)
    {
        // Data that run out without an end flag: a stream that loops starts again.
        if (!v.looping || (v.count > 0 && --v.count == 0))
        {
            v.on = false;
            return false;
        }
        v.pos = v.loop;
    }
    return NextBlock(v);
}

// Restarts a voice from nothing: pause, ramp, release and history are all cleared, and only the
// effect send survives. When not even one block fits before LIMIT, NextBlock turns the voice off
// again at once.
void StartVoice(Voice& v, int id, int left, int right, int pitch, bool looping, int count, u32 start, u32 limit,
                const host::vector<u8>* data)
{
    const s32 effect = v.effect; // the send is the channel's, set before the start
    v                = Voice();
    v.effect         = effect;
    v.on             = true;
    v.id             = id;
    // The target is set along with the current volume because HOST_SpuVoice reports the target.
    v.left = v.toLeft = ClampVol(left);
    v.right = v.toRight = ClampVol(right);
    v.pitch             = std::clamp(pitch, 0, (int)SOUND_PITCH_MAX);
    v.looping           = looping;
    v.count             = count;
    v.start = v.pos = v.loop = start;
    v.limit                  = limit;
    v.data                   = data;
    if (NextBlock(v))
        v.phase = 0;
}

int PlaySample(int id, int voice, int left, int right, int pitch, bool looping, int count)
{
    if (voice < 0 || voice >= SOUND_VOICES)
        return -1;
    auto it = S().sfx.find(id);
    if (it == S().sfx.end())
        return -1;
    // The limit is the end of sound memory, not of the sample, whose length is not known here; the
    // end flag in its data is what stops or loops it.
    StartVoice(S().voice[voice], id, left, right, pitch, looping, count, it->second, SOUND_MEMORY_BYTES, nullptr);
    return 0;
}

bool ValidVoice(int voice) { return voice >= 0 && voice < SOUND_VOICES; }

// Arguments are found by position. An open takes its path from the first string; an info command
// takes the file id, the header and, in the fourth place, the handle an earlier open gave out.
// Other codes and short argument lists do nothing.
void RunCommand(const SpuCommand& c)
{
    Spu& s = S();
    if (c.code == SOUND_CMD_FILE_OPEN && !c.strings.empty())
    {
        const HostDiscEntry* e = HostDisc_Find(c.strings[0].c_str());
        if (!e)
        {
            s.openResult = -1;
            return;
        }
        // Handles count up from 1 and are not reused before a reset, so -1 stays free to mean a
        // failed open.
        s.openResult            = s.nextHandle++;
        s.handles[s.openResult] = c.strings[0];
    }
    else if (c.code == SOUND_CMD_FILE_INFO && c.longs.size() >= 4)
    {
        auto h = s.handles.find(c.longs[3]);
        if (h != s.handles.end())
            s.files[c.longs[0]] = {h->second, c.longs[1]};
    }
}
} // namespace

// ---- ADPCM ----------------------------------------------------------------

int HOST_SpuDecodeBlock(const u8* block, s32 history[2], s16 out[28])
{
    const int shift  = block[0] & 0x0F;
    // The high nibble can name up to 15, but the table has five rows, so larger values use the
    // last one.
    const int filter = std::min((block[0] >> 4) & 0x0F, 4);
    const s32 f0 = kFilter[filter][0], f1 = kFilter[filter][1];
    // A nibble in the top four bits, shifted down arithmetically by 16 +
    // shift, is nibble * 4096 >> shift; shifts above 12 leave only the sign.
    const int down = shift > 12 ? 31 : 16 + shift;
    s32       h0 = history[0], h1 = history[1];
    for (int i = 0; i < 14; ++i)
    {
        // The low nibble is the earlier sample. Byte 0x21 with shift 4, filter 1 and a newest
        // sample of 640: the low nibble gives 256 + ((640 * 60 + 32) >> 6) = 856, then the high
        // one gives 512 + ((856 * 60 + 32) >> 6) = 1315.
        const u32 byte = block[2 + i];
        const s32 low  = Clamp16(((s32)(byte << 28) >> down) + ((h0 * f0 + h1 * f1 + 32) >> 6));
        const s32 high = Clamp16(((s32)((byte & 0xF0u) << 24) >> down) + ((low * f0 + h0 * f1 + 32) >> 6));
        out[2 * i]     = (s16)low;
        out[2 * i + 1] = (s16)high;
        h1             = low;
        h0             = high;
    }
    // Handed back to the caller, so blocks of one voice must be decoded in playing order.
    history[0] = h0;
    history[1] = h1;
    return block[1];
}

// ---- mixing ---------------------------------------------------------------

namespace
{
const u32 kBlockEnd = 28u << 12; // the phase past a block's last sample

// Adds COUNT samples of voice V into ACC (left, right pairs) a run at a time:
// within a run the block, pitch and volume stay put, so they live in locals;
// a run ends at the block's end, the end of a volume ramp or of the mix.
void MixVoice(Voice& v, s32* acc, int count)
{
    int n = 0;
    while (n < count && v.on)
    {
        // The run within a block is the distance to its end divided by the pitch, rounded up. From
        // phase 0 at pitch 6144 that is 19 samples: the last reads at 110592, sample 27, and the
        // phase ends at 116736, past the block. At pitch 0 the position never moves, so the run is
        // not bounded by the block.
        int run = count - n;
        if (v.phase >= kBlockEnd)
            run = 1; // not left by a block change; read as the block's last sample
        else if (v.pitch > 0)
            run = (int)std::min<u32>((u32)run, (kBlockEnd - v.phase + (u32)v.pitch - 1) / (u32)v.pitch);
        const s16* decoded = v.decoded;
        const u32  step    = (u32)v.pitch;
        u32        phase   = v.phase;
        s32*       out     = acc + 2 * n;
        if (v.ramp > 0)
        {
            // A smooth change: the volume moves every sample.
            run = std::min(run, v.ramp);
            for (int i = 0; i < run; ++i)
            {
                // DONE goes from 1 to SOUND_RAMP_SAMPLES over the whole ramp, so its last sample
                // lands exactly on the target. Working from the start values each time keeps
                // rounding errors from adding up. v.ramp must stay unchanged until the loop is
                // over.
                const s32 done = SOUND_RAMP_SAMPLES - v.ramp + 1 + i;
                v.left         = v.fromLeft + (v.toLeft - v.fromLeft) * done / SOUND_RAMP_SAMPLES;
                v.right        = v.fromRight + (v.toRight - v.fromRight) * done / SOUND_RAMP_SAMPLES;
                const s32 s    = decoded[std::min<u32>(phase >> 12, 27)];
                out[2 * i] += (s * v.left) >> 14;
                out[2 * i + 1] += (s * v.right) >> 14;
                phase += step;
            }
            v.ramp -= run;
        }
        else if (v.left == 0 && v.right == 0)
            phase += step * (u32)run; // silent: only the position moves
        else
        {
            // With a steady volume of 8192 a sample of 1000 adds 1000 * 8192 >> 14 = 500.
            const s32 left = v.left, right = v.right;
            if (phase >= kBlockEnd)
            {
                out[0] += (decoded[27] * left) >> 14;
                out[1] += (decoded[27] * right) >> 14;
                phase += step;
            }
            else if (step == 1u << 12)
            {
                // A source sample per output sample, the commonest pitch.
                const s16* from = decoded + (phase >> 12);
                for (int i = 0; i < run; ++i)
                {
                    const s32 s = from[i];
                    out[2 * i] += (s * left) >> 14;
                    out[2 * i + 1] += (s * right) >> 14;
                }
                phase += step * (u32)run;
            }
            else
                for (int i = 0; i < run; ++i)
                {
                    const s32 s = decoded[phase >> 12];
                    out[2 * i] += (s * left) >> 14;
                    out[2 * i + 1] += (s * right) >> 14;
                    phase += step;
                }
        }
        v.phase = phase;
        n += run;
        // What goes past the block is kept as the start in the next: 116736 becomes 2048, half a
        // sample in. Dropping it would bend the pitch at every block. The loop repeats because a
        // large step may skip a whole block, and it stops if the voice ends.
        while (v.on && (v.phase >> 12) >= 28)
        {
            v.phase -= kBlockEnd;
            AdvanceVoice(v);
        }
    }
}
} // namespace

// Fills COUNT left and right pairs and moves the voices on by as much, so each call is a stretch
// of playing time and not a mere look at the state.
void HOST_SpuMix(s16* out, int count)
{
    Spu& s = S();
    // Voices are independent and the sum saturates only at the end, so each
    // is mixed over a whole piece before the next.
    s32 acc[2 * 1024];
    for (int at = 0; at < count;)
    {
        const int n = std::min(count - at, 1024);
        std::fill(acc, acc + 2 * n, 0);
        // A paused voice is skipped altogether, so its position and its volume ramp stand still
        // until it resumes.
        if (!s.allPaused)
            for (Voice& v : s.voice)
                if (v.on && !v.paused)
                    MixVoice(v, acc, n);
        // The saturating pack is Clamp16 on eight totals at once.
        int i = 0;
        // Eight totals are four stereo pairs; the pack puts A's four before B's and so keeps the
        // order. A mix of 800 pairs takes 200 rounds and leaves nothing for the loop below, which
        // serves counts that are not a multiple of four.
        for (; i + 8 <= 2 * n; i += 8)
        {
            const __m128i a = _mm_loadu_si128((const __m128i*)(acc + i));
            const __m128i b = _mm_loadu_si128((const __m128i*)(acc + i + 4));
            _mm_storeu_si128((__m128i*)(out + 2 * at + i), _mm_packs_epi32(a, b));
        }
        for (; i < 2 * n; ++i)
            out[2 * at + i] = (s16)Clamp16(acc[i]);
        at += n;
    }
}

namespace
{
// Written byte by byte, lowest first, so neither the host's byte order nor the alignment of AT
// matters.
void Put32(u8* at, u32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (u8)(v >> (8 * i));
}

void Put16(u8* at, u32 v)
{
    at[0] = (u8)v;
    at[1] = (u8)(v >> 8);
}

// The 44-byte header of a 16-bit stereo WAV holding BYTES of data.
void WavHeader(u8 h[44], u32 bytes)
{
    std::memcpy(h, "RIFF", 4);
    // The RIFF size counts everything after its own field: the other 36 header bytes and the data.
    Put32(h + 4, 36 + bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, 2);
    Put32(h + 24, SOUND_MIX_RATE);
    Put32(h + 28, SOUND_MIX_RATE * 4);
    Put16(h + 32, 4);
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, bytes);
}

// Ends the recording but leaves the file open, since HOST_SpuFinishWav still has to write the
// sizes of what did get in.
void StopWav(const char* why, bool failed)
{
    s_Wav.stopped = true;
    s_Wav.failed  = failed;
    // Flushed first so the message comes after the output already printed.
    std::fflush(stdout);
    std::fprintf(stderr, "corvane: %s: %s\n", s_Wav.path.c_str(), why);
}

// Appends a frame's samples, little-endian whatever the host; the file is
// made at the first frame, so a run that mixes nothing writes none.
void StreamWav(const s16* samples, int count)
{
    WavStream& w = s_Wav;
    if (w.path.empty() || w.stopped)
        return;
    if (!w.file)
    {
        u8 h[44];
        // The sizes are 0 for now, as the length is not known until the end.
        WavHeader(h, 0);
        w.file = std::fopen(w.path.c_str(), "wb");
        if (!w.file || std::fwrite(h, 1, 44, w.file) != 44)
            return StopWav("cannot write the run's sound", true);
    }
    // Room for 800 stereo pairs. COUNT must not exceed that, because any samples left over are
    // taken below as the size limit being reached.
    u8  bytes[2 * 2 * 800];
    u64 n = std::min<u64>((u64)count * 2, sizeof bytes / 2);
    // Cuts to whole pairs: with 8 bytes of room n becomes 8 / 4 * 2 = 4 samples, two pairs. With
    // no room it becomes 0 and the write is skipped.
    if (w.bytes + 2 * n > w.limit)
        n = (w.limit - w.bytes) / 4 * 2;
    for (u64 i = 0; i < n; ++i)
        Put16(bytes + 2 * i, (u16)samples[i]);
    if (n && std::fwrite(bytes, 1, 2 * n, w.file) != 2 * n)
        return StopWav("cannot write the run's sound; it ends here", true);
    // Counted only after a complete write, so the header never claims samples from a failed one.
    w.bytes += 2 * n;
    if (n < (u64)count * 2)
        StopWav("the WAV format's size limit is reached; the rest of the run's sound is not written", false);
}
} // namespace

namespace
{
void (*s_SpuLiveSink)(const s16* frames, int count) = nullptr;
}

// The sink gets a buffer on HOST_SpuFrame's stack and must copy what it wants to keep. Null turns
// it off; HOST_SpuReset leaves it set.
void HOST_SpuSetLiveSink(void (*sink)(const s16* frames, int count)) { s_SpuLiveSink = sink; }

// One step of the run's sound. The voices are mixed once and the same samples go to both takers,
// since a second mix would move the voices on again.
void HOST_SpuFrame()
{
    s16 mix[2 * 800];
    HOST_SpuMix(mix, 800);
    StreamWav(mix, 800);
    if (s_SpuLiveSink)
        s_SpuLiveSink(mix, 800);
}

void HOST_SpuStartWav(const char* path)
{
    // Closes a recording still under way, which also clears its failed flag. An empty or null path
    // then means that nothing is recorded.
    HOST_SpuFinishWav();
    s_Wav.path    = path ? path : "";
    s_Wav.bytes   = 0;
    s_Wav.stopped = false;
}

// False if anything went wrong since the start, including a file that could not be opened; true
// when there was nothing to write. A second call finds no file and returns true.
bool HOST_SpuFinishWav()
{
    WavStream& w  = s_Wav;
    bool       ok = !w.failed;
    if (w.file)
    {
        u8 h[44];
        WavHeader(h, (u32)w.bytes);
        // OK comes last in each condition so that the header is still written and the file still
        // closed after an earlier failure.
        ok = std::fseek(w.file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, w.file) == 44 && ok;
        ok = std::fclose(w.file) == 0 && ok;
        HOST_NoteFileWritten(w.path.c_str());
    }
    w.file    = nullptr;
    w.bytes   = 0;
    w.stopped = false;
    w.failed  = false;
    w.path.clear();
    return ok;
}

void HOST_SpuSetWavLimit(u64 bytes)
{
    // Rounded down to whole stereo frames: 10 becomes 8, and 3 becomes 0, which leaves a file with
    // only its header. An argument of 0 restores the format's own limit.
    s_Wav.limit = bytes ? std::min<u64>(bytes & ~(u64)3, kWavFormatLimit) : kWavFormatLimit;
}

HostVoiceState HOST_SpuVoice(int voice)
{
    if (!ValidVoice(voice))
        return {};
    const Voice& v = S().voice[voice];
    // The volumes are the ramp's targets, so a smooth change shows here at once, before it is
    // heard.
    return {v.on, v.paused, v.looping, v.id, v.toLeft, v.toRight, v.pitch, v.effect, v.start};
}

// The pointer, like the reference below, holds until HOST_SpuReset deletes the state.
u8*                   HOST_SpuMemory() { return S().memory.data(); }
const HostSpuEffects& HOST_SpuEffects() { return S().effects; }

void HOST_SpuReset()
{
    HOST_SpuFinishWav();
    s_Wav.limit = kWavFormatLimit;
    HOST_Delete(s_Spu);
    s_Spu = nullptr;
}

// ---- sound memory -----------------------------------------------------------

void SOUND_MemAllocInit(int start, int bytes)
{
    // Sets the range for allocation and forgets earlier blocks; the bytes in sound memory stay as
    // they are.
    Spu& s     = S();
    s.memStart = (u32)std::clamp(start, 0, (int)SOUND_MEMORY_BYTES);
    s.memStart = (s.memStart + 15u) & ~15u;
    // Measured from the START given, not the rounded one: start 100 with 1000 bytes gives the
    // range 112 to 1100. The sum is taken in 64 bits so it cannot overflow.
    s.memEnd   = (u32)std::clamp((s64)start + bytes, (s64)s.memStart, (s64)SOUND_MEMORY_BYTES);
    s.blocks.clear();
    s.memInit = true;
}

// Takes the first gap that fits, in steps of 16 bytes. With blocks at 0 (32 bytes) and 64, a
// request for 20 needs 32 and gets address 32. Address 0 can be a valid result, so only negative
// values mean failure: -2 before SOUND_MemAllocInit, -1 for a bad size or no room.
int SOUND_MemAllocate(int bytes)
{
    Spu& s = S();
    if (!s.memInit)
        return -2;
    if (bytes <= 0)
        return -1;
    const u32 need = ((u32)bytes + 15u) & ~15u;
    u32       at   = s.memStart;
    for (const auto& [address, size] : s.blocks)
    {
        if (address >= at + need)
            break;
        at = std::max(at, (address + size + 15u) & ~15u);
    }
    if (at + need > s.memEnd)
        return -1;
    s.blocks[at] = need;
    return (int)at;
}

// Only the bookkeeping goes: a voice playing from the block plays on, and an address that was not
// allocated is ignored.
void SOUND_MemFree(int address) { S().blocks.erase((u32)address); }
void SOUND_MemFreeAll() { S().blocks.clear(); }

int SOUND_MemAllocClose()
{
    S().blocks.clear();
    S().memInit = false;
    return 0;
}

void SOUND_SetSPUWriteAddress(u32 address) { S().spuWrite = address; }
void SOUND_SetIOPWriteAddress(u32) {}

void HostSpu_QueueLoad(int fileId, int channel, int offset, int bytes)
{
    // The write address is copied now, so setting a new one later does not redirect this load. It
    // does not advance either: two loads queued without a new address go to the same place.
    S().loads.push_back({fileId, channel, offset, bytes, S().spuWrite});
}

// The reading itself happens here, in the order queued, so nothing is really waited for. Each load
// of the channel is removed, failed or not, and one failure makes the result -1 while the others
// still run. With none queued the result is 0.
int SOUND_WaitForFileToLoad(int channel, int)
{
    Spu& s      = S();
    int  result = 0;
    for (size_t i = 0; i < s.loads.size();)
    {
        const PendingLoad l = s.loads[i];
        if (l.channel != channel)
        {
            ++i;
            continue;
        }
        s.loads.erase(s.loads.begin() + (long)i);
        // A sum that wraps round comes out below the address, which the check below catches along
        // with an end past sound memory.
        const u32 end = l.address + (u32)std::max(l.bytes, 0);
        if (l.bytes <= 0 || end > SOUND_MEMORY_BYTES || end < l.address ||
            !ReadFile(l.fileId, l.offset, l.bytes, s.memory.data() + l.address))
            result = -1;
    }
    return result;
}

// Voices copy the address when they start, so changing or removing an id does not touch one that
// is already playing.
void SOUND_PatchSFX(int id, u32 address) { S().sfx[id] = address; }
void SOUND_FreeSpotFXID(int id) { S().sfx.erase(id); }
void SOUND_FreeAllSpotFXIDs() { S().sfx.clear(); }
void SOUND_FreeFileMemory() {}
void SOUND_FreeSpotFXMemory() {}
void SOUND_ClosePCMPlayback() {}

// ---- voices -----------------------------------------------------------------

int SOUND_FindFreeSPUChannel(int first, int last)
{
    // Both ends are included and cut to the voices that exist. A paused voice is still on and so
    // is not free.
    for (int v = std::max(first, 0); v <= std::min(last, SOUND_VOICES - 1); ++v)
        if (!S().voice[v].on)
            return v;
    return -1;
}

int SOUND_PlaySFX(int id, int voice, int left, int right, int pitch, int, int)
{
    return PlaySample(id, voice, left, right, pitch, false, 0);
}

int SOUND_PlaySFXLoop(int id, int voice, int left, int right, int pitch, int, int, int count)
{
    // A negative count becomes 0 and so loops without end; 1 plays the sample once.
    return PlaySample(id, voice, left, right, pitch, true, std::max(count, 0));
}

int SOUND_StopSound(int voice)
{
    if (!ValidVoice(voice))
        return -1;
    S().voice[voice].on = false;
    // The first SOUND_STREAMS voices double as the stream channels with the same numbers, so
    // stopping one also forgets its file.
    if (voice < SOUND_STREAMS)
        S().streamFile[voice] = -1;
    return 0;
}

int SOUND_FindSFX_ID(int first, int last, int id)
{
    // Stream voices keep a file id in the same field, so those with stream data are passed over.
    for (int v = std::max(first, 0); v <= std::min(last, SOUND_VOICES - 1); ++v)
        if (S().voice[v].on && S().voice[v].id == id && !S().voice[v].data)
            return v;
    return -1;
}

void SOUND_SetChannelVolumeSmooth(int voice, int left, int right)
{
    if (!ValidVoice(voice))
        return;
    Voice& v    = S().voice[voice];
    // Starts from the volume reached so far, so a change in the middle of another ramp makes no
    // jump. The new ramp takes its full length whatever the distance.
    v.fromLeft  = v.left;
    v.fromRight = v.right;
    v.toLeft    = ClampVol(left);
    v.toRight   = ClampVol(right);
    v.ramp      = SOUND_RAMP_SAMPLES;
}

void SOUND_SetChannelPitch(int voice, int pitch)
{
    // 4096 plays one source sample per output sample, 8192 would step two at a time. The position
    // is kept, so the sound goes on from where it is.
    if (ValidVoice(voice))
        S().voice[voice].pitch = std::clamp(pitch, 0, (int)SOUND_PITCH_MAX);
}

// Separate from each voice's own pause flag, so resuming everything leaves singly paused channels
// paused.
void SOUND_Pause() { S().allPaused = true; }
void SOUND_Resume() { S().allPaused = false; }

void SOUND_PauseSPUChannels(int first, int second)
{
    // A number out of range is ignored, so -1 as one of the pair pauses a single channel.
    for (int v : {first, second})
        if (ValidVoice(v))
            S().voice[v].paused = true;
}

void SOUND_ResumeSPUChannels(int first, int second)
{
    for (int v : {first, second})
        if (ValidVoice(v))
            S().voice[v].paused = false;
}

void SOUND_SetSPUChannelRelease(int voice, int release)
{
    if (ValidVoice(voice))
        S().voice[voice].release = release;
}

// ---- streams ----------------------------------------------------------------

void HostSpu_SetNextRead(int fileId, int offset, int bytes)
{
    S().nextFile   = fileId;
    S().nextOffset = offset;
    S().nextBytes  = bytes;
}

// Reads the whole stream into memory before it starts. Every failure returns before the channel is
// touched, so whatever it was playing goes on.
int HostSpu_StartStream(int fileId, int channel, int left, int right, int pitch, int loop)
{
    Spu& s = S();
    if (channel < 0 || channel >= SOUND_STREAMS || s.nextBytes <= 0 || s.nextBytes > SOUND_MEMORY_BYTES * 16)
        return -1;
    host::vector<u8> all((size_t)s.nextBytes);
    if (!ReadFile(fileId, s.nextOffset, s.nextBytes, all.data()))
        return -1;
    // Split only when the size is a multiple of 16, so no sound block is cut in two.
    const int b = s.interleave[channel];
    if (b > 0 && b % 16 == 0)
    {
        // Stereo: blocks of B bytes alternate left, right.
        host::vector<u8>& l = s.streamData[channel];
        host::vector<u8>& r = s.childData[channel];
        l.clear();
        r.clear();
        // An incomplete last pair is dropped: 10000 bytes in blocks of 2048 give 4096 bytes to
        // each side and lose 1808.
        for (size_t at = 0; at + 2 * (size_t)b <= all.size(); at += 2 * (size_t)b)
        {
            l.insert(l.end(), all.begin() + (long)at, all.begin() + (long)(at + b));
            r.insert(r.end(), all.begin() + (long)(at + b), all.begin() + (long)(at + 2 * b));
        }
    }
    else
        s.streamData[channel] = std::move(all);
    const host::vector<u8>& d = s.streamData[channel];
    StartVoice(s.voice[channel], fileId, left, right, pitch, loop != 0, 0, 0, (u32)d.size(), &d);
    s.streamFile[channel] = fileId;
    return 0;
}

int SOUND_GetStreamInfo(int channel)
{
    if (channel < 0 || channel >= SOUND_STREAMS)
        return 1;
    // A channel out of range gives the same 1 as one that is playing.
    return S().voice[channel].on ? 1 : 0;
}

int SOUND_FindStreamFile_ID(int first, int last, int id)
{
    for (int c = std::max(first, 0); c <= std::min(last, SOUND_STREAMS - 1); ++c)
        if (S().voice[c].on && S().streamFile[c] == id)
            return c;
    return -1;
}

int  SOUND_ReturnMIBBufferSize(int blockAlign, int channels) { return blockAlign * channels * 4; }
void SOUND_ResizeStreamBuffer(int, int) {}

void SOUND_SetStreamForMIBPlayback(int channel, int blockAlign, int channels)
{
    // Read by the next HostSpu_StartStream on the channel; a stream already playing is not split
    // again.
    if (channel >= 0 && channel < SOUND_STREAMS)
        S().interleave[channel] = channels == 2 ? blockAlign : 0;
}

void SOUND_SetStreamParent_Int(int, int, int) {}

// Plays the right half that HostSpu_StartStream set aside, with the parent's pitch and looping. It
// begins at its first block, so the two sides stay in step only if no mix runs between the
// parent's start and this call.
void SOUND_SetStreamChild_Int(int channel, int parent, int, int, int, int right, u32)
{
    Spu& s = S();
    if (channel < 0 || channel >= SOUND_STREAMS || parent < 0 || parent >= SOUND_STREAMS || !s.voice[parent].on)
        return;
    const Voice&      p = s.voice[parent];
    host::vector<u8>& d = s.childData[parent];
    // The swap moves the data over without a copy; clearing then throws away what the child
    // channel held before.
    s.streamData[channel].swap(d);
    d.clear();
    const host::vector<u8>& data = s.streamData[channel];
    StartVoice(s.voice[channel], p.id, 1, right, p.pitch, p.looping, 0, 0, (u32)data.size(), &data);
    s.streamFile[channel] = p.id;
    // The parent's next stream is taken as unsplit unless SOUND_SetStreamForMIBPlayback is called
    // again.
    s.interleave[parent]  = 0;
}

void SOUND_CloseStreamBuffer(int) {}
int  SOUND_LastStream() { return SOUND_STREAMS; }

// ---- commands ---------------------------------------------------------------

void SOUND_StartCommand(int code) { S().building = SpuCommand{code, {}, {}}; }
void SOUND_AddLongData(int value) { S().building.longs.push_back(value); }
void SOUND_AddString(const char* text) { S().building.strings.push_back(text ? text : ""); }
void SOUND_EndCommand() { S().queue.push_back(S().building); }
// The outcome of the latest open that HostSpu_RunCommands has carried out, -1 before the first.
int  SOUND_OpenFileResult() { return S().openResult; }
void SOUND_GetStatus(int, int) {}

void HostSpu_RunCommands()
{
    host::vector<SpuCommand> q;
    // The queue is emptied before anything runs, so each command is carried out once.
    q.swap(S().queue);
    for (const SpuCommand& c : q)
        RunCommand(c);
}

// ---- effects ----------------------------------------------------------------

int SOUND_MemAllocateEffectBuffer(int type)
{
    ++S().effects.buffers;
    // Addresses step down by 0x10000 a call: 0x1E0000 for the first, 0x1D0000 for the second. A
    // type of 0 or less returns 0 but still uses up a step.
    return type > 0 ? 0x1F0000 - 0x10000 * S().effects.buffers : 0;
}

void SOUND_SetEffectBufferAddress(u32, u32) {}
void SOUND_EnableEffects(int, int, int, int, int, int) { ++S().effects.enables; }

void SOUND_SetEffectMasterVolume(int, int left, int right)
{
    S().effects.masterLeft  = left;
    S().effects.masterRight = right;
}

void SOUND_AllChannelEffectsOn(int) { ++S().effects.allOn; }

void SOUND_SetChannelEffectOn(int voice)
{
    if (ValidVoice(voice))
        S().voice[voice].effect = 1;
}

void SOUND_SetChannelEffectOff(int voice)
{
    if (ValidVoice(voice))
        S().voice[voice].effect = 0;
}
