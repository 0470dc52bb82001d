// Writer of morph streams: the "STRM" form with float keys (type 0) or
// compressed blocks (type 1) from a readable weight list (".msf" sources).
//
// Weight list, one statement a line ('#' starts a comment):
//   rate N           keys per second
//   frames N         keys per sub-stream (at least 1)
//   target T         opens the next sub-stream, driving morph target T
//   w W...           the sub-stream's next weights (any number a line)
// Each sub-stream needs "frames" weights.
//
// The form: "HDR" of 28 bytes {f32 version 1.1, u32 target type 0, u16 0,
// s16 frames, u32 0, s32 rate, s32 compression 0, s32 sub-streams}; "KEYS"
// {u32 n, n f32: the sub-streams' weights one after another}; "SUBS" one
// 16-byte record per sub-stream {s32 target, u32 0, u32 first key (in
// floats), u32 0}.
//
// Compressed (type 1): "HDR" as above with compression 1; "CMPR" {u16
// frames a block, u16 1, f32 scale, u32 s, s bytes of blocks, u32 n = blocks
// + 1, n u32 byte offsets (the last is s)}; "SUBS" one s32 target a
// sub-stream. A block holds, sub-stream after sub-stream, one channel of
// its frames' weights rounded to the scale (the skeleton streams' channel
// coder), and starts on a byte boundary.
#pragma once

#include "base/x_types.h"

#include <string>
#include <vector>

struct TOOLS_MorphKeys
{
    int                             rate   = 30;
    int                             frames = 0;
    std::vector<int>                targets;
    std::vector<std::vector<float>> weights; // per sub-stream
    // For files made to be broken: written as given.
    float version = 1.1f;
    u32   type    = 0;
};

struct TOOLS_MorphOptions
{
    bool  compress       = false;
    int   framesPerBlock = 16;
    float scale          = 1.0f / 4096.0f;
};

bool TOOLS_ParseMorphKeys(const std::string& text, TOOLS_MorphKeys& keys, std::string& error);
// False when a sub-stream's weights are not "frames" long, or a compressed
// weight does not fit the scale's 16-bit range.
bool TOOLS_WriteMorph(const TOOLS_MorphKeys& keys, std::vector<u8>& out, std::string& error,
                      const TOOLS_MorphOptions& options = TOOLS_MorphOptions());
