// Skin ops: the units of skinning work a skinned mesh resource holds, as
// they lie in scratch memory, and the vector unit's per-vertex routines as
// plain code with the same arithmetic. The skinning unit's data memory holds
// the bone palette: bone k in quadwords 4k to 4k + 3 (its matrix rows, the
// translation in the fourth), named by a vertex through its quadword
// address 4k.
#pragma once

#include "base/x_types.h"

class CMorphTargets;
namespace Morph
{
class CMorphTable;
}

// 16 bytes at the start of every op.
struct t_SkinOpHdr
{
    u16 blockCount;
    u16 firstMorphItem; // the morph-table item of block 0
    u32 inQuadwords;    // copied into scratch memory: the whole op
    u32 outQuadwords;   // copied back out after skinning
    u32 outBytes;       // how far the output position advances
};
static_assert(sizeof(t_SkinOpHdr) == 16);

// 16 bytes in front of each block's vertices (32 bytes each, one-bone first).
struct t_SkinBlockHdr
{
    u32 vifCode;
    u32 headerAdvance; // output bytes from the block's header to its first vertex
    u16 oneBoneCount;
    u16 unused0;
    u16 threeBoneCount;
    u16 unused1;
};
static_assert(sizeof(t_SkinBlockHdr) == 16);

namespace SkinOps
{
// Each of the three scratch buffers: the largest op in or out.
constexpr unsigned int kScratchBufferBytes = 0x1550;
// The scratch buffers' offsets in the scratch-pad.
constexpr unsigned int kScratchOffsets[3] = {0, 0x1550, 0x2AA0};
// The skinning unit's data memory: 256 quadwords, 64 bones.
constexpr int kPaletteQuadwords = 256;
constexpr int kMaxPaletteBones  = 64;
// A weight byte's scale after its 12-bit fixed-point conversion.
constexpr float kWeightScale = 16.058822631835938f;

// The skinning unit's data memory (floats, four a quadword).
float* Palette();
// Copies a 4x4 matrix (16 floats, rows) into bone slot k.
void LoadBone(int slot, const float* matrix);

// One vertex (32 bytes in, 32 out; IN and OUT may be the same place).
// One bone: position' = R3 + R0 x + R1 y + R2 z, normal' = R0 nx + R1 ny +
// R2 nz; out = (normal', word 4), (position', word 3).
void SkinOneBone(const u8* in, u8* out);
// Three bones, weights from bytes 1-3 of word 4: position' = sum of weight k
// times bone k's transform of words 1-3; the normal by the first bone only;
// out = (normal', word 4), (position', word 0).
void SkinThreeBones(const u8* in, u8* out);

// Processes one op in place in a scratch buffer of kScratchBufferBytes:
// with TARGETS, the morph table's deltas are added to each block's vertices
// first; then each block's header quadword {0, 0, 0, vifCode} and skinned
// vertices are written from the op's start. Nothing is read or written
// outside the buffer: a block that would leave it ends the op.
void UpdateSkinOp(t_SkinOpHdr* op, const CMorphTargets* targets, const Morph::CMorphTable& table);
} // namespace SkinOps
