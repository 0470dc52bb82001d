/*
 * Plays movies that are read whole from the disc image into memory and stored as raw or run-length
 * coded RGBA frames. Opening checks every frame record once, so decoding later trusts the sizes it
 * finds. One movie is open at a time, and its public part serves as the handle that the other
 * calls check. A caller either pulls frames, by decoding, copying the picture out and then
 * stepping on, or only calls the wait, which then moves the frame number with the host clock. Both
 * paths share one due time in bus cycles.
 */
#include "host/video.h"

#include "host/allocator.h"
#include "host/machine/cdvd_disc.h"
#include "host/timer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
struct OpenMovie
{
    // Callers hold this member's address as their handle, so the object must stay where it is
    // while the movie is open.
    HostMovie         pub = {};
    HostMovieHeader   header{};
    host::vector<u8>  bytes;
    host::vector<u32> frameOffsets; // each frame's record (its byte count)
    host::vector<u32> picture;      // the decoded frame, as the GS holds 32-bit pixels
    u32               next     = 0; // the frame the next decode gives (from 0)
    bool              decoded  = false;
    // Set by the first decode and not cleared while the movie is open.
    bool              pulled   = false; // frames are decoded: the clock alone does not move it on
    bool              paused   = false;
    u64               due      = 0; // bus cycles: when the next frame may come
    // Largest encoded size among the frames decoded so far, not among all in the file.
    u32               maxBytes = 0;
};

OpenMovie*     s_Movie = nullptr;
HostMovieStats s_Stats;
int            s_FailCopies     = 0;
bool           s_FailSoundStart = false;
// Why the last open failed; a successful open empties it.
char           s_Error[128]     = "";
constexpr u64  kDisplayFrameBus = HOST_BUS_CLOCK_HZ / 60;
// One run: a byte holding the repeat count less one, then R, G, B and A.
constexpr u32  kRunBytes        = 5;

// Reads a little-endian word byte by byte, so the address needs no alignment.
u32 Word(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

u64 Period(const OpenMovie& m) { return HOST_BUS_CLOCK_HZ / m.header.fps; }

// Alpha 0..255 as the GS reads it (0x80 is opaque).
u32 Pixel(const u8* rgba, bool alpha)
{
    // Rounds up while halving: 255 gives 128, 127 gives 64, 1 stays 1 and 0 stays 0.
    const u32 a = alpha ? (u32(rgba[3]) + 1) / 2 : 0x80;
    return u32(rgba[0]) | u32(rgba[1]) << 8 | u32(rgba[2]) << 16 | a << 24;
}

// Whether a record fills exactly the given number of pixels. DecodeRecord writes without bounds
// checks and relies on this having passed.
bool FrameFits(const u8* data, u32 bytes, u32 pixels)
{
    // The raw form is recognised by size alone and tested first; DecodeRecord must choose in the
    // same order, or a record would be checked as one form and decoded as the other.
    if (u64(bytes) == u64(pixels) * 4)
        return true;
    if (bytes % kRunBytes)
        return false;
    u64 filled = 0;
    // For 300 pixels, runs with count bytes 255 and 43 fill 256 + 44, so a 10-byte record passes.
    for (u32 i = 0; i < bytes; i += kRunBytes)
        filled += u64(data[i]) + 1;
    return filled == pixels;
}

// Expands one record, starting at its byte count, into width times height pixels at OUT.
void DecodeRecord(const u8* rec, const HostMovieHeader& h, u32* out)
{
    const u32  pixels = h.width * h.height;
    const u32  bytes  = Word(rec);
    const u8*  data   = rec + 4;
    const bool alpha  = h.flags & HOST_MOVIE_FLAG_ALPHA;
    if (u64(bytes) == u64(pixels) * 4)
    {
        for (u32 i = 0; i < pixels; ++i)
            out[i] = Pixel(data + 4 * i, alpha);
        return;
    }
    u32 at = 0;
    for (u32 i = 0; i < bytes; i += kRunBytes)
    {
        const u32 p = Pixel(data + i + 1, alpha);
        for (u32 n = u32(data[i]) + 1; n; --n)
            out[at++] = p;
    }
}

void Decode(OpenMovie& m)
{
    // Allocates at the first decode; later frames have the same size and reuse the memory.
    m.picture.resize(size_t(m.header.width) * m.header.height);
    DecodeRecord(m.bytes.data() + m.frameOffsets[m.next], m.header, m.picture.data());
}
} // namespace

