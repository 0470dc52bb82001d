// Movies of stored images, as the movie kit's stand-in plays them (the bytes
// are described in src/host/video.h):
//   0  "MOVI", u32 version 1
//   8  u32 width, u32 height, u32 frame count, u32 frames per second
//  24  u32 flags (bit 0: alpha), u32 0
//  32  per frame: u32 byte count, then either width x height R, G, B, A
//      pixels (rows from the top) or, when shorter, runs of 5 bytes (pixels
//      less one, R, G, B, A) that fill the frame exactly.
// A frame is stored as runs whenever that is smaller.
//
// The readable description a movie can also be built from, one command a
// line ('#' starts a comment):
//   movie W H FPS [alpha]      first: the size, the rate and the alpha flag
//   frame [N]                  a new frame, a copy of the one before (black
//                              at first), N times over (1 when left out)
//   fill R G B [A]             the whole of the frames just begun
//   rect X Y W H R G B [A]     a rectangle of them, cut to the frame
// A side is at most 4096 pixels and the frames hold at most 16M pixels in all.
#pragma once

#include "lib/ImageWriter.h"

#include <string>
#include <vector>

struct MovieSource
{
    int                      fps   = 0;
    bool                     alpha = false;
    std::vector<ImagePixels> frames; // all of one size
};

bool MOV_Build(const MovieSource& movie, std::vector<unsigned char>& out, std::string& error);
// From the readable description.
bool MOV_ParseText(const std::string& text, MovieSource& movie, std::string& error);
// Back through the movie kit's own reader: the frames as pictures (alpha
// as stored, 255 for opaque movies).
bool MOV_Read(const std::vector<unsigned char>& file, MovieSource& movie, std::string& error);
