// The console's movie decoder: the engine streams a movie file and hands the
// decoder its size in 2048-byte sectors.
// Stand-in until a movie decoder that draws: gives one picture per sector
// until the stream is used up, and draws none.
#pragma once

// Starts a stream of that many sectors (at least one picture).
void HOST_VideoStart(int sectors);
// Decodes the next picture; false once the stream has ended.
bool HOST_VideoDecodeFrame();
void HOST_VideoStop();
bool HOST_VideoPlaying();
// Pictures decoded since the stream started.
int HOST_VideoFramesDecoded();
