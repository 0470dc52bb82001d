// Writer of skeleton animation streams: the "ANIM" form of type 0 (packed
// keys) or type 1 (delta-compressed blocks) from a readable key list.
//
// Key list, one statement a line ('#' starts a comment):
//   flags N          header flags word (0x8: no translation below the root)
//   rate N           frames per second
//   frames N         frames per channel
//   bone DOF         opens the next bone with its DOF flags (0x2 rotation,
//                    0x4 translation; 0x1, 0x8, 0x10 are carried for layers)
//   r X Y Z W        the bone's next rotation key (normalised when written)
//   t X Y Z          the bone's next translation key
// A bone with 0x2 needs "frames" r lines, one with 0x4 "frames" t lines.
//
// The compressor's choices: each rotation drops its largest component
// (selector = that index, 0x4 when it is negative); stored components and
// translations are rounded to their scale; every channel starts from its
// first value and codes second differences either raw (field 0) or as runs
// whose boundaries and widths are chosen by dynamic programming for the
// fewest bits, whichever is shorter; blocks start on byte boundaries.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

#include <string>
#include <vector>

struct TOOLS_AnimKeys
{
    u32                                  flags  = 0;
    int                                  rate   = 30;
    int                                  frames = 0;
    std::vector<u8>                      dof;
    std::vector<std::vector<quaternion>> rotations;    // per bone
    std::vector<std::vector<vector3>>    translations; // per bone
};

struct TOOLS_AnimOptions
{
    bool  compress         = false;
    int   framesPerBlock   = 16;
    float rotationScale    = 1.0f / 16384.0f;
    float translationScale = 1.0f / 256.0f;
    bool  hdr28            = false; // a 28-byte header
};

bool TOOLS_ParseAnimKeys(const std::string& text, TOOLS_AnimKeys& keys, std::string& error);
// The whole file; false when the keys do not fit the form (a value beyond
// the scale's 16-bit range, a bone without its keys).
bool TOOLS_WriteAnim(const TOOLS_AnimKeys& keys, const TOOLS_AnimOptions& options, std::vector<u8>& out,
                     std::string& error);

// The channel coder alone: COUNT values after a 16-bit base; the bits are
// appended least significant first.
struct TOOLS_BitWriter
{
    std::vector<u8> bytes;
    u32             bits = 0;
    void            Put(u32 value, int width);
    void            AlignToByte() { bits = (bits + 7) & ~7u; }
};
void TOOLS_CompressS16(const std::vector<s16>& values, TOOLS_BitWriter& out);