// Returns null when the file is sound, otherwise the reason. H is filled before its values are
// checked, so after a failure it may hold rejected ones.
const char* HOST_MovieParse(const u8* bytes, u32 size, HostMovieHeader& h)
{
    if (!bytes || size < HOST_MOVIE_HEADER_BYTES || std::memcmp(bytes, "MOVI", 4) != 0)
        return "not a movie file";
    if (Word(bytes + 4) != HOST_MOVIE_VERSION)
        return "unknown movie version";
    h.width  = Word(bytes + 8);
    h.height = Word(bytes + 12);
    h.frames = Word(bytes + 16);
    h.fps    = Word(bytes + 20);
    h.flags  = Word(bytes + 24);
    if (!h.width || !h.height || h.width > HOST_MOVIE_MAX_SIDE || h.height > HOST_MOVIE_MAX_SIDE)
        return "bad movie size";
    if (!h.frames)
        return "movie has no frames";
    if (!h.fps || h.fps > HOST_MOVIE_MAX_FPS)
        return "bad frame rate";
    // 64 bits wide, so adding a huge byte count from the file cannot wrap round and pass the size
    // check.
    u64 at = HOST_MOVIE_HEADER_BYTES;
    for (u32 f = 0; f < h.frames; ++f)
    {
        if (at + 4 > size)
            return "movie cut short";
        const u32 n = Word(bytes + at);
        if (at + 4 + n > size)
            return "movie cut short";
        if (!FrameFits(bytes + at + 4, n, h.width * h.height))
            return "bad frame data";
        at += 4 + u64(n);
    }
    return nullptr;
}

// Works on the caller's bytes without touching the open movie. Records vary in length, so it walks
// from the first one to INDEX; PIXELS must have room for width times height entries.
bool HOST_MovieDecodeFrame(const u8* bytes, u32 size, u32 index, u32* pixels)
{
    HostMovieHeader h{};
    if (HOST_MovieParse(bytes, size, h) || index >= h.frames || !pixels)
        return false;
    u32 at = HOST_MOVIE_HEADER_BYTES;
    for (u32 f = 0; f < index; ++f)
        at += 4 + Word(bytes + at);
    DecodeRecord(bytes + at, h, pixels);
    return true;
}

int HOST_MovieSoundStartUp(u32)
{
    if (s_FailSoundStart)
    {
        // The injected failure is used up by one call, so the next start succeeds.
        s_FailSoundStart = false;
        return 0;
    }
    ++s_Stats.soundStarts;
    return 1;
}

void HOST_MovieSoundShutDown() {}

HostMovie* HOST_MovieOpen(const char* path)
{
    const HostDiscEntry* e = path ? HostDisc_Find(path) : nullptr;
    if (!e)
    {
        std::snprintf(s_Error, sizeof(s_Error), "file not found");
        return nullptr;
    }
    OpenMovie* m = HOST_New<OpenMovie>();
    m->bytes.resize(e->size);
    if (e->size)
        HostDisc_ReadFile(*e, 0, m->bytes.data(), e->size);
    // A failed open returns before the current movie is replaced, so that one stays open and
    // usable.
    if (const char* why = HOST_MovieParse(m->bytes.data(), e->size, m->header))
    {
        std::snprintf(s_Error, sizeof(s_Error), "%s", why);
        HOST_Delete(m);
        return nullptr;
    }
    u32 at = HOST_MOVIE_HEADER_BYTES;
    // The parse has already proved that these records lie inside the file, so the walk needs no
    // checks.
    for (u32 f = 0; f < m->header.frames; ++f)
    {
        m->frameOffsets.push_back(at);
        at += 4 + Word(m->bytes.data() + at);
    }
    m->pub.width    = m->header.width;
    m->pub.height   = m->header.height;
    m->pub.frames   = m->header.frames;
    m->pub.hasAlpha = m->header.flags & HOST_MOVIE_FLAG_ALPHA ? 1 : 0;
    // The first frame is due at once.
    m->due          = HOST_TimerBusCycles();
    HOST_Delete(s_Movie); // one movie at a time, as the kit's sound side allows
    s_Movie = m;
    ++s_Stats.opens;
    s_Error[0] = 0;
    return &m->pub;
}

const char* HOST_MovieError() { return s_Error; }

namespace
{
// Compares addresses without reading through the handle, so null or the handle of a movie since
// replaced gives null and the calls do nothing or report failure.
OpenMovie* Of(HostMovie* movie) { return movie && s_Movie && movie == &s_Movie->pub ? s_Movie : nullptr; }
} // namespace

void HOST_MovieClose(HostMovie* movie)
{
    if (OpenMovie* m = Of(movie))
    {
        HOST_Delete(m);
        s_Movie = nullptr;
        ++s_Stats.closes;
    }
}

// Decodes the current frame without stepping on: until HOST_MovieNextFrame is called, a repeat
// gives the same picture.
void HOST_MovieDoFrame(HostMovie* movie)
{
    OpenMovie* m = Of(movie);
    if (!m)
        return;
    Decode(*m);
    m->decoded      = true;
    m->pulled       = true;
    // Frame numbers shown to callers count from 1, so 0 means that none has been shown yet.
    m->pub.frameNum = m->next + 1;
    ++s_Stats.decodes;
    const u32 bytes = Word(m->bytes.data() + m->frameOffsets[m->next]);
    if (bytes > m->maxBytes)
        m->maxBytes = bytes;
}

