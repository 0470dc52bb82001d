// Writer of visibility sets (".pvsx") from a readable nested description,
// and a dump through the engine's own reader.
//
// Description, one statement a line ('#' starts a comment); a statement
// indented deeper than a "node" line belongs to that node:
//   time N                          the set's time stamp (optional, once)
//   node X0 Y0 Z0 X1 Y1 Z1          a node with its box; the first is the root
//     samples N                     a leaf's sample count
//     bits HEX...                   a leaf's bit array, bytes as hex pairs
//                                   (spaces between them are allowed)
// A node holding nodes is an inner node and writes no "samples" or "bits".
#pragma once

#include "base/x_types.h"

#include <string>
#include <vector>

class CVisibility;

struct TOOLS_PvsNode
{
    f32                        box[6]     = {0, 0, 0, 0, 0, 0};
    bool                       hasSamples = false;
    u32                        samples    = 0;
    bool                       hasBits    = false;
    std::vector<u8>            bits;
    std::vector<TOOLS_PvsNode> children;
};

struct TOOLS_PvsFile
{
    bool                       hasTime = false;
    u32                        time    = 0;
    std::vector<TOOLS_PvsNode> roots; // at most one is read by the engine
};

bool TOOLS_ParsePvsText(const std::string& text, TOOLS_PvsFile& file, std::string& error);
void TOOLS_WritePvs(const TOOLS_PvsFile& file, std::vector<u8>& out);
// The set as the engine read it: time stamp, then each node's box, and a
// leaf's sample count and bits, indented by depth.
void TOOLS_DumpPvs(const CVisibility& set, std::string& out);
