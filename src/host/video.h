// The console's movie kit: opens a movie on the disc, decodes its frames one
// at a time, copies rectangles of the decoded frame as 32-bit pixels, paces
// playback and reports a summary when the movie is closed.
// Stand-in until the console's movie codec: the movie file holds its frames as stored images (the "MOVI" file that
// `datatool movie` writes).
#pragma once

#include "host/types.h"

// The stand-in movie file: a 32-byte header, then the frames.
//   0  "MOVI"
//   4  u32 version (1)
//   8  u32 width, 12 u32 height (1 to 4096 pixels each)
//  16  u32 frame count (at least 1)
//  20  u32 frames per second (1 to 240)
//  24  u32 flags: bit 0, the movie carries alpha
//  28  u32 0
//  32  the frames, each a u32 byte count and that many bytes: either
//      height x width pixels of R, G, B, A bytes, rows from the top (a count
//      of exactly width x height x 4), or runs of 5 bytes (pixels less one,
//      then R, G, B, A) that fill the frame exactly.
// Words are little-endian.
enum : u32
{
    HOST_MOVIE_HEADER_BYTES = 32,
    HOST_MOVIE_VERSION      = 1,
    HOST_MOVIE_FLAG_ALPHA   = 1,
    HOST_MOVIE_MAX_SIDE     = 4096,
    HOST_MOVIE_MAX_FPS      = 240,
};

struct HostMovieHeader
{
    u32 width, height, frames, fps, flags;
};

// Reads a movie file's header from BYTES; null error text when it is sound
// and holds every frame, else why not.
const char* HOST_MovieParse(const u8* bytes, u32 size, HostMovieHeader& header);
// Decodes frame INDEX of a movie file into width x height 32-bit pixels as
// the GS holds them (alpha 0x80 is opaque); false when the file is unsound.
bool HOST_MovieDecodeFrame(const u8* bytes, u32 size, u32 index, u32* pixels);

// An open movie. The first four words are what callers read directly.
struct HostMovie
{
    u32 width;
    u32 height;
    u32 frames;
    u32 frameNum; // the frame last decoded (from 1); 0 before the first
    u32 hasAlpha;
};

// The kit's summary words: the back end prints the eleventh on.
struct HostMovieSummary
{
    u32 words[32];
};

// Copy flags: 32-bit pixels with alpha (5) or opaque (3).
enum : u32
{
    HOST_MOVIE_COPY_32_ALPHA  = 0x80000005,
    HOST_MOVIE_COPY_32_OPAQUE = 0x80000003,
};

// The kit's sound module on the I/O processor, which takes its own memory
// there: non-zero when it starts (tests can make it fail).
int  HOST_MovieSoundStartUp(u32 flags);
void HOST_MovieSoundShutDown();

// Opens a console-style disc path ("cdrom0:\MOVIES\INTRO.BIK;1"); null on
// failure, with HOST_MovieError() saying why.
HostMovie*  HOST_MovieOpen(const char* path);
const char* HOST_MovieError();
void        HOST_MovieClose(HostMovie* movie);
// Decodes the next frame.
void HOST_MovieDoFrame(HostMovie* movie);
// Moves on to the next frame; the clock for pacing restarts.
void HOST_MovieNextFrame(HostMovie* movie);
// Non-zero while it is too early for the next frame. A movie whose frames
// nobody decodes moves on by itself each time its frame time has passed.
int  HOST_MovieWait(HostMovie* movie);
void HOST_MoviePause(HostMovie* movie, int pause);
// Copies the rectangle (SRCX, SRCY, W, H) of the decoded frame, cut to the
// movie, to DEST (PITCH bytes a row, DESTHEIGHT rows) at (DESTX, DESTY);
// non-zero when nothing was copied.
int  HOST_MovieCopyToBufferRect(HostMovie* movie, void* dest, u32 pitch, u32 destHeight, u32 destX, u32 destY, u32 srcX,
                                u32 srcY, u32 w, u32 h, u32 flags);
void HOST_MovieSetVolume(HostMovie* movie, int track, int volume);
void HOST_MovieGetSummary(HostMovie* movie, HostMovieSummary* summary);

// Test and inspection side.
struct HostMovieStats
{
    int opens       = 0; // successful opens
    int closes      = 0;
    int decodes     = 0; // HOST_MovieDoFrame calls
    int copies      = 0; // rectangles copied
    int soundStarts = 0;
    int lastVolume  = -1;
    int pauses      = 0; // HOST_MoviePause calls with 1
};
const HostMovieStats& HOST_MovieStats();
void                  HOST_MovieResetStats();
// The next COUNT copies fail.
void HOST_MovieFailCopies(int count);
// The next sound start fails.
void HOST_MovieFailSoundStart();
// Whether a movie is open.
bool HOST_MovieIsOpen();
