// Writer of chunked IFF files from a readable description, and a dump
// through the engine's own reader.
//
// Description, one statement a line ('#' starts a comment):
//   paws                     write the "PAWS" prefix (first statement only)
//   align N                  chunk data of the following chunks start at a
//                            multiple of N bytes (4 by default)
//   form TAG [nowrap]        open a FORM; nowrap stores -1 as its second word,
//                            so chunk searches inside it do not wrap around
//   end                      close the innermost FORM
//   chunk TAG ITEMS...       a chunk; its data are the items in order
// Items: a type word (u8 u16 u32 s8 s16 s32 f32) sets how the numbers after it
// are written (u8 at first); "text" writes the characters, z"text" adds a
// zero; hex:0A0B0C writes bytes; file:NAME copies a file (relative to the
// description's folder); fill:N:V writes N bytes of value V.
#pragma once

#include "base/x_types.h"

#include <string>
#include <vector>

class Iff;

struct TOOLS_IffNode
{
    std::string                tag;
    bool                       form   = false;
    s32                        second = 0;
    u32                        align  = 4;
    std::vector<u8>            data;
    std::vector<TOOLS_IffNode> children;
};

struct TOOLS_IffFile
{
    bool                       paws = false;
    std::vector<TOOLS_IffNode> roots;
};

// Chunk data as the engine reads it: little-endian words and floats.
void          TOOLS_PutU16(std::vector<u8>& out, u16 v);
void          TOOLS_PutU32(std::vector<u8>& out, u32 v);
void          TOOLS_PutF32(std::vector<u8>& out, float f);
TOOLS_IffNode TOOLS_IffChunk(const char* tag, std::vector<u8> data);

bool TOOLS_ParseIffText(const std::string& text, const std::string& baseDir, TOOLS_IffFile& file, std::string& error);
void TOOLS_WriteIff(const TOOLS_IffFile& file, std::vector<u8>& out);
// Walks every node with the reader's own seeks and prints tags, sizes and
// the first bytes of each chunk. False, with what was printed so far, when a
// node cannot be reached: a chunk that leaves the file, a loop in the table.
bool TOOLS_DumpIff(Iff& iff, std::string& out, std::string& error);