void HOST_MovieNextFrame(HostMovie* movie)
{
    OpenMovie* m = Of(movie);
    if (!m)
        return;
    // Stays on the last frame instead of wrapping; callers see the end by the frame number
    // reaching the frame count.
    if (m->next + 1 < m->header.frames)
        ++m->next;
    // A late frame does not make the ones after it hurry.
    const u64 now = HOST_TimerBusCycles();
    // At 30 frames a second the period is 4,915,200 cycles. With a due time of 0 and the clock at
    // 6,000,000, the next frame is due at 6,000,000, not at 4,915,200.
    m->due        = (m->due + Period(*m) < now ? now : m->due + Period(*m));
}

// Returns 1 while the caller should wait longer, 0 when it may go on; a paused movie or a wrong
// handle gives 0, so a wait loop ends.
int HOST_MovieWait(HostMovie* movie)
{
    OpenMovie* m = Of(movie);
    if (!m || m->paused)
        return 0;
    // The display's own vertical-blank wait covers the last frame of it.
    const u64  now   = HOST_TimerBusCycles();
    // At 30 frames a second a new due time is two display frames off: the first call says wait,
    // and one display frame later the two sides are equal and it says go.
    const bool early = now + kDisplayFrameBus < m->due;
    if (!early && !m->pulled && m->pub.frameNum < m->header.frames && now >= m->due)
    {
        // Nobody decodes (the movie shows on a surface): time moves it on.
        m->pub.frameNum = m->next + 1;
        if (m->next + 1 < m->header.frames)
            ++m->next;
        // Counts from the old due time, not from now, so a late call loses no time: later calls
        // catch up, one frame each.
        m->due += Period(*m);
    }
    return early ? 1 : 0;
}

void HOST_MoviePause(HostMovie* movie, int pause)
{
    if (OpenMovie* m = Of(movie))
    {
        m->paused = pause != 0;
        // Resuming makes the next frame due now, otherwise the clock-driven path would race
        // through the frames missed during the pause.
        if (pause)
            ++s_Stats.pauses;
        else
            m->due = HOST_TimerBusCycles();
    }
}

// Copies a rectangle of the decoded picture into DEST, whose PITCH is in bytes; 0 on success, 1 on
// failure. Before the first decode there is no picture to copy, so that fails too.
int HOST_MovieCopyToBufferRect(HostMovie* movie, void* dest, u32 pitch, u32 destHeight, u32 destX, u32 destY, u32 srcX,
                               u32 srcY, u32 w, u32 h, u32)
{
    OpenMovie* m = Of(movie);
    if (!m || !dest || !m->decoded)
        return 1;
    if (s_FailCopies > 0)
    {
        --s_FailCopies;
        return 1;
    }
    if (srcX >= m->header.width || srcY >= m->header.height)
        return 1;
    // The rectangle is clipped to the movie's edges, but one that then overruns the destination is
    // refused whole, with nothing written.
    w = std::min(w, m->header.width - srcX);
    h = std::min(h, m->header.height - srcY);
    if (u64(destX + w) * 4 > pitch || destY + h > destHeight)
        return 1;
    u8* out = static_cast<u8*>(dest);
    for (u32 y = 0; y < h; ++y)
        std::memcpy(out + u64(destY + y) * pitch + u64(destX) * 4,
                    m->picture.data() + u64(srcY + y) * m->header.width + srcX, u64(w) * 4);
    ++s_Stats.copies;
    return 0;
}

void HOST_MovieSetVolume(HostMovie* movie, int, int volume)
{
    if (Of(movie))
        s_Stats.lastVolume = volume;
}

void HOST_MovieGetSummary(HostMovie* movie, HostMovieSummary* summary)
{
    if (!summary)
        return;
    // Cleared before the handle is checked, so a caller with no open movie reads zeros.
    std::memset(summary, 0, sizeof(*summary));
    OpenMovie* m = Of(movie);
    if (!m)
        return;
    // Words 10 on, as the back end prints them; what a stored-image decoder
    // can know, the rest 0.
    const u32 frameBytes = m->header.width * m->header.height * 4;
    summary->words[24]   = frameBytes * m->header.fps; // average data rate
    summary->words[25]   = frameBytes;                 // average frame size
    summary->words[26]   = u32(m->bytes.size());       // highest memory
    summary->words[27]   = u32(m->bytes.size());       // total IO memory
    summary->words[28]   = m->maxBytes;                // highest IO used
}

const HostMovieStats& HOST_MovieStats() { return s_Stats; }

// Also cancels injected failures that are still waiting; the open movie and the error text stay as
// they are.
void HOST_MovieResetStats()
{
    s_Stats          = HostMovieStats();
    s_FailCopies     = 0;
    s_FailSoundStart = false;
}

void HOST_MovieFailCopies(int count) { s_FailCopies = count; }

void HOST_MovieFailSoundStart() { s_FailSoundStart = true; }

bool HOST_MovieIsOpen() { return s_Movie != nullptr; }
